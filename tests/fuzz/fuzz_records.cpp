// Every wire record's decoder on any JSON object (and on each object nested one level in it), and
// the list answers read straight from the bytes checked against the same answers read through
// QJsonDocument: the same records, or the same refusal.

#include "core/announcement.h"
#include "core/app.h"
#include "core/block_rich_text.h"
#include "core/bookmark.h"
#include "core/canvas.h"
#include "core/canvas_unfurl.h"
#include "core/clip_transcript.h"
#include "core/conversation.h"
#include "core/display_prefs.h"
#include "core/huddle.h"
#include "core/json_bytes.h"
#include "core/kavro_file.h"
#include "core/message.h"
#include "core/message_edit.h"
#include "core/open_plan.h"
#include "core/profile.h"
#include "core/saved_search.h"
#include "core/search_results.h"
#include "core/thread_row.h"
#include "core/user.h"
#include "core/user_status.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// Tries one JSON object as each record type in turn. The attempts are independent: decode swallows
// std::exception, so a refusal by one record does not keep the later ones from running, while an
// exception of another type would leave the entry point. The root object goes through decodeAll
// first, then each member that is itself an object.
template <typename Record> void decode(const QJsonObject& o)
{
    try {
        (void)Record::fromJson(o);
    } catch (const std::exception&) {
        // A refused record is an expected outcome; only crashes and undefined behaviour count.
    }
}

void decodeAll(const QJsonObject& o)
{
    using namespace ostrel;
    decode<Announcement>(o);
    decode<App>(o);
    decode<Bookmark>(o);
    decode<Canvas>(o);
    decode<CanvasUnfurl>(o);
    decode<Caption>(o);
    decode<ClipTranscript>(o);
    decode<Conversation>(o);
    decode<DisplayPrefs>(o);
    decode<HuddleParticipant>(o);
    decode<Huddle>(o);
    decode<KavroFile>(o);
    decode<Reaction>(o);
    decode<Message>(o);
    decode<MessageEdit>(o);
    decode<OpenPlan>(o);
    decode<Profile>(o);
    decode<SavedSearch>(o);
    decode<SearchHit>(o);
    decode<SearchResults>(o);
    decode<ThreadRow>(o);
    decode<User>(o);
    decode<UserStatus>(o);
    // This parser takes an array, so it cannot go through decode and needs its own try. A missing
    // or non-array "blocks" becomes an empty array.
    try {
        (void)parseBlockRichText(o.value(QStringLiteral("blocks")).toArray());
    } catch (const std::exception&) {
    }
}

// One way of decoding an answer's list: the records, or the refusal's key and reason.
template <typename Record> struct Outcome
{
    std::optional<QList<Record>> records;
    QString refusal;

    bool operator==(const Outcome&) const = default;
};

template <typename Record, typename Decode> Outcome<Record> outcomeOf(Decode decode)
{
    Outcome<Record> out;
    try {
        out.records = decode();
    } catch (const ostrel::DecodeError& e) {
        out.refusal = e.key() + QStringLiteral(": ") + e.reason();
    }
    return out;
}

template <typename Record> void compareRoutes(const QByteArray& bytes, const char* key)
{
    const auto viaDocument = outcomeOf<Record>(
        [&] { return ostrel::requireRecordList<Record>(QJsonDocument::fromJson(bytes).object(), key); });
    const auto viaBytes = outcomeOf<Record>([&] { return ostrel::decodeRecordList<Record>(bytes, key); });
    if (!(viaDocument == viaBytes)) {
        std::fprintf(stderr, "%s: the byte reader and QJsonDocument disagree (%s | %s)\n", key,
                     qPrintable(viaDocument.refusal), qPrintable(viaBytes.refusal));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    compareRoutes<ostrel::User>(bytes, "users");
    compareRoutes<ostrel::Conversation>(bytes, "conversations");
    compareRoutes<ostrel::Message>(bytes, "messages");

    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (!doc.isObject())
        return 0;
    const QJsonObject o = doc.object();
    decodeAll(o);
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it.value().isObject())
            decodeAll(it.value().toObject());
    }
    return 0;
}
