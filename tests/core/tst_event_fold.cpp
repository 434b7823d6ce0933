// Folding server events into the workspace data: the event catalogue, ordering and repeated
// deliveries, replies and the open thread, what each event reports as changed, the follow-ups it
// asks of the store, and malformed events that change nothing.

#include "event_fold.h"
#include "support/test_main.h"
#include "workspace_data.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace ostrel;

using Kind = FoldFollowUp::Kind;

namespace {

// This is the signed-in member throughout. Events by u1 count as own messages, which the follow-up
// rows depend on.
const QString kMe = QStringLiteral("u1");
// Typing entries expire relative to the time passed in, so a fixed instant lets the tests compare
// exact end times.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

QString ts(int n)
{
    // The number is padded to six digits, so ts(5) is "100.000005". The padding makes text order
    // equal to numeric order, which the sort in insertionKeepsTsOrder() needs.
    return QStringLiteral("100.%1").arg(n, 6, 10, QLatin1Char('0'));
}

// The thread fields are added only on request, so a top-level message has no thread_ts key at all
// instead of an empty one.
QJsonObject msg(const QString& channel, int n, const QString& user, const QString& threadTs = {},
                bool broadcast = false)
{
    QJsonObject m{
        {"channel", channel}, {"ts", ts(n)}, {"user", user}, {"text", QStringLiteral("m%1").arg(n)}};
    if (!threadTs.isEmpty())
        m.insert("thread_ts", threadTs);
    if (broadcast)
        m.insert("is_thread_broadcast", true);
    return m;
}

QJsonObject messageEvent(const QJsonObject& m)
{
    // The channel stands both in the event and in the nested message; taking it from the message
    // keeps the two equal.
    return {{"type", "message"}, {"channel", m.value("channel")}, {"message", m}};
}

QStringList tsList(const QList<Message>& messages)
{
    QStringList out;
    for (const auto& m : messages)
        out.append(m.ts());
    return out;
}

// The id must be in the list, since the iterator is dereferenced without a check for the end. The
// reference points into data and lasts only until its conversation list changes.
const Conversation& conv(const WorkspaceData& data, const QString& id)
{
    return *std::find_if(data.conversations.cbegin(), data.conversations.cend(),
                         [&](const Conversation& c) { return c.id() == id; });
}

// Member u1 with members u2 and u3, C1 selected with messages 1-4 loaded, D1 with none.
WorkspaceData workspace()
{
    WorkspaceData data;
    // C1 and D1 are the only listed conversations, so events for G9 or C9 test ids that the list
    // does not have.
    data.conversations = {Conversation::fromJson(QJsonObject{{"id", "C1"}}),
                          Conversation::fromJson(QJsonObject{{"id", "D1"}, {"kind", "im"}})};
    data.users = Roster({User::fromJson(QJsonObject{{"id", "u1"}, {"display_name", "me"}}),
                         User::fromJson(QJsonObject{{"id", "u2"}, {"display_name", "ann"}}),
                         User::fromJson(QJsonObject{{"id", "u3"}, {"display_name", "bo"}})});
    // Odd messages are by u2 and even ones by u3. Message n sits at index n - 1, which later
    // checks such as at(2) for message 3 rely on.
    for (int n = 1; n <= 4; ++n)
        data.messages["C1"].append(Message::fromJson(msg("C1", n, n % 2 ? "u2" : "u3")));
    // The selection decides the follow-ups: a new message in C1 is read at once, while one in D1
    // raises an unread count.
    data.selectedId = QStringLiteral("C1");
    return data;
}

// Fixes the member and the time for the usual case. Tests that need time to pass call foldEvent()
// directly.
FoldOutcome fold(WorkspaceData& data, const QJsonObject& event)
{
    return foldEvent(data, event, kMe, kNow);
}

FoldFollowUp lookUp(const QString& user)
{
    // The fields are kind, conversation id, timestamp and user, so the member goes in the last
    // place and the middle two stay empty.
    return {Kind::lookUpMember, {}, {}, user};
}
FoldFollowUp reload()
{
    return {Kind::reloadConversations, {}, {}, {}};
}
FoldFollowUp markRead(const QString& id, const QString& at)
{
    // Here the two middle fields are filled instead: the conversation and the timestamp up to
    // which it is read.
    return {Kind::markRead, id, at, {}};
}

} // namespace

// Each test builds a fresh workspace(), folds JSON events into it and checks the returned outcome,
// the changed data, or both. The outcome carries the changes for the views and the follow-ups that
// the fold itself does not perform. The selected conversation and the open thread in the data
// decide what an event touches.
class TstEventFold : public QObject
{
    Q_OBJECT

private slots:
    // What a single event changes and asks for, against the same starting workspace.
    void outcomes_data()
    {
        // QTest calls outcomes() once per row with these three cells. Follow-ups are compared as a
        // list, so their order is part of the expectation.
        QTest::addColumn<QJsonObject>("event");
        QTest::addColumn<ChangeSet>("changes");
        QTest::addColumn<QList<FoldFollowUp>>("followUps");
        const ChangeSet c1 = ChangeSet::messagesOf("C1");
        const ChangeSet d1 = ChangeSet::messagesOf("D1");
        // Someone else's message in the selected conversation is already on screen, so the fold
        // asks to mark it read up to its own timestamp.
        QTest::newRow("message in the open conversation")
            << messageEvent(msg("C1", 5, "u2")) << c1 << QList<FoldFollowUp>{markRead("C1", ts(5))};
        // The member's own message needs no read mark, so the same change comes with no follow-up.
        QTest::newRow("own message in the open conversation")
            << messageEvent(msg("C1", 5, "u1")) << c1 << QList<FoldFollowUp>{};
        // D1 is not selected, so its unread estimate changes along with its messages, and a reload
        // is asked for.
        QTest::newRow("message elsewhere")
            << messageEvent(msg("D1", 5, "u2")) << (d1 | StoreChange::conversations)
            << QList<FoldFollowUp>{reload()};
        // An own message is not unread, so the conversation list is not reported as changed and no
        // reload follows.
        QTest::newRow("own message elsewhere")
            << messageEvent(msg("D1", 5, "u1")) << d1 << QList<FoldFollowUp>{};
        // u9 is not in the roster, so a lookup is requested ahead of the read mark. The message
        // itself is stored without waiting for it.
        QTest::newRow("unknown author") << messageEvent(msg("C1", 5, "u9")) << c1
                                        << QList<FoldFollowUp>{lookUp("u9"), markRead("C1", ts(5))};
        // The bot is missing from the roster just like u9, so it needs an exemption of its own to
        // avoid a lookup.
        QTest::newRow("the bot is never looked up")
            << messageEvent(msg("C1", 5, User::botId())) << c1 << QList<FoldFollowUp>{markRead("C1", ts(5))};
        // A repeat changes nothing, but its unknown author is still worth looking up.
        QTest::newRow("repeated message by an unknown author")
            << messageEvent(msg("C1", 4, "u9")) << ChangeSet() << QList<FoldFollowUp>{lookUp("u9")};
        QTest::newRow("typing") << QJsonObject{{"type", "user_typing"}, {"channel", "C1"}, {"user", "u2"}}
                                << ChangeSet(StoreChange::typing) << QList<FoldFollowUp>{};
        QTest::newRow("presence") << QJsonObject{{"type", "presence_change"},
                                                 {"user", "u3"},
                                                 {"presence", "away"}}
                                  << ChangeSet(StoreChange::presence) << QList<FoldFollowUp>{};
        // An event without a huddle object means that the huddle is over. The change is reported
        // even though this workspace holds none for C1.
        QTest::newRow("huddle ended") << QJsonObject{{"type", "huddle"}, {"channel", "C1"}}
                                      << ChangeSet(StoreChange::sideData) << QList<FoldFollowUp>{};
        QTest::newRow("read mark") << QJsonObject{{"type", "conversation_marked"},
                                                  {"channel", "D1"},
                                                  {"ts", ts(3)}}
                                   << ChangeSet(StoreChange::conversations) << QList<FoldFollowUp>{};
        // There is no conversation to carry the mark, so the event is dropped without asking for a
        // reload.
        QTest::newRow("read mark of an unlisted conversation")
            << QJsonObject{{"type", "conversation_marked"}, {"channel", "G9"}, {"ts", ts(3)}} << ChangeSet()
            << QList<FoldFollowUp>{};
        // These three carry only a type here: the data stays as it is and the answer is to fetch
        // the conversations again.
        for (const char* type : {"membership_changed", "channel_created", "conversation_updated"})
            QTest::newRow(type) << QJsonObject{{"type", type}} << ChangeSet()
                                << QList<FoldFollowUp>{reload()};
        // The fold reports C1's messages as changed and passes the id on in a follow-up, because
        // C1 is also the selected conversation in this workspace.
        QTest::newRow("conversation deleted")
            << QJsonObject{{"type", "conversation_deleted"}, {"channel", "C1"}} << c1
            << QList<FoldFollowUp>{{Kind::conversationDeleted, "C1", {}, {}}};
        QTest::newRow("known member changed")
            << QJsonObject{{"type", "user_changed"},
                           {"user", QJsonObject{{"id", "u2"}, {"real_name", "Ann"}}}}
            << ChangeSet(StoreChange::members) << QList<FoldFollowUp>{};
        // Only an id arrives for u9. The member list is reported as changed and a lookup is
        // requested for the member.
        QTest::newRow("unknown member changed")
            << QJsonObject{{"type", "user_changed"}, {"user", QJsonObject{{"id", "u9"}}}}
            << ChangeSet(StoreChange::members) << QList<FoldFollowUp>{lookUp("u9")};
        // A null user gives nothing to identify, so neither a change nor a lookup results.
        QTest::newRow("member change with no member")
            << QJsonObject{{"type", "user_changed"}, {"user", QJsonValue::Null}} << ChangeSet()
            << QList<FoldFollowUp>{};
    }
    void outcomes()
    {
        QFETCH(QJsonObject, event);
        QFETCH(ChangeSet, changes);
        QFETCH(QList<FoldFollowUp>, followUps);
        // Each row starts from a new workspace, so no row sees the effect of another.
        WorkspaceData data = workspace();
        const FoldOutcome outcome = fold(data, event);
        QCOMPARE(outcome.changes, changes);
        QCOMPARE(outcome.followUps, followUps);
    }

    // An author who sends a message has stopped typing; the others still are.
    void messagesEndTheirAuthorsTyping()
    {
        WorkspaceData data = workspace();
        QVERIFY(!fold(data, {{"type", "user_typing"}, {"channel", "C1"}, {"user", "u2"}}).changes.isEmpty());
        QVERIFY(!fold(data, {{"type", "user_typing"}, {"channel", "C1"}, {"user", "u3"}}).changes.isEmpty());
        QCOMPARE(data.typing.value("C1").size(), 2);
        // A typing signal is valid for five seconds from the time handed to the fold.
        QCOMPARE(data.typing.value("C1").first().until, kNow.addSecs(5));
        const auto outcome = fold(data, messageEvent(msg("C1", 5, "u2")));
        QVERIFY(outcome.changes.has(StoreChange::typing));
        // u2's entry is gone, while u3 keeps the original end time: somebody else's message does
        // not extend it.
        QCOMPARE(data.typing.value("C1"), QList<TypingEntry>({{"u3", kNow.addSecs(5)}}));
        fold(data, messageEvent(msg("C1", 6, "u3")));
        // With the last typist gone the conversation's key is removed too, not left behind with an
        // empty list.
        QVERIFY(!data.typing.contains("C1"));
    }

    // Binary insertion gives exactly what appending and sorting would, repeats dropped.
    void insertionKeepsTsOrder()
    {
        WorkspaceData data = workspace();
        // The fixed seed produces the same sequence on each run, so a failure can be repeated.
        QRandomGenerator random(3);
        QList<Message> appended;
        QSet<int> seen;
        // 400 draws from 300 possible numbers force at least 100 repeats, and the random order
        // makes insertions land at the front, middle and end.
        for (int i = 0; i < 400; ++i) {
            const int n = int(random.bounded(300));
            const auto m = msg("C9", n, "u1");
            const bool repeat = seen.contains(n);
            // The change set must be empty exactly when the number was seen before, which ties
            // duplicate detection to the timestamp.
            QCOMPARE(fold(data, messageEvent(m)).changes.isEmpty(), repeat);
            if (!repeat) {
                seen.insert(n);
                appended.append(Message::fromJson(m));
            }
        }
        // Repeats were left out above, so no two entries share a timestamp and the sorted order is
        // unique.
        std::stable_sort(appended.begin(), appended.end(),
                         [](const Message& a, const Message& b) { return a.ts() < b.ts(); });
        // C9 is not among the listed conversations, yet its messages are kept under its id, and
        // whole messages are compared, not just timestamps.
        QCOMPARE(data.messages.value("C9"), appended);
    }

    void messageElsewhereRaisesTheEstimate_data()
    {
        QTest::addColumn<QJsonObject>("message");
        QTest::addColumn<qint64>("unread");
        QTest::addColumn<bool>("inList");
        QTest::newRow("top-level") << msg("D1", 8, "u2") << qint64(1) << true;
        // A plain reply belongs to its thread, so it neither raises the unread count nor enters
        // D1's list.
        QTest::newRow("plain reply") << msg("D1", 8, "u2", ts(2)) << qint64(0) << false;
        // The broadcast flag makes the reply count as a normal message too: one unread and one
        // entry in the list.
        QTest::newRow("thread broadcast") << msg("D1", 8, "u2", ts(2), true) << qint64(1) << true;
    }
    void messageElsewhereRaisesTheEstimate()
    {
        QFETCH(QJsonObject, message);
        QFETCH(qint64, unread);
        QFETCH(bool, inList);
        WorkspaceData data = workspace();
        fold(data, messageEvent(message));
        // The latest timestamp moves to message 8 in all three rows, even for the plain reply that
        // is not listed.
        QCOMPARE(conv(data, "D1").latestTs(), ts(8));
        QCOMPARE(conv(data, "D1").unreadDisplay(), unread);
        QCOMPARE(data.messages.value("D1").size(), inList ? 1 : 0);
    }

    void repliesCountOnceAndReachTheOpenThread()
    {
        WorkspaceData data = workspace();
        // A copy taken before any reply arrives, used later to show that counting replies leaves
        // the parent's text alone.
        const Message parent = data.messages["C1"].first();
        // Setting the thread timestamp to message 1 opens its thread in the selected C1, so
        // replies to it must reach threadMessages.
        data.threadTs = ts(1);
        data.threadMessages = {parent};

        auto outcome = fold(data, messageEvent(msg("C1", 7, "u3", ts(1))));
        QVERIFY(outcome.changes.has(StoreChange::secondaryView));
        // The parent's count and its list of repliers are updated in place on the loaded message
        // in C1.
        QCOMPARE(data.messages["C1"].first().replyCount(), qint64(1));
        QCOMPARE(data.messages["C1"].first().replyUsers(), QStringList({"u3"}));
        QCOMPARE(tsList(data.threadMessages), QStringList({ts(1), ts(7)}));
        // A plain reply stays out of the conversation's list.
        QCOMPARE(data.messages["C1"].size(), 4);

        // The same reply delivered again counts once and changes nothing.
        QVERIFY(fold(data, messageEvent(msg("C1", 7, "u3", ts(1)))).changes.isEmpty());
        // Counting happens only for a reply that is new, otherwise a second delivery would raise
        // this to 2.
        QCOMPARE(data.messages["C1"].first().replyCount(), qint64(1));
        QCOMPARE(data.threadMessages.size(), 2);

        // Another reply by the same member, then a broadcast by someone else, twice.
        fold(data, messageEvent(msg("C1", 8, "u3", ts(1))));
        fold(data, messageEvent(msg("C1", 9, "u2", ts(1), true)));
        // The second delivery of the broadcast must be recognised in both places that hold it, the
        // conversation's list and the thread.
        QVERIFY(fold(data, messageEvent(msg("C1", 9, "u2", ts(1), true))).changes.isEmpty());
        // Messages 7, 8 and 9 give three replies. The repliers are distinct members in the order
        // of their first reply, so u3 appears once although two replies are u3's.
        QCOMPARE(data.messages["C1"].first().replyCount(), qint64(3));
        QCOMPARE(data.messages["C1"].first().replyUsers(), QStringList({"u3", "u2"}));
        QCOMPARE(data.messages["C1"].first().text(), parent.text());
        QCOMPARE(tsList(data.threadMessages), QStringList({ts(1), ts(7), ts(8), ts(9)}));
        // Unlike replies 7 and 8, the broadcast is also added to the conversation's own list.
        QCOMPARE(data.messages["C1"].last().ts(), ts(9));
    }

    void replyWhoseParentIsNotLoadedStillReachesTheThread()
    {
        WorkspaceData data = workspace();
        // The thread's parent, message 50, is not among the loaded messages 1-4, so there is no
        // parent on which to count the reply.
        data.threadTs = ts(50);
        fold(data, messageEvent(msg("C1", 51, "u2", ts(50))));
        // The thread takes the reply on the strength of its thread timestamp alone, and no parent
        // is made up for it.
        QCOMPARE(tsList(data.threadMessages), QStringList({ts(51)}));
        QCOMPARE(tsList(data.messages["C1"]), QStringList({ts(1), ts(2), ts(3), ts(4)}));
    }

    // The open thread belongs to the selected conversation: the same timestamps elsewhere leave it.
    void eventsElsewhereLeaveTheOpenThread()
    {
        WorkspaceData data = workspace();
        data.threadTs = ts(1);
        // Reply 7 exists only in the thread and not in C1's list, so the later events for ts(7)
        // can show an effect only there.
        data.threadMessages = {data.messages["C1"].first(), Message::fromJson(msg("C1", 7, "u3", ts(1)))};
        // A copy to compare with after the D1 events, which reuse the timestamps of this thread on
        // purpose.
        const auto thread = data.threadMessages;

        // The reply names ts(1) as its parent, the same value as the open thread. Only the channel
        // tells the two apart.
        fold(data, messageEvent(msg("D1", 8, "u2", ts(1))));
        auto changedReply = msg("D1", 7, "u2", ts(1));
        changedReply.insert("text", "elsewhere");
        QVERIFY(!fold(data, {{"type", "message_changed"}, {"message", changedReply}})
                     .changes.has(StoreChange::secondaryView));
        fold(data, {{"type", "reaction_added"},
                    {"channel", "D1"},
                    {"ts", ts(7)},
                    {"reactions", QJsonArray{QJsonObject{{"name", "tada"}, {"count", 1}}}}});
        fold(data, {{"type", "message_deleted"}, {"channel", "D1"}, {"ts", ts(7)}});
        QCOMPARE(data.threadMessages, thread);

        // The same events in the selected conversation do reach it.
        changedReply.insert("channel", "C1");
        // Moving the same change to C1 is enough for it to reach the thread and to report the
        // secondary view as changed.
        QVERIFY(fold(data, {{"type", "message_changed"}, {"message", changedReply}})
                    .changes.has(StoreChange::secondaryView));
        QCOMPARE(data.threadMessages.at(1).text(), QString("elsewhere"));
        fold(data, {{"type", "message_deleted"}, {"channel", "C1"}, {"ts", ts(7)}});
        // The deletion removes the reply from the thread and keeps the parent.
        QCOMPARE(tsList(data.threadMessages), QStringList({ts(1)}));
    }

    void changesDeletionsAndReactions()
    {
        WorkspaceData data = workspace();
        auto edited = msg("C1", 3, "u3");
        edited.insert("text", "edited");
        edited.insert("edited_at", "2024-01-01T00:00:00Z");
        // An edit reports only C1's messages: no thread is open, and no unread count is affected.
        QCOMPARE(fold(data, {{"type", "message_changed"}, {"message", edited}}).changes,
                 ChangeSet::messagesOf("C1"));
        QCOMPARE(data.messages["C1"].at(2).text(), QString("edited"));

        // Never loaded: not inserted.
        fold(data, {{"type", "message_changed"}, {"message", msg("C1", 99, "u3")}});
        // A change for message 99, which was not loaded, must not add it, since that would leave a
        // gap in the history that looks complete.
        QCOMPARE(data.messages["C1"].size(), 4);

        const QJsonArray reactions{QJsonObject{
            {"name", "tada"}, {"count", 2}, {"users", QJsonArray{"u2", "u1"}}, {"reacted", true}}};
        fold(data, {{"type", "reaction_added"}, {"channel", "C1"}, {"ts", ts(3)}, {"reactions", reactions}});
        QCOMPARE(data.messages["C1"].at(2).reactions().size(), 1);
        QVERIFY(data.messages["C1"].at(2).reactions().first().reacted());
        // A reaction event replaces just the reactions; the text from the earlier edit is still
        // there.
        QCOMPARE(data.messages["C1"].at(2).text(), QString("edited"));
        // The list is the whole new set: empty (or missing) means none left.
        fold(data, {{"type", "reaction_removed"}, {"channel", "C1"}, {"ts", ts(3)}});
        QVERIFY(data.messages["C1"].at(2).reactions().isEmpty());

        fold(data, {{"type", "message_deleted"}, {"channel", "C1"}, {"ts", ts(2)}});
        // Message 2 disappears and the remaining ones keep their order.
        QCOMPARE(tsList(data.messages["C1"]), QStringList({ts(1), ts(3), ts(4)}));
    }

    // Typing entries keep the place each member was first recorded in; a new signal extends one.
    void typingKeepsFirstOrder()
    {
        WorkspaceData data = workspace();
        // Calls foldEvent() directly because fold() pins the time to kNow, and this test needs
        // three different times.
        const auto typing = [&](const QString& user, const QDateTime& at) {
            (void)foldEvent(data, {{"type", "user_typing"}, {"channel", "C1"}, {"user", user}}, kMe, at);
        };
        typing("u3", kNow);
        typing("u2", kNow.addSecs(1));
        typing("u3", kNow.addSecs(2));
        // u3 signalled at 0 s and again at 2 s, so the entry ends at 2 + 5 = 7 s but stays first.
        // u2 signalled at 1 s and ends at 6 s. Ordering by end time would swap them.
        QCOMPARE(data.typing.value("C1"),
                 QList<TypingEntry>({{"u3", kNow.addSecs(7)}, {"u2", kNow.addSecs(6)}}));
    }

    void presenceHuddlesReadMarksAndMembers()
    {
        WorkspaceData data = workspace();
        fold(data, {{"type", "presence_change"}, {"user", "u3"}, {"presence", "active"}});
        QCOMPARE(data.presence.value("u3"), QString("active"));

        const QJsonObject huddle{{"id", "h9"}, {"participants", QJsonArray{QJsonObject{{"user", "u3"}}}}};
        fold(data, {{"type", "huddle"}, {"channel", "D1"}, {"huddle", huddle}});
        QVERIFY(data.huddles.value("D1").hasUser(u"u3"));
        fold(data, {{"type", "huddle"}, {"channel", "D1"}, {"huddle", QJsonValue::Null}});
        // A null huddle removes the entry itself, so checking for the key is enough to know
        // whether a huddle is running.
        QVERIFY(!data.huddles.contains("D1"));

        fold(data, messageEvent(msg("D1", 8, "u2")));
        QCOMPARE(conv(data, "D1").unreadDisplay(), qint64(1));
        // The mark covers message 8, the latest one in D1, so the unread count of 1 from the step
        // before drops back to 0.
        fold(data, {{"type", "conversation_marked"}, {"channel", "D1"}, {"ts", ts(8)}});
        QCOMPARE(conv(data, "D1").lastRead(), ts(8));
        QCOMPARE(conv(data, "D1").unreadDisplay(), qint64(0));
        QCOMPARE(conv(data, "D1").badgeCount(), qint64(0));

        fold(data, {{"type", "user_changed"}, {"user", QJsonObject{{"id", "u2"}, {"real_name", "Ann Lee"}}}});
        // The event carried only a real name, so the display name from the starting roster must
        // survive. The next event checks the reverse.
        QCOMPARE(data.users.find("u2")->displayName(), QString("ann"));
        QCOMPARE(data.users.find("u2")->realName(), QString("Ann Lee"));
        fold(data,
             {{"type", "user_changed"}, {"user", QJsonObject{{"id", "u2"}, {"display_name", "annie"}}}});
        QCOMPARE(data.users.find("u2")->displayName(), QString("annie"));
        QCOMPARE(data.users.find("u2")->realName(), QString("Ann Lee"));
        // Both updates merged into the existing entry for u2, so the roster still has three
        // members.
        QCOMPARE(data.users.size(), 3);

        fold(data, {{"type", "conversation_deleted"}, {"channel", "D1"}});
        // D1 got its list from message 8 above, so there is something to remove, and the key goes
        // with it.
        QVERIFY(!data.messages.contains("D1"));
    }

    void malformedEventsChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("json");
        // Raw JSON text lets a row hold a number where text is expected or leave a key out.
        // Several rows point at message 1, which exists, so a lenient reader would change
        // something.
        const QList<QPair<const char*, QByteArray>> rows{
            {"message without a message", R"({"type":"message","channel":"C1"})"},
            {"message without ts", R"({"type":"message","message":{"channel":"C1","user":"u2"}})"},
            {"message with a mistyped field",
             R"({"type":"message","message":{"channel":"C1","ts":"100.000009","reply_count":"2"}})"},
            {"message with a bad reaction",
             R"({"type":"message","message":{"channel":"C1","ts":"100.000009","reactions":[{"count":1}]}})"},
            {"change without a message", R"({"type":"message_changed","message":"x"})"},
            {"deletion with a numeric ts", R"({"type":"message_deleted","channel":"C1","ts":100.000001})"},
            {"deletion without a channel", R"({"type":"message_deleted","ts":"100.000001"})"},
            {"reactions not a list",
             R"({"type":"reaction_added","channel":"C1","ts":"100.000001","reactions":{}})"},
            {"reaction without a name",
             R"({"type":"reaction_added","channel":"C1","ts":"100.000001","reactions":[{"count":1}]})"},
            {"typing without a user", R"({"type":"user_typing","channel":"C1"})"},
            {"presence not a text", R"({"type":"presence_change","user":"u2","presence":1})"},
            {"huddle not an object", R"({"type":"huddle","channel":"C1","huddle":"gone"})"},
            {"huddle without an id", R"({"type":"huddle","channel":"C1","huddle":{"participants":[]}})"},
            {"read mark without ts", R"({"type":"conversation_marked","channel":"C1"})"},
            {"deleted conversation with a numeric id", R"({"type":"conversation_deleted","channel":5})"},
            {"member change not an object", R"({"type":"user_changed","user":"u2"})"},
            {"member change with a numeric name",
             R"({"type":"user_changed","user":{"id":"u2","display_name":5}})"},
            {"member change without user", R"({"type":"user_changed"})"},
            {"unknown type", R"({"type":"message_exploded","channel":"C1","ts":"100.000001"})"},
            {"no type", R"({"channel":"C1","ts":"100.000001"})"},
            {"numeric type", R"({"type":7})"},
        };
        for (const auto& [name, json] : rows)
            QTest::newRow(name) << json;
    }
    void malformedEventsChangeNothing()
    {
        QFETCH(QByteArray, json);
        WorkspaceData data = workspace();
        // An open thread and a running typing entry give a partly applied event more places in
        // which to show up.
        data.threadTs = ts(1);
        data.threadMessages = {data.messages["C1"].first()};
        (void)fold(data, {{"type", "user_typing"}, {"channel", "C1"}, {"user", "u2"}});
        // A full copy of the state before the event, for the comparison of the whole workspace
        // below.
        const WorkspaceData before = data;
        // A default outcome has no changes and no follow-ups, so a malformed event must not
        // trigger a reload or a lookup either.
        QCOMPARE(fold(data, QJsonDocument::fromJson(json).object()), FoldOutcome());
        // Equality of the whole workspace catches an event that writes one field before it finds
        // that another is invalid.
        QVERIFY(data == before);
    }
};

OSTREL_TEST_MAIN(TstEventFold)
#include "tst_event_fold.moc"
