// Wire records built from small JSON fixtures: required keys, defaults, wrong types, derived values
// and local copies.

#include "announcement.h"
#include "app.h"
#include "bookmark.h"
#include "canvas.h"
#include "canvas_unfurl.h"
#include "clip_transcript.h"
#include "conversation.h"
#include "display_prefs.h"
#include "huddle.h"
#include "json_read.h"
#include "kavro_file.h"
#include "message.h"
#include "message_edit.h"
#include "open_plan.h"
#include "profile.h"
#include "saved_search.h"
#include "search_results.h"
#include "support/test_main.h"
#include "thread_row.h"
#include "user.h"
#include "user_status.h"

#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace ostrel;

namespace {

// Parses a fixture and returns its top-level object. Anything else, such as broken JSON or an
// array, ends the program through qFatal, so a typo in a fixture cannot pass as a refusal by the
// record under test.
QJsonObject obj(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (!doc.isObject())
        qFatal("bad fixture %s: %s", json.constData(), qPrintable(error.errorString()));
    return doc.object();
}

// Every record by name, so one table can state which fixtures each of them refuses.
const QHash<QString, std::function<void(const QJsonObject&)>>& decoders()
{
    // Built on the first call and kept, so the returned reference stays valid for the tests that
    // use it. The lambdas throw away the built record with a cast to void because the caller cares
    // about the exception alone. A record has to be listed here before a row of refused_data can
    // name it.
    static const QHash<QString, std::function<void(const QJsonObject&)>> table{
        {"Message", [](const QJsonObject& o) { (void)Message::fromJson(o); }},
        {"Reaction", [](const QJsonObject& o) { (void)Reaction::fromJson(o); }},
        {"Conversation", [](const QJsonObject& o) { (void)Conversation::fromJson(o); }},
        {"User", [](const QJsonObject& o) { (void)User::fromJson(o); }},
        {"DisplayPrefs", [](const QJsonObject& o) { (void)DisplayPrefs::fromJson(o); }},
        {"OpenPlan", [](const QJsonObject& o) { (void)OpenPlan::fromJson(o); }},
        {"UserStatus", [](const QJsonObject& o) { (void)UserStatus::fromJson(o); }},
        {"Profile", [](const QJsonObject& o) { (void)Profile::fromJson(o); }},
        {"Announcement", [](const QJsonObject& o) { (void)Announcement::fromJson(o); }},
        {"App", [](const QJsonObject& o) { (void)App::fromJson(o); }},
        {"SavedSearch", [](const QJsonObject& o) { (void)SavedSearch::fromJson(o); }},
        {"Bookmark", [](const QJsonObject& o) { (void)Bookmark::fromJson(o); }},
        {"Huddle", [](const QJsonObject& o) { (void)Huddle::fromJson(o); }},
        {"HuddleParticipant", [](const QJsonObject& o) { (void)HuddleParticipant::fromJson(o); }},
        {"Canvas", [](const QJsonObject& o) { (void)Canvas::fromJson(o); }},
        {"KavroFile", [](const QJsonObject& o) { (void)KavroFile::fromJson(o); }},
        {"MessageEdit", [](const QJsonObject& o) { (void)MessageEdit::fromJson(o); }},
        {"ThreadRow", [](const QJsonObject& o) { (void)ThreadRow::fromJson(o); }},
        {"SearchHit", [](const QJsonObject& o) { (void)SearchHit::fromJson(o); }},
        {"SearchResults", [](const QJsonObject& o) { (void)SearchResults::fromJson(o); }},
        {"CanvasUnfurl", [](const QJsonObject& o) { (void)CanvasUnfurl::fromJson(o); }},
        {"ClipTranscript", [](const QJsonObject& o) { (void)ClipTranscript::fromJson(o); }},
        {"Caption", [](const QJsonObject& o) { (void)Caption::fromJson(o); }},
    };
    return table;
}

} // namespace

// Feeds small JSON objects to the fromJson functions of the wire records and checks what comes
// out. Bad input goes through one table: refused looks up the record in decoders() by name and
// expects a DecodeError that carries the path of the bad key. The other tests cover good input:
// defaults for keys left out or null, values worked out from the fields, and copyWith, which must
// return a changed copy and leave the original alone. Many of them compare whole records, so they
// lean on the equality operators, which messageCopyWith checks for Message.
class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void refused_data();
    void refused();

    void messageDefaults();
    void messageFields();
    void messageTime_data();
    void messageTime();
    void messageCopyWith();

    void conversationDefaults();
    void conversationKinds_data();
    void conversationKinds();
    void badgeDot_data();
    void badgeDot();
    void conversationCopyWith();

    void initials_data();
    void initials();
    void botMember();

    void displayPrefsDefaults();
    void sectionOrder_data();
    void sectionOrder();
    void markAsRead_data();
    void markAsRead();
    void displayPrefsCopyWith();

    void openPlan();
    void userStatusAndProfile();
    void announcement();
    void huddle();
    void file();
    void threadRow();
    void searchHitHeadline_data();
    void searchHitHeadline();
    void searchResults();
    void clipTranscript();
    void smallTextRecords();
};

// Fixtures each record must refuse, with the key the error names.
void TestRecords::refused_data()
{
    // key is the path DecodeError::key() must give: a plain key at the top level, a dot for a
    // nested object and a bracketed index for a list item, so the path leads to the exact value
    // that was wrong.
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("key");

    // For a required key a null counts the same as no key, and a number is not turned into text:
    // these three rows all end in the key ts.
    QTest::newRow("message without ts") << "Message" << QByteArray(R"({"text": "hi"})") << "ts";
    QTest::newRow("message with null ts") << "Message" << QByteArray(R"({"ts": null})") << "ts";
    QTest::newRow("message ts as a number") << "Message" << QByteArray(R"({"ts": 1700000000.5})") << "ts";
    QTest::newRow("reply_users as one text")
        << "Message" << QByteArray(R"({"ts": "1.0", "reply_users": "U1"})") << "reply_users";
    // A count must be a whole number. 2.5 is refused here rather than cut to 2, while
    // messageFields shows that 2.0 is taken as 2.
    QTest::newRow("reply_count with a fraction")
        << "Message" << QByteArray(R"({"ts": "1.0", "reply_count": 2.5})") << "reply_count";
    QTest::newRow("edited_at as a flag")
        << "Message" << QByteArray(R"({"ts": "1.0", "edited_at": true})") << "edited_at";
    QTest::newRow("blocks as an object")
        << "Message" << QByteArray(R"({"ts": "1.0", "blocks": {}})") << "blocks";
    // The first reaction is good and the second lacks its name, so the path must carry the index
    // of the item that failed, counted from 0, and not that of the first item.
    QTest::newRow("reaction without name")
        << "Message" << QByteArray(R"({"ts": "1.0", "reactions": [{"name": "tada"}, {"count": 1}]})")
        << "reactions[1].name";
    // When the item itself has the wrong type there is no inner key to name, and the path stops at
    // the index.
    QTest::newRow("reaction that is not an object")
        << "Message" << QByteArray(R"({"ts": "1.0", "reactions": ["tada"]})") << "reactions[0]";
    QTest::newRow("reaction count as text")
        << "Reaction" << QByteArray(R"({"name": "x", "count": "2"})") << "count";
    QTest::newRow("conversation without id")
        << "Conversation" << QByteArray(R"({"name": "general"})") << "id";
    // A flag takes a JSON boolean; the number 1 does not pass for true.
    QTest::newRow("is_muted as a number")
        << "Conversation" << QByteArray(R"({"id": "C1", "is_muted": 1})") << "is_muted";
    QTest::newRow("member_ids with a number")
        << "Conversation" << QByteArray(R"({"id": "C1", "member_ids": ["U1", 2]})") << "member_ids[1]";
    QTest::newRow("user without id") << "User" << QByteArray(R"({"email": "a@b"})") << "id";
    QTest::newRow("density as a number") << "DisplayPrefs" << QByteArray(R"({"density": 1})") << "density";
    QTest::newRow("show_typing as text")
        << "DisplayPrefs" << QByteArray(R"({"show_typing": "yes"})") << "show_typing";
    QTest::newRow("section_order as text")
        << "DisplayPrefs" << QByteArray(R"({"section_order": "dms"})") << "section_order";
    // mark_as_read is read by different rules in two records: here a number is refused, while
    // DisplayPrefs takes the same kind of value and falls back to its default.
    QTest::newRow("open plan mark_as_read as a number")
        << "OpenPlan" << QByteArray(R"({"mark_as_read": 3})") << "mark_as_read";
    QTest::newRow("open plan unread_at_open with a fraction")
        << "OpenPlan" << QByteArray(R"({"unread_at_open": 0.5})") << "unread_at_open";
    QTest::newRow("status expires_at as a number")
        << "UserStatus" << QByteArray(R"({"expires_at": 0})") << "expires_at";
    QTest::newRow("profile title as a list") << "Profile" << QByteArray(R"({"title": []})") << "title";
    QTest::newRow("announcement without id") << "Announcement" << QByteArray(R"({"text": "hi"})") << "id";
    QTest::newRow("app without id") << "App" << QByteArray(R"({"name": "Polls"})") << "id";
    QTest::newRow("saved search without id") << "SavedSearch" << QByteArray(R"({"query": "x"})") << "id";
    QTest::newRow("bookmark without id") << "Bookmark" << QByteArray(R"({"link": "https://x"})") << "id";
    QTest::newRow("huddle without id") << "Huddle" << QByteArray(R"({"participants": []})") << "id";
    QTest::newRow("huddle started_by as a number")
        << "Huddle" << QByteArray(R"({"id": "H", "started_by": 1})") << "started_by";
    QTest::newRow("participant without user")
        << "Huddle" << QByteArray(R"({"id": "H", "participants": [{"is_muted": true}]})")
        << "participants[0].user";
    QTest::newRow("participant video_on as text")
        << "HuddleParticipant" << QByteArray(R"({"user": "U1", "video_on": "no"})") << "video_on";
    QTest::newRow("canvas body as a number") << "Canvas" << QByteArray(R"({"body": 5})") << "body";
    QTest::newRow("file without id") << "KavroFile" << QByteArray(R"({"name": "a.txt"})") << "id";
    QTest::newRow("file size with a fraction")
        << "KavroFile" << QByteArray(R"({"id": "F", "size": 10.5})") << "size";
    QTest::newRow("edit prev_text as a number")
        << "MessageEdit" << QByteArray(R"({"prev_text": 1})") << "prev_text";
    // The conversation must be an object when it is present; the next row goes one step deeper,
    // where an object with a numeric id gives the path conversation.id.
    QTest::newRow("thread row conversation as text")
        << "ThreadRow" << QByteArray(R"({"conversation": "C1"})") << "conversation";
    QTest::newRow("thread row conversation id as a number")
        << "ThreadRow" << QByteArray(R"({"conversation": {"id": 1}})") << "conversation.id";
    QTest::newRow("thread row latest_reply as a number")
        << "ThreadRow" << QByteArray(R"({"latest_reply": 1})") << "latest_reply";
    QTest::newRow("thread row reply_users as text")
        << "ThreadRow" << QByteArray(R"({"reply_users": "U1"})") << "reply_users";
    QTest::newRow("search hit without channel") << "SearchHit" << QByteArray(R"({"ts": "1.0"})") << "channel";
    QTest::newRow("search hit without ts") << "SearchHit" << QByteArray(R"({"channel": "C1"})") << "ts";
    QTest::newRow("search results messages as an object")
        << "SearchResults" << QByteArray(R"({"messages": {}})") << "messages";
    QTest::newRow("search results with a bad hit")
        << "SearchResults" << QByteArray(R"({"messages": [{"channel": "C1"}]})") << "messages[0].ts";
    QTest::newRow("search results filters as a list")
        << "SearchResults" << QByteArray(R"({"filters": []})") << "filters";
    QTest::newRow("unfurl image_url as a flag")
        << "CanvasUnfurl" << QByteArray(R"({"image_url": false})") << "image_url";
    QTest::newRow("transcript transcription as text")
        << "ClipTranscript" << QByteArray(R"({"transcription": "done"})") << "transcription";
    QTest::newRow("transcript status as a number")
        << "ClipTranscript" << QByteArray(R"({"transcription": {"status": 1}})") << "transcription.status";
    QTest::newRow("caption end_ms with a fraction")
        << "ClipTranscript" << QByteArray(R"({"captions": [{"start_ms": 0, "end_ms": 1.5}]})")
        << "captions[0].end_ms";
}

void TestRecords::refused()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, json);
    QFETCH(QString, key);

    // A name not in the table would make value() return an empty function, and calling that throws
    // std::bad_function_call, which the handler below does not catch. The check turns a misspelt
    // row into a plain failure that shows the name.
    QVERIFY2(decoders().contains(record), qPrintable(record));
    try {
        decoders().value(record)(obj(json));
        QFAIL("the record was built");
    } catch (const DecodeError& e) {
        QCOMPARE(e.key(), key);
    }
}

void TestRecords::messageDefaults()
{
    const Message m = Message::fromJson(obj(R"({"ts": "1700000000.000100"})"));
    QCOMPARE(m.ts(), QStringLiteral("1700000000.000100"));
    // QString compares null and empty as equal, so these checks ask for no text and do not tell
    // the two apart.
    QCOMPARE(m.channel(), QString());
    QCOMPARE(m.user(), QString());
    QCOMPARE(m.text(), QString());
    QCOMPARE(m.subtype(), QString());
    QCOMPARE(m.threadTs(), QString());
    QCOMPARE(m.isThreadBroadcast(), false);
    QCOMPARE(m.replyCount(), qint64(0));
    QVERIFY(m.replyUsers().isEmpty());
    // Edit and deletion times are optionals, unlike the text fields above: having no value and
    // having an empty one mean different things, as messageFields shows for deletedAt.
    QCOMPARE(m.editedAt(), std::nullopt);
    QCOMPARE(m.deletedAt(), std::nullopt);
    QVERIFY(m.reactions().isEmpty());
    QVERIFY(m.blocks().isEmpty());

    // Null means the default for every optional key, including the absent-able ones.
    const Message nulls = Message::fromJson(obj(R"({"ts": "1.0", "text": null, "reply_users": null,
        "reply_count": null, "edited_at": null, "reactions": null, "blocks": null, "is_thread_broadcast": null})"));
    // Comparing whole records covers the nulled keys at once; it can hold because equality leaves
    // out the revision, which differs between two builds.
    QCOMPARE(nulls, Message::fromJson(obj(R"({"ts": "1.0"})")));
}

void TestRecords::messageFields()
{
    const Message m = Message::fromJson(obj(R"({
        "channel": "C1", "ts": "1700000000.000200", "user": "U1", "text": "hi <@U2>",
        "subtype": "file_share", "thread_ts": "1700000000.000100", "is_thread_broadcast": true,
        "reply_count": 2.0, "reply_users": ["U3", "U2"], "edited_at": "1700000001.0",
        "deleted_at": "", "unknown_key": {"ignored": true},
        "reactions": [{"name": "tada", "count": 2, "users": ["U1", "U2"], "reacted": true}, {"name": "eyes"}],
        "blocks": [{"type": "section", "text": {"type": "mrkdwn", "text": "*b*"}}, "raw", 3]
    })"));
    QCOMPARE(m.channel(), QStringLiteral("C1"));
    QCOMPARE(m.threadTs(), QStringLiteral("1700000000.000100"));
    QCOMPARE(m.isThreadBroadcast(), true);
    QCOMPARE(m.replyCount(), qint64(2));
    QCOMPARE(m.replyUsers(), (QStringList{"U3", "U2"}));
    QCOMPARE(m.editedAt(), std::optional<QString>(QStringLiteral("1700000001.0")));
    // An empty text is still present: the message is a deletion placeholder.
    QCOMPARE(m.deletedAt(), std::optional<QString>(QString()));
    QCOMPARE(m.reactions().size(), 2);
    QCOMPARE(m.reactions().at(0).name(), QStringLiteral("tada"));
    QCOMPARE(m.reactions().at(0).count(), qint64(2));
    QCOMPARE(m.reactions().at(0).users(), (QStringList{"U1", "U2"}));
    QCOMPARE(m.reactions().at(0).reacted(), true);
    QCOMPARE(m.reactions().at(1).count(), qint64(0));
    QCOMPARE(m.reactions().at(1).reacted(), false);
    // Blocks stay raw JSON, whatever their shape.
    QCOMPARE(m.blocks().size(), 3);
    QCOMPARE(m.blocks().at(0).toObject().value("text").toObject().value("text").toString(),
             QStringLiteral("*b*"));
    // A block that is no object survives too, so code that reads blocks has to check the shape of
    // each one itself.
    QCOMPARE(m.blocks().at(2).toInt(), 3);
}

// The seconds are the digits before the first point that is not at the very start; if that part is
// not a plain integer the result is 0 and nothing is thrown. So 1700000000.123456 gives
// 1700000000, and 17x.1 gives 0.
void TestRecords::messageTime_data()
{
    QTest::addColumn<QString>("ts");
    QTest::addColumn<qint64>("seconds");

    QTest::newRow("seconds and six fraction digits") << "1700000000.123456" << qint64(1700000000);
    QTest::newRow("no fraction") << "1700000000" << qint64(1700000000);
    QTest::newRow("only the first point ends the seconds") << "12.34.56" << qint64(12);
    QTest::newRow("not a number") << "abc.123" << qint64(0);
    QTest::newRow("digits then letters") << "17x.1" << qint64(0);
    // A point at the start does not end an empty seconds part; the whole text is read, and .5 is
    // not an integer.
    QTest::newRow("leading point is read as a whole") << ".5" << qint64(0);
    QTest::newRow("leading point, later point") << ".5.7" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
    // The part before the point is above the largest qint64, 9223372036854775807, and the overflow
    // gives 0 rather than a clamped or wrapped number.
    QTest::newRow("too large for a number") << "99999999999999999999.1" << qint64(0);
    QTest::newRow("space inside") << "17 0.1" << qint64(0);
}

void TestRecords::messageTime()
{
    QFETCH(QString, ts);
    QFETCH(qint64, seconds);

    QJsonObject o;
    o.insert("ts", ts);
    const Message m = Message::fromJson(o);
    QCOMPARE(Message::tsSeconds(ts), seconds);
    QCOMPARE(m.time(), QDateTime::fromSecsSinceEpoch(seconds));
    // QDateTime compares instants, so the line above would pass for a UTC value as well; the time
    // spec has to be checked on its own.
    QCOMPARE(m.time().timeSpec(), Qt::LocalTime);
}

// copyWith takes a set of changes: a field that is set replaces the value, one left out keeps it.
// The parent has blocks, reactions and reply data, so each partial copy can be checked both for
// what changed and for what must stay.
void TestRecords::messageCopyWith()
{
    const Message parent = Message::fromJson(obj(R"({"ts": "5.0", "text": "root", "reply_count": 1,
        "reply_users": ["U1"], "blocks": [{"type": "divider"}], "reactions": [{"name": "x", "count": 1}]})"));

    // Designated initializers must follow the order in which the fields are declared, so
    // replyCount has to come before replyUsers here.
    const Message replied = parent.copyWith({.replyCount = 2, .replyUsers = QStringList{"U1", "U2"}});
    QCOMPARE(replied.replyCount(), qint64(2));
    QCOMPARE(replied.replyUsers(), (QStringList{"U1", "U2"}));
    QCOMPARE(replied.blocks(), parent.blocks());
    QCOMPARE(replied.reactions(), parent.reactions());
    QCOMPARE(replied.text(), parent.text());

    // An empty list that is set is a change, not an omission: it clears the reactions, while the
    // reply count and blocks stay.
    const Message cleared = parent.copyWith({.reactions = QList<Reaction>()});
    QVERIFY(cleared.reactions().isEmpty());
    QCOMPARE(cleared.replyCount(), qint64(1));
    QCOMPARE(cleared.blocks(), parent.blocks());

    // The original is untouched.
    QCOMPARE(parent.reactions().size(), 1);
    QCOMPARE(parent.copyWith({}), parent);

    // Revisions tell builds apart, never values: a copy keeps its revision, every build gets a new
    // one, and equal fields compare equal whatever the revisions.
    const Message copy = parent; // NOLINT(performance-unnecessary-copy-initialization)
    QCOMPARE(copy.revision(), parent.revision());
    QVERIFY(replied.revision() != parent.revision() && cleared.revision() != replied.revision());
    const Message again = Message::fromJson(obj(R"({"ts": "5.0", "text": "root", "reply_count": 1,
        "reply_users": ["U1"], "blocks": [{"type": "divider"}], "reactions": [{"name": "x", "count": 1}]})"));
    QVERIFY(again.revision() != parent.revision());
    QCOMPARE(again, parent);
    // Guards the other direction: equality must still see a difference in the fields, here the
    // emptied reactions.
    QVERIFY(!(cleared == parent));
}

// The id alone is enough to build a conversation. The other fields checked here fall back to
// empty, zero or false, except kind, which becomes channel rather than an empty text.
void TestRecords::conversationDefaults()
{
    const Conversation c = Conversation::fromJson(obj(R"({"id": "C1"})"));
    QCOMPARE(c.id(), QStringLiteral("C1"));
    QCOMPARE(c.kind(), QStringLiteral("channel"));
    QCOMPARE(c.isDM(), false);
    QCOMPARE(c.name(), QString());
    QCOMPARE(c.isPrivate(), false);
    QVERIFY(c.memberIds().isEmpty());
    QCOMPARE(c.memberCount(), qint64(0));
    QCOMPARE(c.isMember(), false);
    QCOMPARE(c.lastRead(), QString());
    QCOMPARE(c.latestTs(), QString());
    QCOMPARE(c.unreadDisplay(), qint64(0));
    QCOMPARE(c.badgeCount(), qint64(0));
    QCOMPARE(c.isMuted(), false);
    QCOMPARE(Conversation::fromJson(obj(R"({"id": "C1", "kind": null, "member_ids": null})")), c);
}

// kind is matched exactly. A group conversation, mpim, counts as a DM as well, so code that needs
// the one-to-one case must ask both isDM and isGroupDM; IM in capitals is an unknown kind and
// counts as neither.
void TestRecords::conversationKinds_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("isDM");
    QTest::addColumn<bool>("isGroupDM");

    QTest::newRow("no kind") << QByteArray(R"({"id": "C"})") << false << false;
    QTest::newRow("channel") << QByteArray(R"({"id": "C", "kind": "channel"})") << false << false;
    QTest::newRow("im") << QByteArray(R"({"id": "D", "kind": "im"})") << true << false;
    QTest::newRow("mpim") << QByteArray(R"({"id": "G", "kind": "mpim"})") << true << true;
    QTest::newRow("unknown kind") << QByteArray(R"({"id": "X", "kind": "IM"})") << false << false;
}

void TestRecords::conversationKinds()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, isDM);
    QFETCH(bool, isGroupDM);
    const Conversation c = Conversation::fromJson(obj(json));
    QCOMPARE(c.isDM(), isDM);
    QCOMPARE(c.isGroupDM(), isGroupDM);
}

// The dot stands for unread messages that have no number to show. It needs an unread count above
// zero, no mute and a badge count of zero or less: 3 unread with a badge of 0 gives the dot, with
// a badge of 1 it does not.
void TestRecords::badgeDot_data()
{
    QTest::addColumn<int>("unread");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<int>("badge");
    QTest::addColumn<bool>("dot");

    QTest::newRow("unread, nothing to count") << 3 << false << 0 << true;
    QTest::newRow("nothing unread") << 0 << false << 0 << false;
    QTest::newRow("muted with unread") << 3 << true << 0 << false;
    QTest::newRow("one badge") << 3 << false << 1 << false;
    QTest::newRow("many badges") << 3 << false << 5 << false;
    // A negative count is treated as nothing to count, so the badge has to be compared as greater
    // than zero and not as different from zero.
    QTest::newRow("negative badge still a dot") << 1 << false << -1 << true;
}

void TestRecords::badgeDot()
{
    QFETCH(int, unread);
    QFETCH(bool, muted);
    QFETCH(int, badge);
    QFETCH(bool, dot);

    const QJsonObject o{
        {"id", "C"}, {"unread_count_display", unread}, {"is_muted", muted}, {"badge_count", badge}};
    QCOMPARE(Conversation::fromJson(o).hasBadgeDot(), dot);
}

// The fixture gives its keys values other than the defaults, so a field that copyWith lost would
// not be mistaken for one it kept.
void TestRecords::conversationCopyWith()
{
    const Conversation c = Conversation::fromJson(obj(R"({"id": "C1", "kind": "mpim", "name": "n",
        "topic": "t", "member_ids": ["U1", "U2"], "member_count": 2, "is_member": true, "last_read": "1.0",
        "latest_ts": "3.0", "unread_count_display": 4, "badge_count": 1, "is_muted": true})"));

    // The changes of a conversation marked read: both counts drop to 0 and the read marker moves
    // up to latestTs. Zero is a value that is set, not a sign to keep the old count.
    const Conversation read =
        c.copyWith({.badgeCount = 0, .lastRead = QStringLiteral("3.0"), .unreadDisplay = 0});
    QCOMPARE(read.badgeCount(), qint64(0));
    QCOMPARE(read.lastRead(), QStringLiteral("3.0"));
    QCOMPARE(read.unreadDisplay(), qint64(0));
    QCOMPARE(read.latestTs(), c.latestTs());
    QCOMPARE(read.memberCount(), c.memberCount());
    QCOMPARE(read.kind(), c.kind());
    QCOMPARE(read.memberIds(), c.memberIds());
    QCOMPARE(read.isMuted(), true);
    QCOMPARE(read.topic(), c.topic());

    const Conversation grown = c.copyWith({.latestTs = QStringLiteral("4.0"), .memberCount = 3});
    QCOMPARE(grown.latestTs(), QStringLiteral("4.0"));
    QCOMPARE(grown.memberCount(), qint64(3));
    QCOMPARE(grown.lastRead(), QStringLiteral("1.0"));
    // An empty text is a value, not "keep": it clears the read marker.
    QCOMPARE(c.copyWith({.lastRead = QString()}).lastRead(), QString());
    QCOMPARE(c.copyWith({}), c);
    QCOMPARE(c.lastRead(), QStringLiteral("1.0"));
}

// The initial is the first character of the display name in upper case, then of the email when the
// display name is empty, and a question mark when both are. A key left out counts as empty.
void TestRecords::initials_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("initials");

    QTest::newRow("display name") << QByteArray(R"({"id": "U", "display_name": "Ada", "email": "x@y"})")
                                  << "A";
    QTest::newRow("lower-case display name") << QByteArray(R"({"id": "U", "display_name": "bob"})") << "B";
    QTest::newRow("empty display name takes the email")
        << QByteArray(R"({"id": "U", "display_name": "", "email": "carol@x"})") << "C";
    QTest::newRow("both empty") << QByteArray(R"({"id": "U"})") << "?";
    QTest::newRow("accented letter") << QByteArray(R"({"id": "U", "display_name": "élodie"})") << "É";
    // The emoji takes two QChar units in UTF-16. Taking the first QChar would leave half a
    // surrogate pair, so the first whole code point is needed.
    QTest::newRow("outside the basic plane")
        << QByteArray(R"({"id": "U", "display_name": "😀 Smile"})") << "😀";
}

void TestRecords::initials()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, initials);
    QCOMPARE(User::fromJson(obj(json)).initials(), initials);
}

void TestRecords::botMember()
{
    const User& bot = User::bot();
    QCOMPARE(bot.id(), QStringLiteral("00000000-0000-0000-0000-000000000b07"));
    QCOMPARE(User::botId(), bot.id());
    QCOMPARE(bot.email(), QStringLiteral("ostrel-bot"));
    QCOMPARE(bot.displayName(), QStringLiteral("OSTREL"));
    QCOMPARE(bot.realName(), QString());
    QCOMPARE(bot.statusEmoji(), QString());
    QCOMPARE(bot.statusText(), QString());
    QCOMPARE(bot.initials(), QStringLiteral("O"));
    QVERIFY(User::isBot(QStringLiteral("00000000-0000-0000-0000-000000000b07")));
    // The id is compared by case, so the same digits with a capital B are another user.
    QVERIFY(!User::isBot(QStringLiteral("00000000-0000-0000-0000-000000000B07")));
    // A message with no author has an empty user text, which must not be taken for the bot.
    QVERIFY(!User::isBot(QString()));
}

void TestRecords::displayPrefsDefaults()
{
    const DisplayPrefs p = DisplayPrefs::fromJson(QJsonObject());
    QCOMPARE(p.density(), QStringLiteral("clean"));
    QCOMPARE(p.isCompact(), false);
    QCOMPARE(p.showTyping(), true);
    QCOMPARE(p.clock24h(), false);
    QCOMPARE(p.colorSwatches(), true);
    QCOMPARE(p.navLabels(), true);
    QCOMPARE(p.sectionOrder(), (QStringList{"starred", "channels", "dms", "apps"}));
    QCOMPARE(p.markAsRead(), QStringLiteral("left_off_and_read"));
    QCOMPARE(p.formattingToolbar(), true);
    // Building from an empty object and default construction have to agree, so it does not matter
    // which one code starts from.
    QCOMPARE(p, DisplayPrefs());

    const DisplayPrefs nulls = DisplayPrefs::fromJson(obj(R"({"density": null, "show_typing": null,
        "clock_24h": null, "color_swatches": null, "nav_labels": null, "section_order": null,
        "mark_as_read": null, "formatting_toolbar": null})"));
    QCOMPARE(nulls, DisplayPrefs());

    // Each known key is given a value unlike its default, so a key that was not read would show.
    // The unknown key extra is ignored.
    const DisplayPrefs set = DisplayPrefs::fromJson(obj(R"({"density": "compact", "show_typing": false,
        "clock_24h": true, "color_swatches": false, "nav_labels": false, "section_order": ["apps"],
        "mark_as_read": "newest_keep_unread", "formatting_toolbar": false, "extra": 1})"));
    QCOMPARE(set.isCompact(), true);
    QCOMPARE(set.showTyping(), false);
    QCOMPARE(set.clock24h(), true);
    QCOMPARE(set.colorSwatches(), false);
    QCOMPARE(set.navLabels(), false);
    // One section was named; the other three are added after it in their default order.
    QCOMPARE(set.sectionOrder(), (QStringList{"apps", "starred", "channels", "dms"}));
    QCOMPARE(set.markAsRead(), QStringLiteral("newest_keep_unread"));
    QCOMPARE(set.formattingToolbar(), false);
}

// In each row the order that comes out holds the four known sections, each once: the named ones
// first, then the rest in default order.
void TestRecords::sectionOrder_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("expected");

    const QStringList defaults{"starred", "channels", "dms", "apps"};
    QTest::newRow("missing") << QByteArray("{}") << defaults;
    QTest::newRow("null") << QByteArray(R"({"section_order": null})") << defaults;
    QTest::newRow("empty") << QByteArray(R"({"section_order": []})") << defaults;
    // Trimming and lower-casing come before the duplicate check: the padded DMS becomes dms and
    // takes the first place, the later dms is a repeat, huddles is unknown, and starred and apps
    // are then added.
    QTest::newRow("trimmed, lower-cased, repeat and unknown dropped")
        << QByteArray(R"({"section_order": ["  DMS ", "channels", "dms", "huddles"]})")
        << QStringList{"dms", "channels", "starred", "apps"};
    QTest::newRow("full reversal kept")
        << QByteArray(R"({"section_order": ["apps", "dms", "channels", "starred"]})")
        << QStringList{"apps", "dms", "channels", "starred"};
    // Bad items inside the list are skipped, while section_order given as one text is refused in
    // refused_data. member_ids of a conversation is stricter and refuses a list with a number in
    // it.
    QTest::newRow("items that are not texts are dropped")
        << QByteArray(R"({"section_order": [1, null, {"dms": 1}, "channels", true]})")
        << QStringList{"channels", "starred", "dms", "apps"};
    QTest::newRow("tabs and newlines are white space") << QByteArray(R"({"section_order": ["\tApps\n"]})")
                                                       << QStringList{"apps", "starred", "channels", "dms"};
}

void TestRecords::sectionOrder()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, expected);
    QCOMPARE(DisplayPrefs::fromJson(obj(json)).sectionOrder(), expected);
}

// Three texts are accepted as they stand; the other values here, wrong types included, become
// left_off_and_read without an error. So a value that is not known does not stop the other
// preferences from loading.
void TestRecords::markAsRead_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");

    QTest::newRow("left off") << QByteArray(R"({"mark_as_read": "left_off_and_read"})")
                              << "left_off_and_read";
    QTest::newRow("newest and read") << QByteArray(R"({"mark_as_read": "newest_and_read"})")
                                     << "newest_and_read";
    QTest::newRow("keep unread") << QByteArray(R"({"mark_as_read": "newest_keep_unread"})")
                                 << "newest_keep_unread";
    QTest::newRow("unknown text") << QByteArray(R"({"mark_as_read": "never"})") << "left_off_and_read";
    // Unlike section names, this text is not lower-cased before it is matched.
    QTest::newRow("different case") << QByteArray(R"({"mark_as_read": "Newest_And_Read"})")
                                    << "left_off_and_read";
    QTest::newRow("number") << QByteArray(R"({"mark_as_read": 2})") << "left_off_and_read";
    QTest::newRow("list") << QByteArray(R"({"mark_as_read": ["newest_and_read"]})") << "left_off_and_read";
}

void TestRecords::markAsRead()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    QCOMPARE(DisplayPrefs::fromJson(obj(json)).markAsRead(), expected);
}

void TestRecords::displayPrefsCopyWith()
{
    const DisplayPrefs p;
    const DisplayPrefs c = p.copyWith({.clock24h = true, .density = QStringLiteral("compact")});
    QCOMPARE(c.clock24h(), true);
    QCOMPARE(c.isCompact(), true);
    QCOMPARE(c.showTyping(), p.showTyping());
    QCOMPARE(c.sectionOrder(), p.sectionOrder());
    QCOMPARE(p.clock24h(), false);

    // copyWith puts a new order through the same clean-up as JSON: Apps becomes apps, the repeat
    // and bogus drop out, dms loses its space, and starred and channels follow.
    const DisplayPrefs reordered = p.copyWith({.sectionOrder = QStringList{"Apps", "apps", "bogus", " dms"}});
    QCOMPARE(reordered.sectionOrder(), (QStringList{"apps", "dms", "starred", "channels"}));
    // An empty order does not mean no sections: it is filled up to the default order, which is
    // what p holds.
    QCOMPARE(p.copyWith({.sectionOrder = QStringList()}).sectionOrder(), p.sectionOrder());

    // All eight preferences are changed, each away from its default, and the result must equal the
    // same values read from JSON. A preference that copyWith forgets fails here. The designators
    // are in declaration order, as the language requires.
    const DisplayPrefs all = p.copyWith({.clock24h = true,
                                         .colorSwatches = false,
                                         .density = QStringLiteral("compact"),
                                         .formattingToolbar = false,
                                         .markAsRead = QStringLiteral("newest_and_read"),
                                         .navLabels = false,
                                         .sectionOrder = QStringList{"dms"},
                                         .showTyping = false});
    QCOMPARE(all, DisplayPrefs::fromJson(obj(R"({"clock_24h": true, "color_swatches": false,
        "density": "compact", "formatting_toolbar": false, "mark_as_read": "newest_and_read",
        "nav_labels": false, "section_order": ["dms"], "show_typing": false})")));
    QCOMPARE(p.copyWith({}), p);
}

void TestRecords::openPlan()
{
    const OpenPlan empty = OpenPlan::fromJson(QJsonObject());
    // Of the two flags, start_at_newest defaults to true and marked_read to false, so an empty
    // plan means opening at the newest message with nothing marked.
    QCOMPARE(empty.startAtNewest(), true);
    QCOMPARE(empty.startAt(), QString());
    QCOMPARE(empty.dividerTs(), QString());
    QCOMPARE(empty.markedRead(), false);
    QCOMPARE(empty.lastRead(), QString());

    // mark_as_read is free text here, with no fallback for unknown values as in DisplayPrefs;
    // refused_data covers the wrong types.
    const OpenPlan p = OpenPlan::fromJson(obj(R"({"start_at": "2.0", "start_at_newest": false,
        "divider_ts": "2.0", "marked_read": true, "last_read": "3.0", "mark_as_read": "anything",
        "unread_at_open": 4})"));
    QCOMPARE(p.startAt(), QStringLiteral("2.0"));
    QCOMPARE(p.startAtNewest(), false);
    QCOMPARE(p.dividerTs(), QStringLiteral("2.0"));
    QCOMPARE(p.markedRead(), true);
    QCOMPARE(p.lastRead(), QStringLiteral("3.0"));
}

void TestRecords::userStatusAndProfile()
{
    QCOMPARE(UserStatus().isSet(), false);
    QCOMPARE(UserStatus::fromJson(obj(R"({"emoji": "", "text": "", "expires_at": null})")), UserStatus());
    // Either an emoji or a text is enough to make a status set; a status with both empty equals a
    // fresh UserStatus.
    QCOMPARE(UserStatus::fromJson(obj(R"({"emoji": "palm_tree"})")).isSet(), true);
    QCOMPARE(UserStatus::fromJson(obj(R"({"text": "Away"})")).isSet(), true);
    const UserStatus s =
        UserStatus::fromJson(obj(R"({"text": "Away", "expires_at": "2030-01-01T00:00:00Z"})"));
    // The expiry stays the text from the wire; it is not parsed into a time here.
    QCOMPARE(s.expiresAt(), std::optional<QString>(QStringLiteral("2030-01-01T00:00:00Z")));

    QCOMPARE(Profile::fromJson(QJsonObject()), Profile());
    const Profile p = Profile::fromJson(obj(R"({"display_name": "Ada", "title": "Eng", "phone": "1",
        "pronouns": "she/her", "timezone": "Europe/London"})"));
    QCOMPARE(p.displayName(), QStringLiteral("Ada"));
    QCOMPARE(p.title(), QStringLiteral("Eng"));
    QCOMPARE(p.phone(), QStringLiteral("1"));
    QCOMPARE(p.pronouns(), QStringLiteral("she/her"));
    QCOMPARE(p.timezone(), QStringLiteral("Europe/London"));
}

void TestRecords::announcement()
{
    const Announcement a = Announcement::fromJson(obj(R"({"id": "A1"})"));
    QCOMPARE(a.text(), QString());
    QCOMPARE(a.level(), QStringLiteral("info"));
    const Announcement w =
        Announcement::fromJson(obj(R"({"id": "A1", "text": "Down at 5", "level": "warning"})"));
    QCOMPARE(w.text(), QStringLiteral("Down at 5"));
    QCOMPARE(w.level(), QStringLiteral("warning"));
}

void TestRecords::huddle()
{
    const Huddle h = Huddle::fromJson(obj(R"({"id": "H1", "conversation_id": "C1", "started_by": "U1",
        "topic": "standup", "participants": [{"user": "U1", "is_muted": true, "video_on": true}, {"user": "U2"}]})"));
    QCOMPARE(h.topic(), QStringLiteral("standup"));
    QCOMPARE(h.participants().size(), 2);
    QCOMPARE(h.participants().at(0).user(), QStringLiteral("U1"));
    QCOMPARE(h.participants().at(0).isMuted(), true);
    QCOMPARE(h.participants().at(1).isMuted(), false);
    QVERIFY(h.hasUser(QStringLiteral("U2")));
    QVERIFY(!h.hasUser(QStringLiteral("U3")));
    // An empty id must not match, even though other users are in the huddle.
    QVERIFY(!h.hasUser(QString()));
    // A null list gives a huddle with no participants, not a refusal; a participant without a user
    // is refused.
    QVERIFY(Huddle::fromJson(obj(R"({"id": "H2", "participants": null})")).participants().isEmpty());
}

void TestRecords::file()
{
    const KavroFile unnamed = KavroFile::fromJson(obj(R"({"id": "F1"})"));
    // Unlike the names of conversations, apps and thread rows, which default to empty, a file's
    // name defaults to the word file, for a key left out and for null.
    QCOMPARE(unnamed.name(), QStringLiteral("file"));
    QCOMPARE(KavroFile::fromJson(obj(R"({"id": "F1", "name": null})")).name(), QStringLiteral("file"));
    QCOMPARE(unnamed.size(), qint64(0));
    QCOMPARE(unnamed.hasTranscript(), false);

    // 5000000000 does not fit in 32 bits, whose unsigned top is 4294967295, so size has to be held
    // in 64 bits from the parser on.
    const KavroFile clip =
        KavroFile::fromJson(obj(R"({"id": "F2", "name": "rec.webm", "mimetype": "video/webm",
        "size": 5000000000, "message_ts": "9.0", "duration_ms": 61000, "clip_kind": "screen",
        "has_transcript": true, "previewable": true})"));
    QCOMPARE(clip.size(), qint64(5000000000LL));
    QCOMPARE(clip.durationMs(), qint64(61000));
    QCOMPARE(clip.clipKind(), QStringLiteral("screen"));
    QCOMPARE(clip.messageTs(), QStringLiteral("9.0"));
    QCOMPARE(clip.hasTranscript(), true);
    QCOMPARE(clip.previewable(), true);
}

// id, kind and name come from the nested conversation object, while ts, user, text and the reply
// count are at the top level. With no conversation, id and name are empty and kind is channel.
void TestRecords::threadRow()
{
    const ThreadRow bare = ThreadRow::fromJson(obj(R"({"ts": "1.0"})"));
    QCOMPARE(bare.id(), QString());
    QCOMPARE(bare.kind(), QStringLiteral("channel"));
    QCOMPARE(bare.name(), QString());
    // No key is required in a thread row: a null conversation gives the same as a default
    // ThreadRow, not a refusal.
    QCOMPARE(ThreadRow::fromJson(obj(R"({"conversation": null})")), ThreadRow());

    const ThreadRow r = ThreadRow::fromJson(obj(R"({"conversation": {"id": "D1", "kind": "im"}, "ts": "1.0",
        "user": "U1", "text": "root", "reply_count": 3, "has_unread": true, "reply_users": ["U2"],
        "latest_reply": "4.0"})"));
    QCOMPARE(r.id(), QStringLiteral("D1"));
    QCOMPARE(r.kind(), QStringLiteral("im"));
    QCOMPARE(r.ts(), QStringLiteral("1.0"));
    QCOMPARE(r.user(), QStringLiteral("U1"));
    QCOMPARE(r.text(), QStringLiteral("root"));
    QCOMPARE(r.replyCount(), qint64(3));
    QCOMPARE(r.hasUnread(), true);
}

// headline falls back to text when its key is left out or null; with neither, the result is an
// empty text.
void TestRecords::searchHitHeadline_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("headline");

    QTest::newRow("headline wins") << QByteArray(
                                          R"({"channel": "C", "ts": "1", "headline": "h", "text": "t"})")
                                   << "h";
    QTest::newRow("text without headline")
        << QByteArray(R"({"channel": "C", "ts": "1", "text": "t"})") << "t";
    QTest::newRow("null headline falls back")
        << QByteArray(R"({"channel": "C", "ts": "1", "headline": null, "text": "t"})") << "t";
    QTest::newRow("neither") << QByteArray(R"({"channel": "C", "ts": "1"})") << "";
}

void TestRecords::searchHitHeadline()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, headline);
    QCOMPARE(SearchHit::fromJson(obj(json)).headline(), headline);
}

void TestRecords::searchResults()
{
    const SearchResults empty = SearchResults::fromJson(obj(R"({"messages": null, "filters": null})"));
    QVERIFY(empty.messages().isEmpty());
    QVERIFY(empty.filters().isEmpty());

    const SearchResults r =
        SearchResults::fromJson(obj(R"({"messages": [{"channel": "C1", "channel_name": "gen",
        "ts": "1.0", "user": "U1", "text": "x", "is_private": true}], "filters": {"in": ["C1"], "from": null}})"));
    QCOMPARE(r.messages().size(), 1);
    QCOMPARE(r.messages().at(0).channelName(), QStringLiteral("gen"));
    QCOMPARE(r.messages().at(0).isPrivate(), true);
    // The filters stay the raw object, and the null under from is kept, although a null for
    // filters as a whole counts as empty.
    QCOMPARE(r.filters(), obj(R"({"in": ["C1"], "from": null})"));
}

// status and text are nested in transcription, while captions stand beside it. Status is none both
// when transcription is left out and when it is an empty object, so readers do not need to tell
// the two apart.
void TestRecords::clipTranscript()
{
    const ClipTranscript none = ClipTranscript::fromJson(QJsonObject());
    QCOMPARE(none.status(), QStringLiteral("none"));
    QCOMPARE(none.text(), QString());
    QVERIFY(none.captions().isEmpty());
    QCOMPARE(ClipTranscript::fromJson(obj(R"({"transcription": {}})")).status(), QStringLiteral("none"));

    // The second caption has no end_ms, which is allowed, and its start of 900.0 is whole and so
    // is read as 900.
    const ClipTranscript t = ClipTranscript::fromJson(obj(R"({"transcription": {"status": "complete",
        "text": "hello there"}, "captions": [{"start_ms": 0, "end_ms": 900, "text": "hello"},
        {"start_ms": 900.0, "text": "there"}]})"));
    QCOMPARE(t.status(), QStringLiteral("complete"));
    QCOMPARE(t.text(), QStringLiteral("hello there"));
    QCOMPARE(t.captions().size(), 2);
    QCOMPARE(t.captions().at(1).startMs(), qint64(900));
    QCOMPARE(t.captions().at(1).text(), QStringLiteral("there"));
}

// Records made up of plain texts, checked for each value landing in its own field: the fixtures
// give different values within one record, so two swapped fields would show.
void TestRecords::smallTextRecords()
{
    const App app = App::fromJson(obj(R"({"id": "A1", "name": "Polls", "icon_emoji": "bar_chart"})"));
    QCOMPARE(app.id(), QStringLiteral("A1"));
    QCOMPARE(app.name(), QStringLiteral("Polls"));
    QCOMPARE(app.iconEmoji(), QStringLiteral("bar_chart"));
    QCOMPARE(App::fromJson(obj(R"({"id": "A1"})")).name(), QString());

    const SavedSearch s = SavedSearch::fromJson(obj(R"({"id": "S1", "name": "Mine", "query": "from:me"})"));
    QCOMPARE(s.query(), QStringLiteral("from:me"));
    QCOMPARE(s.name(), QStringLiteral("Mine"));

    const Bookmark b =
        Bookmark::fromJson(obj(R"({"id": "B1", "title": "Docs", "link": "https://d", "emoji": "book"})"));
    QCOMPARE(b.title(), QStringLiteral("Docs"));
    QCOMPARE(b.link(), QStringLiteral("https://d"));
    QCOMPARE(b.emoji(), QStringLiteral("book"));

    // A canvas needs no key, not even an id, so an empty object gives the default one.
    QCOMPARE(Canvas::fromJson(QJsonObject()), Canvas());
    QCOMPARE(Canvas::fromJson(obj(R"({"id": "K1", "title": "Plan", "body": "# x"})")).body(),
             QStringLiteral("# x"));

    const MessageEdit e = MessageEdit::fromJson(obj(R"({"edited_at": "2.0", "prev_text": "old"})"));
    // Here the edit time is a plain text, where Message::editedAt is an optional.
    QCOMPARE(e.editedAt(), QStringLiteral("2.0"));
    QCOMPARE(e.prevText(), QStringLiteral("old"));

    const CanvasUnfurl u = CanvasUnfurl::fromJson(obj(R"({"id": "1", "url": "https://u", "title": "T",
        "description": "D", "image_url": "https://i"})"));
    QCOMPARE(u.url(), QStringLiteral("https://u"));
    QCOMPARE(u.description(), QStringLiteral("D"));
    QCOMPARE(u.imageUrl(), QStringLiteral("https://i"));
}

// The moc output is included after the class because a Q_OBJECT class defined in a source file,
// not in a header, needs its generated code in the same translation unit.
OSTREL_TEST_MAIN(TestRecords)
#include "tst_records.moc"
