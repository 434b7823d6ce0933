// Which threads the member follows and in what order, and what the activity list holds: each row
// of the tables is a small workspace (conversations, loaded messages, the open thread) written as
// JSON, and the rows or items it must give.

#include "support/test_main.h"
#include "thread_activity.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace ostrel;

namespace {

// A workspace for member "me": {"conversations": [...], "messages": {"C1": [...]}, "selected": "C1",
// "thread_ts": "1.0", "thread": [...]}.
struct Workspace
{
    // Malformed JSON parses to an empty object here, so a typo in a row shows up as an empty
    // workspace, not as a parse error. Keys left out simply leave their field empty.
    explicit Workspace(const QByteArray& json)
    {
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        for (const QJsonValue& c : o.value("conversations").toArray())
            conversations.append(Conversation::fromJson(c.toObject()));
        const QJsonObject loaded = o.value("messages").toObject();
        for (auto it = loaded.begin(); it != loaded.end(); ++it) {
            QList<Message> list;
            for (const QJsonValue& m : it.value().toArray())
                list.append(Message::fromJson(m.toObject()));
            messages.insert(it.key(), list);
        }
        // Set only when the key is there, so that "nothing selected" stays an unset optional,
        // distinct from a selected id that is an empty string. The thread's ts below is treated
        // the same way.
        if (o.contains("selected"))
            selectedId = o.value("selected").toString();
        if (o.contains("thread_ts"))
            threadTs = o.value("thread_ts").toString();
        for (const QJsonValue& m : o.value("thread").toArray())
            threadMessages.append(Message::fromJson(m.toObject()));
    }
    // The default member matches the "me" written in the tables; an empty string stands for nobody
    // signed in. The braces fill ThreadSources by position, so this order has to follow that
    // type's own.
    [[nodiscard]] ThreadSources sources(const QString& me = QStringLiteral("me")) const
    {
        return {conversations, messages, selectedId, threadTs, threadMessages, me};
    }

    QList<Conversation> conversations;
    // Keyed by conversation id. A key need not appear in conversations: the C9 row relies on that.
    QHash<QString, QList<Message>> messages;
    std::optional<QString> selectedId;
    std::optional<QString> threadTs;
    // In the rows this holds the root as well as its replies, and may repeat messages that are
    // also in the loaded list.
    QList<Message> threadMessages;
};

// An id outside the table gives "unknown" rather than an empty string, so an item with the wrong
// actor is plain to see when the lists are compared.
QString names(const QString& id)
{
    static const QHash<QString, QString> known{
        {"me", "Ada"}, {"u2", "Ben"}, {"u3", "Cy"}, {"0b2e3c5a-1111-4222-8333-944455556666", "Dee"}};
    return known.value(id, QStringLiteral("unknown"));
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name plus
// "_data", whose rows it is run with, one at a time.
class TstThreadActivity : public QObject
{
    Q_OBJECT

private slots:
    void followedThreads_data()
    {
        QTest::addColumn<QByteArray>("workspace");
        // "{conversation}/{root ts} {lastReplyTs} unread|read", in the order listed.
        QTest::addColumn<QStringList>("expected");

        // A fragment without its outer braces, so that a row can add its own messages before
        // closing the object. With last_read at 5.0, a reply by someone else is read at 4.6 and
        // unread at 6.0.
        const QByteArray channelAndDm = R"("conversations":[{"id":"C1","name":"general","last_read":"5.0"},
            {"id":"D1","kind":"im","member_ids":["me","u2"],"last_read":"5.0"}])";
        // The same situation in both places: u2's root, no mention, no reply by me. Only the DM's
        // is followed. No reply is loaded, so the last reply's ts falls back to the root's own
        // 2.0.
        QTest::newRow("others-only root: followed in a DM, not in a channel")
            << ("{" + channelAndDm + R"(,"messages":{
                "C1":[{"ts":"1.0","user":"u2","text":"hi","reply_count":2,"reply_users":["u2","u3"]}],
                "D1":[{"ts":"2.0","user":"u2","text":"yo","reply_count":1,"reply_users":["u2"]}]}})")
            << QStringList{"D1/2.0 2.0 read"};
        // The message at 4.6 has a reply count but belongs to thread 1.0, so it is no root of its
        // own; it still raises that thread's latest ts to 4.6. That puts 1.0 ahead of 3.0 and 2.0,
        // which have no loaded replies and keep their own ts.
        QTest::newRow("mine, replied to, mentioned; not a root, deleted, unreplied skipped")
            << ("{" + channelAndDm + R"(,"messages":{"C1":[
                {"ts":"1.0","user":"me","reply_count":1,"reply_users":["u2"]},
                {"ts":"2.0","user":"u2","reply_count":1,"reply_users":["me"]},
                {"ts":"3.0","user":"u2","text":"ask <@me>","reply_count":1,"reply_users":["u3"]},
                {"ts":"4.0","user":"me","reply_count":0},
                {"ts":"4.5","user":"me","reply_count":3,"deleted_at":"9"},
                {"ts":"4.6","user":"me","thread_ts":"1.0","reply_count":3}]}})")
            << QStringList{"C1/1.0 4.6 read", "C1/3.0 3.0 read", "C1/2.0 2.0 read"};
        // Both latest replies are past last_read 5.0, but the one at 8.0 is mine and so counts as
        // read. Unread sorts first, which puts 6.0 above the newer 8.0.
        QTest::newRow("my own latest reply is never unread; unread before newer read")
            << ("{" + channelAndDm + R"(,"messages":{"C1":[
                {"ts":"1.0","user":"me","reply_count":1,"reply_users":["u2"]},
                {"ts":"2.0","user":"me","reply_count":1,"reply_users":["me"]},
                {"ts":"6.0","user":"u2","thread_ts":"1.0","is_thread_broadcast":true},
                {"ts":"8.0","user":"me","thread_ts":"2.0","is_thread_broadcast":true}]}})")
            << QStringList{"C1/1.0 6.0 unread", "C1/2.0 8.0 read"};
        // The loaded channel list holds no reply to 1.0; the 9.0 comes from the open thread's
        // messages alone. It is by u2 and past 5.0, hence unread.
        QTest::newRow("an open thread's newer reply raises its latest ts and makes it unread")
            << ("{" + channelAndDm + R"(,"selected":"C1","thread_ts":"1.0","messages":{"C1":[
                {"ts":"1.0","user":"me","reply_count":2,"reply_users":["u2"]},
                {"ts":"2.0","user":"me","reply_count":1,"reply_users":["u2"]}]},
                "thread":[{"ts":"1.0","user":"me"},{"ts":"9.0","user":"u2","thread_ts":"1.0"}]})")
            << QStringList{"C1/1.0 9.0 unread", "C1/2.0 2.0 read"};
        QTest::newRow("empty last_read: any reply by someone else is unread")
            << QByteArray(R"({"conversations":[{"id":"C1","name":"general"}],"messages":{"C1":[
                {"ts":"1.0","user":"me","reply_count":1,"reply_users":["u2"]},
                {"ts":"1.5","user":"u2","thread_ts":"1.0","is_thread_broadcast":true}]}})")
            << QStringList{"C1/1.0 1.5 unread"};
        QTest::newRow("messages of a conversation not in the list give nothing")
            << QByteArray(R"({"conversations":[],"messages":{"C9":[
                {"ts":"1.0","user":"me","reply_count":1,"reply_users":["u2"]}]}})")
            << QStringList{};
    }

    // Comparing the whole list of lines checks the order and the absence of extra threads along
    // with the values. The QFETCH names must equal the column names above.
    void followedThreads()
    {
        QFETCH(QByteArray, workspace);
        QFETCH(QStringList, expected);
        const Workspace ws(workspace);
        QStringList got;
        for (const FollowedThread& t : collectFollowedThreads(ws.sources())) {
            got.append(QStringLiteral("%1/%2 %3 %4")
                           .arg(t.conversation.id(), t.root.ts(), t.lastReplyTs,
                                t.unread ? QStringLiteral("unread") : QStringLiteral("read")));
        }
        QCOMPARE(got, expected);
    }

    void activity_data()
    {
        QTest::addColumn<QByteArray>("workspace");
        // "{key} | {action line}" per item, newest first.
        QTest::addColumn<QStringList>("expected");

        // P1 is private, so its label has a lock in place of the "#". D1 has me as its sole
        // member, which is what makes its label "your DM".
        const QByteArray convs = R"("conversations":[{"id":"C1","name":"general"},
            {"id":"P1","name":"vault","is_private":true},
            {"id":"D1","kind":"im","member_ids":["me"]}])";
        QTest::newRow("one reaction item for two others; only-me reaction gives none")
            << ("{" + convs + R"(,"messages":{"C1":[{"ts":"1.0","user":"me","text":"ship it","reactions":[
                {"name":"thumbsup","count":3,"users":["u2","me","u3"]},
                {"name":"tada","count":1,"users":["me"]},
                {"name":"team_logo","count":1,"users":["u3"]}]}]}})")
            << QStringList{"activity-reaction-C1-1.0-thumbsup | Ben and 1 other reacted to your message  👍",
                           "activity-reaction-C1-1.0-team_logo | Cy reacted to your message  :team_logo:"};
        // The message at 2.0 is in both lists and must give one item; 3.0 is in the open thread
        // only and must still be found. The key's last part is the reaction name, so for a mention
        // it is empty and the key ends in a dash.
        QTest::newRow("a mention both loaded and in the open thread counts once")
            << ("{" + convs + R"(,"selected":"P1","thread_ts":"1.0","messages":{"P1":[
                {"ts":"1.0","user":"u2","text":"root"},
                {"ts":"2.0","user":"u2","text":"see <@me>","thread_ts":"1.0","is_thread_broadcast":true}]},
                "thread":[{"ts":"1.0","user":"u2","text":"root"},
                          {"ts":"2.0","user":"u2","text":"see <@me>","thread_ts":"1.0"},
                          {"ts":"3.0","user":"u3","text":"also <@me>","thread_ts":"1.0"}]})")
            << QStringList{"activity-mention-P1-3.0- | Cy mentioned you in 🔒 vault",
                           "activity-mention-P1-2.0- | Ben mentioned you in 🔒 vault"};
        // D1 has no loaded reply, so its actor can only come from reply_users. In C1, Cy wrote the
        // loaded reply at 4.0; the key still carries the root's ts, 1.0.
        QTest::newRow("thread items: only-me repliers none; deleted and own mentions skipped")
            << ("{" + convs + R"(,"messages":{"C1":[
                {"ts":"1.0","user":"me","reply_count":2,"reply_users":["u2","u3"]},
                {"ts":"2.0","user":"me","reply_count":1,"reply_users":["me"]},
                {"ts":"3.0","user":"u2","text":"<@me> gone","deleted_at":"4"},
                {"ts":"3.5","user":"me","text":"note to <@me>"},
                {"ts":"4.0","user":"u3","thread_ts":"1.0","is_thread_broadcast":true}],
                "D1":[{"ts":"5.0","user":"me","reply_count":1,"reply_users":["u2"]}]}})")
            << QStringList{"activity-thread-D1-5.0- | Ben replied to a thread in your DM",
                           "activity-thread-C1-1.0- | Cy replied to a thread in #general"};
        // "<@>" is what a mention of an empty member id would look like, so a plain text search
        // for the member's mention would match it. The start of this row's name is also what
        // activity() goes by.
        QTest::newRow("no signed-in member, no activity")
            << ("{" + convs + R"(,"messages":{"C1":[{"ts":"1.0","user":"u2","text":"<@>"}]}})")
            << QStringList{};
    }

    void activity()
    {
        QFETCH(QByteArray, workspace);
        QFETCH(QStringList, expected);
        const Workspace ws(workspace);
        // The member is not a column of the table; the row's name decides it. Keep the "no
        // signed-in" prefix when renaming that row, or it will run as "me".
        const bool anonymous = QByteArray(QTest::currentDataTag()).startsWith("no signed-in");
        QStringList got;
        for (const ActivityItem& item :
             collectActivity(ws.sources(anonymous ? QString() : QStringLiteral("me")))) {
            // No space is added between the name and the action text, because the text brings its
            // own: it may go on with " and 1 other" as well as with a verb.
            got.append(item.key() + " | " + names(item.actor) +
                       activityActionText(
                           item, conversationLabel(item.conversation, "me", names, LabelFor::activity)));
        }
        QCOMPARE(got, expected);
    }

    void filters()
    {
        // Built to give exactly one item of each kind: a thread and a reaction from the message at
        // 1.0, a mention from 2.0. A filter that works therefore keeps exactly one.
        const Workspace ws(R"({"conversations":[{"id":"C1","name":"g"}],"messages":{"C1":[
            {"ts":"1.0","user":"me","reply_count":1,"reply_users":["u2"],
             "reactions":[{"name":"eyes","count":1,"users":["u2"]}]},
            {"ts":"2.0","user":"u2","text":"<@me>"}]}})");
        const QList<ActivityItem> all = collectActivity(ws.sources());
        QCOMPARE(all.size(), 3);
        QCOMPARE(filterActivity(all, ActivityFilter::all).size(), 3);
        for (const auto& [filter, kind] : {std::pair{ActivityFilter::mentions, ActivityKind::mention},
                                           std::pair{ActivityFilter::reactions, ActivityKind::reaction},
                                           std::pair{ActivityFilter::threads, ActivityKind::thread}}) {
            const QList<ActivityItem> kept = filterActivity(all, filter);
            // Must come before first(): a failed QCOMPARE leaves the test function, so first() is
            // not reached on an empty list.
            QCOMPARE(kept.size(), 1);
            QCOMPARE(kept.first().kind, kind);
        }
    }

    void labelsAndText()
    {
        // The kind is "mpim" even for a single member, so the labels for a conversation with
        // myself have to follow from the members, not from the kind.
        const auto dm = [](QJsonArray members) {
            return Conversation::fromJson({{"id", "D"}, {"kind", "mpim"}, {"member_ids", members}});
        };
        QCOMPARE(conversationLabel(dm({"me"}), "me", names, LabelFor::threads), QStringLiteral("Ada (you)"));
        QCOMPARE(conversationLabel(dm({"me"}), "me", names, LabelFor::activity), QStringLiteral("your DM"));
        QCOMPARE(conversationLabel(dm({"u3", "me", "u2"}), "me", names, LabelFor::threads),
                 QStringLiteral("Cy, Ben"));
        // Outer spaces are trimmed. "<@u2>" stays as written although names() knows u2 as Ben, so
        // a known id is not enough to be replaced; the id that is replaced has the form of a UUID.
        QCOMPARE(plainMentions(
                     QStringLiteral("  hey <@0b2e3c5a-1111-4222-8333-944455556666> <!here> <@u2>  "), names),
                 QStringLiteral("hey @Dee @here <@u2>"));
        QCOMPARE(tsToTime(QStringLiteral("1700000000.000200")).toSecsSinceEpoch(), 1700000000);
        // With nothing before the dot, the whole seconds count as 0 instead of giving an invalid
        // time.
        QCOMPARE(tsToTime(QStringLiteral(".5")).toSecsSinceEpoch(), 0);
        QCOMPARE(replyCountText(1), QStringLiteral("1 reply"));
        QCOMPARE(replyCountText(12), QStringLiteral("12 replies"));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in this .cpp and
// not in a header.
OSTREL_TEST_MAIN(TstThreadActivity)
#include "tst_thread_activity.moc"
