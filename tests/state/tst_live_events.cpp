// Live events folded into the store, against an in-process server for the reloads they start: the
// whole event catalogue, ordering and repeated deliveries, read state, replies and the open thread,
// typing, malformed events, and the reloads that correct local estimates.

#include "support/test_support.h"
#include "tst_app_state_fixture.h"
#include "tst_live_fixture.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace ostrel;

using namespace fixture;
using ostrel::test::StubResponse;

namespace {

QJsonObject msg(const QString& channel, int n, const QString& user, const QString& threadTs = {},
                bool broadcast = false)
{
    QJsonObject m = message(n, user);
    m.insert("channel", channel);
    if (!threadTs.isEmpty())
        m.insert("thread_ts", threadTs);
    if (broadcast)
        m.insert("is_thread_broadcast", true);
    return m;
}

QJsonObject messageEvent(const QJsonObject& m)
{
    return {{"type", "message"}, {"channel", m.value("channel")}, {"message", m}};
}

// Everything an event may touch, to show that a dropped event touched nothing.
struct Snapshot
{
    QHash<QString, QList<Message>> messages;
    QList<Conversation> conversations;
    Roster users;
    QHash<QString, QString> presence;
    QHash<QString, Huddle> huddles;
    QHash<QString, QStringList> typing;
    std::optional<QString> selectedId;
    QList<Message> thread;

    explicit Snapshot(const AppState& s)
        : messages(s.messages())
        , conversations(s.conversations())
        , users(s.users())
        , presence(s.presence())
        , huddles(s.huddles())
        , selectedId(s.selectedId())
        , thread(s.threadMessages())
    {
        for (auto it = s.typing().cbegin(); it != s.typing().cend(); ++it)
            typing.insert(it.key(), s.typingIn(it.key()));
    }
    bool operator==(const Snapshot&) const = default;
};

const Conversation* conv(const AppState& s, const QString& id)
{
    for (const auto& c : s.conversations()) {
        if (c.id() == id)
            return &c;
    }
    return nullptr;
}

} // namespace

class TstLiveEvents : public QObject
{
    Q_OBJECT

    HttpStub* m_stub = nullptr;
    std::unique_ptr<AppState> m_state;

    void event(const QJsonObject& e) { live::event(*m_state, e); }

    template <typename T> void finish(QCoro::Task<T>&& task)
    {
        auto run = start(std::move(task));
        QTRY_VERIFY(run->done);
        QVERIFY(!run->error);
    }

private slots:
    void initTestCase() { ostrel::test::disableProxy(); }

    // Member "u1" with the roster, presence and conversations loaded and C1 selected (messages 1-4).
    void init()
    {
        m_stub = new HttpStub;
        QVERIFY(m_stub->listen());
        serveWorkspace(*m_stub);
        m_state = makeStore(*m_stub);
        finish(m_state->resync());
        finish(m_state->select("C1"));
        QCOMPARE(tsList(m_state->currentMessages()), QStringList({ts(1), ts(2), ts(3), ts(4)}));
        m_stub->clearRequests();
    }

    void cleanup()
    {
        m_state.reset();
        delete m_stub;
    }

    void messageInTheOpenConversation()
    {
        m_stub->on("POST", "/kavro/conversations/C1/read", HttpStub::json("{}"));
        event({{"type", "user_typing"}, {"channel", "C1"}, {"user", "u2"}});
        event({{"type", "user_typing"}, {"channel", "C1"}, {"user", "u3"}});
        QSignalSpy changed(m_state.get(), &AppState::changed);

        event(messageEvent(msg("C1", 5, "u2")));
        event(messageEvent(msg("C1", 7, "u3")));
        event(messageEvent(msg("C1", 6, "u2")));
        QCOMPARE(changed.count(), 3);
        QCOMPARE(tsList(m_state->currentMessages()),
                 QStringList({ts(1), ts(2), ts(3), ts(4), ts(5), ts(6), ts(7)}));
        // Both authors have stopped typing.
        QCOMPARE(m_state->typingIn("C1"), QStringList());

        // The same message again: nothing at all.
        event(messageEvent(msg("C1", 7, "u3")));
        QCOMPARE(changed.count(), 3);
        QCOMPARE(m_state->currentMessages().size(), 7);

        // Read at once up to the first; the burst behind it is marked once, up to its newest.
        QTRY_COMPARE(countRequests(*m_stub, "POST /kavro/conversations/C1/read"), 2);
        QStringList marked;
        for (const auto& r : m_stub->requests())
            marked.append(QJsonDocument::fromJson(r.body).object().value("ts").toString());
        QCOMPARE(marked, QStringList({ts(5), ts(7)}));
        QTRY_COMPARE(conv(*m_state, "C1")->lastRead(), ts(7));
        QCOMPARE(conv(*m_state, "C1")->unreadDisplay(), qint64(0));

        // Once nothing is in flight, the next message is marked at once again.
        event(messageEvent(msg("C1", 8, "u2")));
        QTRY_COMPARE(countRequests(*m_stub, "POST /kavro/conversations/C1/read"), 3);
        QTRY_COMPARE(conv(*m_state, "C1")->lastRead(), ts(8));
    }

    // Binary insertion gives exactly what appending and sorting would, repeats dropped.
    void insertionKeepsTsOrder()
    {
        QRandomGenerator random(3);
        QList<Message> appended;
        QSet<int> seen;
        for (int i = 0; i < 400; ++i) {
            const int n = int(random.bounded(300));
            const auto m = msg("C9", n, "u1");
            event(messageEvent(m));
            if (!seen.contains(n)) {
                seen.insert(n);
                appended.append(Message::fromJson(m));
            }
        }
        std::stable_sort(appended.begin(), appended.end(),
                         [](const Message& a, const Message& b) { return a.ts() < b.ts(); });
        QCOMPARE(m_state->messages().value("C9"), appended);
    }

    void messageInAnotherConversation_data()
    {
        QTest::addColumn<QJsonObject>("message");
        QTest::addColumn<qint64>("unread");
        QTest::addColumn<bool>("inList");
        QTest::newRow("top-level") << msg("D1", 8, "u2") << qint64(1) << true;
        QTest::newRow("plain reply") << msg("D1", 8, "u2", ts(2)) << qint64(0) << false;
        QTest::newRow("thread broadcast") << msg("D1", 8, "u2", ts(2), true) << qint64(1) << true;
    }
    void messageInAnotherConversation()
    {
        QFETCH(QJsonObject, message);
        QFETCH(qint64, unread);
        QFETCH(bool, inList);
        // The reload's answer differs from the estimate, to show it replaces it.
        m_stub->on("GET", "/kavro/conversations",
                   HttpStub::json(conversations(
                       {QJsonObject{{"id", "C1"}}, QJsonObject{{"id", "D1"}, {"unread_count_display", 5}}})));
        QSignalSpy changed(m_state.get(), &AppState::changed);
        event(messageEvent(message));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(conv(*m_state, "D1")->latestTs(), ts(8));
        QCOMPARE(conv(*m_state, "D1")->unreadDisplay(), unread);
        QCOMPARE(m_state->messages().value("D1").size(), inList ? 1 : 0);
        QTRY_COMPARE(conv(*m_state, "D1")->unreadDisplay(), qint64(5));
        QCOMPARE(countRequests(*m_stub, "POST /kavro/conversations/D1/read"), 0);
    }

    void ownMessageChangesNoReadState()
    {
        const auto before = *conv(*m_state, "D1");
        event(messageEvent(msg("D1", 8, "u1")));
        event(messageEvent(msg("C1", 9, "u1")));
        QCOMPARE(*conv(*m_state, "D1"), before);
        QCOMPARE(m_state->currentMessages().last().ts(), ts(9));
        // Only a marker request follows: the two messages started no reload and no read.
        finish(m_state->refreshConversations());
        QCOMPARE(requestLines(*m_stub), QStringList({"GET /kavro/conversations"}));
    }

    // A member whose id is unknown to the client (empty) is nobody in particular, never "me".
    void emptySignedInIdMatchesNoAuthor()
    {
        m_state->api()->setIdentity(QString(), QString());
        event({{"type", "user_typing"}, {"channel", "D1"}, {"user", ""}});
        QCOMPARE(m_state->typingIn("D1"), QStringList({"unknown"}));
        event(messageEvent(msg("D1", 8, "")));
        QCOMPARE(conv(*m_state, "D1")->unreadDisplay(), qint64(1));
        event(messageEvent(msg("C1", 9, "")));
        QTRY_COMPARE(countRequests(*m_stub, "POST /kavro/conversations/C1/read"), 1);
    }

    void repliesCountOnceAndReachTheOpenThread()
    {
        const auto parent = m_state->currentMessages().first();
        QVERIFY(live::openThread(*m_stub, *m_state, ts(1), {message(1, "u2")}));
        QSignalSpy changed(m_state.get(), &AppState::changed);

        event(messageEvent(msg("C1", 7, "u3", ts(1))));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_state->currentMessages().first().replyCount(), qint64(1));
        QCOMPARE(m_state->currentMessages().first().replyUsers(), QStringList({"u3"}));
        QCOMPARE(tsList(m_state->threadMessages()), QStringList({ts(1), ts(7)}));
        // A plain reply stays out of the conversation's list.
        QCOMPARE(m_state->currentMessages().size(), 4);

        // The same reply delivered again counts once and notifies no one.
        event(messageEvent(msg("C1", 7, "u3", ts(1))));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_state->currentMessages().first().replyCount(), qint64(1));
        QCOMPARE(m_state->threadMessages().size(), 2);

        // Another reply by the same member, then a broadcast by someone else.
        event(messageEvent(msg("C1", 8, "u3", ts(1))));
        event(messageEvent(msg("C1", 9, "u2", ts(1), true)));
        event(messageEvent(msg("C1", 9, "u2", ts(1), true)));
        QCOMPARE(changed.count(), 3);
        QCOMPARE(m_state->currentMessages().first().replyCount(), qint64(3));
        QCOMPARE(m_state->currentMessages().first().replyUsers(), QStringList({"u3", "u2"}));
        QCOMPARE(m_state->currentMessages().first().text(), parent.text());
        QCOMPARE(tsList(m_state->threadMessages()), QStringList({ts(1), ts(7), ts(8), ts(9)}));
        QCOMPARE(m_state->currentMessages().last().ts(), ts(9));
    }

    void replyWhoseParentIsNotLoadedStillReachesTheThread()
    {
        QVERIFY(live::openThread(*m_stub, *m_state, ts(50), {}));
        event(messageEvent(msg("C1", 51, "u2", ts(50))));
        QCOMPARE(tsList(m_state->threadMessages()), QStringList({ts(51)}));
        QCOMPARE(tsList(m_state->currentMessages()), QStringList({ts(1), ts(2), ts(3), ts(4)}));
    }

    // The open thread belongs to the selected conversation: the same timestamps elsewhere leave it.
    void eventsElsewhereLeaveTheOpenThread()
    {
        QVERIFY(live::openThread(*m_stub, *m_state, ts(1), {message(1, "u2"), msg("C1", 7, "u3", ts(1))}));
        const auto thread = m_state->threadMessages();

        event(messageEvent(msg("D1", 8, "u2", ts(1))));
        auto changedReply = msg("D1", 7, "u2", ts(1));
        changedReply.insert("text", "elsewhere");
        event({{"type", "message_changed"}, {"message", changedReply}});
        event({{"type", "reaction_added"},
               {"channel", "D1"},
               {"ts", ts(7)},
               {"reactions", QJsonArray{QJsonObject{{"name", "tada"}, {"count", 1}}}}});
        event({{"type", "message_deleted"}, {"channel", "D1"}, {"ts", ts(7)}});
        QCOMPARE(m_state->threadMessages(), thread);

        // The same events in the selected conversation do reach it.
        changedReply.insert("channel", "C1");
        event({{"type", "message_changed"}, {"message", changedReply}});
        QCOMPARE(m_state->threadMessages().at(1).text(), QString("elsewhere"));
        event({{"type", "message_deleted"}, {"channel", "C1"}, {"ts", ts(7)}});
        QCOMPARE(tsList(m_state->threadMessages()), QStringList({ts(1)}));
    }

    void changesDeletionsAndReactions()
    {
        QSignalSpy changed(m_state.get(), &AppState::changed);
        auto edited = msg("C1", 3, "u3");
        edited.insert("text", "edited");
        edited.insert("edited_at", "2024-01-01T00:00:00Z");
        event({{"type", "message_changed"}, {"message", edited}});
        QCOMPARE(m_state->currentMessages().at(2).text(), QString("edited"));

        // Never loaded: not inserted.
        event({{"type", "message_changed"}, {"message", msg("C1", 99, "u3")}});
        QCOMPARE(m_state->currentMessages().size(), 4);

        const QJsonArray reactions{QJsonObject{
            {"name", "tada"}, {"count", 2}, {"users", QJsonArray{"u2", "u1"}}, {"reacted", true}}};
        event({{"type", "reaction_added"}, {"channel", "C1"}, {"ts", ts(3)}, {"reactions", reactions}});
        QCOMPARE(m_state->currentMessages().at(2).reactions().size(), 1);
        QVERIFY(m_state->currentMessages().at(2).reactions().first().reacted());
        QCOMPARE(m_state->currentMessages().at(2).text(), QString("edited"));
        // The list is the whole new set: empty (or missing) means none left.
        event({{"type", "reaction_removed"}, {"channel", "C1"}, {"ts", ts(3)}});
        QVERIFY(m_state->currentMessages().at(2).reactions().isEmpty());

        event({{"type", "message_deleted"}, {"channel", "C1"}, {"ts", ts(2)}});
        QCOMPARE(tsList(m_state->currentMessages()), QStringList({ts(1), ts(3), ts(4)}));
        QCOMPARE(changed.count(), 5);
    }

    void typingExpiresAndKeepsFirstOrder()
    {
        QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
        m_state->setClock([&now] { return now; });
        const auto typing = [&](const QString& user) {
            event({{"type", "user_typing"}, {"channel", "C1"}, {"user", user}});
        };
        typing("u3");
        now = now.addSecs(1);
        typing("u2");
        typing("u1"); // the member's own entry is never shown
        typing(User::botId());
        typing("u9");
        now = now.addSecs(1);
        typing("u3"); // extends bo's five seconds, keeps bo first
        QCOMPARE(m_state->typingIn("C1"), QStringList({"bo", "ann", "OSTREL", "unknown"}));
        now = now.addMSecs(4500); // ann's moment has passed, bo's has not
        QCOMPARE(m_state->typingIn("C1"), QStringList({"bo"}));
        now = now.addSecs(1);
        QCOMPARE(m_state->typingIn("C1"), QStringList());
        QCOMPARE(m_state->typingIn("D1"), QStringList());
    }

    void presenceHuddlesAndReadMarks()
    {
        event({{"type", "presence_change"}, {"user", "u3"}, {"presence", "active"}});
        QCOMPARE(m_state->presence().value("u3"), QString("active"));

        const QJsonObject huddle{{"id", "h9"}, {"participants", QJsonArray{QJsonObject{{"user", "u3"}}}}};
        event({{"type", "huddle"}, {"channel", "D1"}, {"huddle", huddle}});
        QVERIFY(m_state->huddleFor("D1") && m_state->huddleFor("D1")->hasUser(u"u3"));
        event({{"type", "huddle"}, {"channel", "D1"}, {"huddle", QJsonValue::Null}});
        QVERIFY(!m_state->huddleFor("D1"));
        QVERIFY(m_state->huddleFor("C1"));
        event({{"type", "huddle"}, {"channel", "C1"}});
        QVERIFY(!m_state->huddleFor("C1"));

        event(messageEvent(msg("D1", 8, "u2")));
        QCOMPARE(conv(*m_state, "D1")->unreadDisplay(), qint64(1));
        event({{"type", "conversation_marked"}, {"channel", "D1"}, {"ts", ts(8)}});
        QCOMPARE(conv(*m_state, "D1")->lastRead(), ts(8));
        QCOMPARE(conv(*m_state, "D1")->unreadDisplay(), qint64(0));
        QCOMPARE(conv(*m_state, "D1")->badgeCount(), qint64(0));
    }

    void malformedEventsChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("json");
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
        event({{"type", "user_typing"}, {"channel", "C1"}, {"user", "u2"}});
        const Snapshot before(*m_state);
        QSignalSpy changed(m_state.get(), &AppState::changed);
        m_state->realtime().handleFrame(QString::fromUtf8(json));
        QCOMPARE(changed.count(), 0);
        QVERIFY(Snapshot(*m_state) == before);
    }

    void framesThatAreNotObjectsAreDropped()
    {
        QSignalSpy changed(m_state.get(), &AppState::changed);
        for (const char* text : {"", "not json", "[1,2]", "null", "\"message\"", "{\"type\":\"message\""})
            m_state->realtime().handleFrame(QString::fromUtf8(text));
        QCOMPARE(changed.count(), 0);
        m_state->realtime().handleFrame(R"({"type":"presence_change","user":"u3","presence":"active"})");
        QCOMPARE(changed.count(), 1);
    }

    void deletingTheSelectedConversation()
    {
        m_stub->on("GET", "/kavro/conversations",
                   HttpStub::json(conversations({QJsonObject{{"id", "D1"}, {"kind", "im"}}})));
        event({{"type", "conversation_deleted"}, {"channel", "C1"}});
        QVERIFY(!m_state->messages().contains("C1"));
        QTRY_COMPARE(m_state->selectedId(), std::optional<QString>("D1"));

        m_stub->on("GET", "/kavro/conversations", HttpStub::json(conversations({})));
        QSignalSpy changed(m_state.get(), &AppState::changed);
        event({{"type", "conversation_deleted"}, {"channel", "D1"}});
        QTRY_VERIFY(!m_state->selectedId());
        QVERIFY(!m_state->currentConv());
        QVERIFY(m_state->conversations().isEmpty());
    }

    void deletingAnotherConversationKeepsTheSelection()
    {
        m_stub->on("GET", "/kavro/conversations",
                   HttpStub::json(conversations({QJsonObject{{"id", "C1"}, {"name", "general"}}})));
        event(messageEvent(msg("D1", 8, "u1")));
        event({{"type", "conversation_deleted"}, {"channel", "D1"}});
        QVERIFY(!m_state->messages().contains("D1"));
        QTRY_COMPARE(m_state->conversations().size(), 1);
        QCOMPARE(m_state->selectedId(), std::optional<QString>("C1"));
        QCOMPARE(m_state->currentMessages().size(), 4);
    }

    void memberChanges()
    {
        event({{"type", "user_changed"}, {"user", QJsonObject{{"id", "u2"}, {"real_name", "Ann Lee"}}}});
        QCOMPARE(m_state->users().find("u2")->displayName(), QString("ann"));
        QCOMPARE(m_state->users().find("u2")->realName(), QString("Ann Lee"));
        event({{"type", "user_changed"}, {"user", QJsonObject{{"id", "u2"}, {"display_name", "annie"}}}});
        QCOMPARE(m_state->users().find("u2")->displayName(), QString("annie"));
        QCOMPARE(m_state->users().find("u2")->realName(), QString("Ann Lee"));
        QCOMPARE(m_state->users().size(), 3);
        QCOMPARE(countRequests(*m_stub, "GET /kavro/users"), 0);
    }

    // Unknown ids reload the roster, one reload at a time; the bot never does.
    void unknownMembersReloadTheRosterOnce()
    {
        m_stub->on("GET", "/kavro/users", HttpStub::json(R"({"users":[{"id":"u1"},{"id":"u9"}]})"));
        event(messageEvent(msg("C1", 8, User::botId())));
        event({{"type", "user_changed"}, {"user", QJsonObject{{"id", "u9"}}}});
        event(messageEvent(msg("C1", 9, "u8")));
        event({{"type", "user_changed"}, {"user", QJsonObject{{"id", "u7"}}}});
        QTRY_VERIFY(m_state->users().contains("u9"));
        QCOMPARE(countRequests(*m_stub, "GET /kavro/users"), 1);

        // Still unknown after that reload: asked for again at the next appearance.
        event(messageEvent(msg("C1", 10, "u8")));
        QTRY_COMPARE(countRequests(*m_stub, "GET /kavro/users"), 2);
    }

    // A burst of list changes costs one reload plus one for everything that came in meanwhile.
    void conversationReloadsCoalesce()
    {
        QSignalSpy changed(m_state.get(), &AppState::changed);
        for (const char* type : {"membership_changed", "channel_created", "conversation_updated",
                                 "membership_changed", "channel_created"})
            event({{"type", type}});
        QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(countRequests(*m_stub, "GET /kavro/conversations"), 2);
        // A later change reloads again.
        event({{"type", "conversation_updated"}});
        QTRY_COMPARE(changed.count(), 3);
        QCOMPARE(countRequests(*m_stub, "GET /kavro/conversations"), 3);
    }
};

QTEST_GUILESS_MAIN(TstLiveEvents)
#include "tst_live_events.moc"
