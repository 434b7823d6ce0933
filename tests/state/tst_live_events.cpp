// Live events through the store, against an in-process server for the reloads they start: read
// marks and conversation reloads, typing as the store shows it, dropped frames, deleted
// conversations and roster look-ups. What each event does to the data is the fold's (tests/core).

#include "support/task_outcome.h"
#include "support/test_main.h"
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

QJsonObject msg(const QString& channel, int n, const QString& user)
{
    QJsonObject m = message(n, user);
    m.insert("channel", channel);
    return m;
}

QJsonObject messageEvent(const QJsonObject& m)
{
    return {{"type", "message"}, {"channel", m.value("channel")}, {"message", m}};
}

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
        QCOMPARE(ostrel::test::outcome(std::move(task)), QStringLiteral("ok"));
    }

private slots:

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
        QSignalSpy changed(m_state.get(), &AppState::changed);

        event(messageEvent(msg("C1", 5, "u2")));
        event(messageEvent(msg("C1", 7, "u3")));
        event(messageEvent(msg("C1", 6, "u2")));
        QCOMPARE(changed.count(), 3);
        QCOMPARE(tsList(m_state->currentMessages()),
                 QStringList({ts(1), ts(2), ts(3), ts(4), ts(5), ts(6), ts(7)}));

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

    // The fold's estimate is shown at once (what it is for replies and broadcasts is the fold's
    // table), then the reload it asked for replaces it; nothing marks the conversation read.
    void messageInAnotherConversation()
    {
        // The reload's answer differs from the estimate, to show it replaces it.
        m_stub->on("GET", "/kavro/conversations",
                   HttpStub::json(conversations(
                       {QJsonObject{{"id", "C1"}}, QJsonObject{{"id", "D1"}, {"unread_count_display", 5}}})));
        QSignalSpy changed(m_state.get(), &AppState::changed);
        event(messageEvent(msg("D1", 8, "u2")));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(conv(*m_state, "D1")->latestTs(), ts(8));
        QCOMPARE(conv(*m_state, "D1")->unreadDisplay(), qint64(1));
        QCOMPARE(m_state->messages().value("D1").size(), 1);
        QTRY_COMPARE(conv(*m_state, "D1")->unreadDisplay(), qint64(5));
        QCOMPARE(countRequests(*m_stub, "POST /kavro/conversations/D1/read"), 0);
    }

    // Each message is announced once, after it is in the store: repeats, edits and replies already
    // counted are not.
    void arrivalsAreAnnouncedOnce()
    {
        m_stub->on("POST", "/kavro/conversations/C1/read", HttpStub::json("{}"));
        QStringList announced;
        connect(m_state.get(), &AppState::messageArrived, this, [&](const Message& m) {
            const auto loaded = m_state->messages().value(m.channel());
            const bool inStore = m.threadTs().isEmpty()
                                     ? std::any_of(loaded.begin(), loaded.end(),
                                                   [&](const Message& x) { return x.ts() == m.ts(); })
                                     : true;
            announced.append(m.channel() + "/" + m.ts() + (inStore ? "" : " (not yet stored)"));
        });
        event(messageEvent(msg("C1", 5, "u2")));
        event(messageEvent(msg("C1", 5, "u2")));
        event({{"type", "message_changed"}, {"channel", "C1"}, {"message", msg("C1", 5, "u2")}});
        QJsonObject reply = msg("D1", 9, "u2");
        reply.insert("thread_ts", ts(8));
        event(messageEvent(reply));
        event(messageEvent(reply));
        event(messageEvent(msg("D1", 10, "u1")));
        QCOMPARE(announced, QStringList({"C1/" + ts(5), "D1/" + ts(9), "D1/" + ts(10)}));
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

    void framesThatAreNotObjectsAreDropped()
    {
        QSignalSpy changed(m_state.get(), &AppState::changed);
        // Malformed objects too: the fold drops them and nobody is told.
        for (const char* text :
             {"", "not json", "[1,2]", "null", "\"message\"", "{\"type\":\"message\"",
              R"({"type":"message","channel":"C1"})", R"({"type":"huddle","channel":"C1","huddle":"gone"})"})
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

OSTREL_TEST_MAIN(TstLiveEvents)
#include "tst_live_events.moc"
