/*
 * Builds reactions and messages from JSON and compares and copies them. Both fromJson functions
 * wrap the object in a JsonObjectReader and hand it to a templated readFrom, which also accepts a
 * JsonBytesObject, so either input is read by the same key list. Each message built by readFrom or
 * copyWith takes a new number from one shared atomic counter, and operator== uses that number to
 * skip comparing fields.
 */
#include "message.h"

#include "json_bytes.h"
#include "json_read.h"

#include <atomic>
#include <limits>

namespace ostrel {
namespace {

// The first number handed out is 1, which leaves 0 to default-constructed messages. Relaxed order
// is enough because the numbers need only be unique; no other data is published through the
// counter.
quint64 nextMessageRevision()
{
    static std::atomic<quint64> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

Reaction Reaction::fromJson(const QJsonObject& obj)
{
    JsonObjectReader in(obj);
    return readFrom(in);
}

template <typename In> Reaction Reaction::readFrom(In& in)
{
    Reaction r;
    r.m_name = in.requireText("name");
    r.m_count = in.optInt("count");
    r.m_users = in.optTextList("users");
    r.m_reacted = in.optBool("reacted");
    return r;
}

// The template bodies live in this source file, so each reader type used elsewhere needs its own
// instantiation here or linking fails.
template Reaction Reaction::readFrom<JsonObjectReader>(JsonObjectReader&);
template Reaction Reaction::readFrom<JsonBytesObject>(JsonBytesObject&);

Message Message::fromJson(const QJsonObject& obj)
{
    JsonObjectReader in(obj);
    return readFrom(in);
}

template <typename In> Message Message::readFrom(In& in)
{
    Message m;
    // Most messages carry only the first few keys; reading them first lets the reader skip the rest.
    m.m_ts = in.requireText("ts");
    m.m_channel = in.optText("channel");
    m.m_user = in.optText("user");
    m.m_text = in.optText("text");
    m.m_threadTs = in.optText("thread_ts");
    m.m_replyCount = in.optInt("reply_count");
    m.m_replyUsers = in.optTextList("reply_users");
    m.m_reactions = in.template optRecordList<Reaction>("reactions");
    m.m_blocks = in.optList("blocks");
    m.m_editedAt = in.maybeText("edited_at");
    m.m_subtype = in.optText("subtype");
    m.m_isThreadBroadcast = in.optBool("is_thread_broadcast");
    m.m_deletedAt = in.maybeText("deleted_at");
    m.m_revision = nextMessageRevision();
    return m;
}

template Message Message::readFrom<JsonObjectReader>(JsonObjectReader&);
template Message Message::readFrom<JsonBytesObject>(JsonBytesObject&);

// The fraction is dropped, not rounded: "12.9" gives 12 and "-12.9" gives -12.
qint64 Message::tsSeconds(const QString& ts)
{
    // The seconds end at the first point after the first character; a leading point belongs to them,
    // which makes such a ts not a number.
    const qsizetype dot = ts.indexOf(QLatin1Char('.'), 1);
    const QStringView whole = dot < 0 ? QStringView(ts) : QStringView(ts).left(dot);
    qsizetype i = 0;
    bool negative = false;
    if (!whole.isEmpty() && (whole.front() == QLatin1Char('-') || whole.front() == QLatin1Char('+'))) {
        negative = whole.front() == QLatin1Char('-');
        i = 1;
    }
    // An empty text or a lone sign has no digits.
    if (i >= whole.size())
        return 0;
    qint64 value = 0;
    for (; i < whole.size(); ++i) {
        const char16_t c = whole.at(i).unicode();
        if (c < u'0' || c > u'9')
            return 0;
        const int digit = c - u'0';
        // Tested before multiplying, since signed overflow is undefined. With 922337203685477580
        // read so far, a next digit of 7 still fits and 8 returns 0.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

QDateTime Message::time() const
{
    return QDateTime::fromSecsSinceEpoch(tsSeconds(m_ts));
}

Message Message::copyWith(const Changes& changes) const
{
    Message m = *this;
    // The copy above brought the source's number along; keeping it would make operator== call a
    // changed copy equal to its source.
    m.m_revision = nextMessageRevision();
    // An engaged but empty list clears the reactions, while nullopt keeps them.
    if (changes.reactions)
        m.m_reactions = *changes.reactions;
    if (changes.replyCount)
        m.m_replyCount = *changes.replyCount;
    if (changes.replyUsers)
        m.m_replyUsers = *changes.replyUsers;
    return m;
}

bool Message::operator==(const Message& other) const
{
    // Revision 0 is shared by unbuilt messages and proves nothing, so those are compared field by
    // field.
    if (m_revision != 0 && m_revision == other.m_revision)
        return true;
    return m_channel == other.m_channel && m_ts == other.m_ts && m_user == other.m_user &&
           m_text == other.m_text && m_subtype == other.m_subtype && m_threadTs == other.m_threadTs &&
           m_isThreadBroadcast == other.m_isThreadBroadcast && m_replyCount == other.m_replyCount &&
           m_replyUsers == other.m_replyUsers && m_editedAt == other.m_editedAt &&
           m_deletedAt == other.m_deletedAt && m_reactions == other.m_reactions && m_blocks == other.m_blocks;
}

} // namespace ostrel
