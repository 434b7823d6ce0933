// Two members' stores against a real kavro-server: each sees the other's messages, replies, edits,
// reactions and deletions arrive over the socket, typing signals paced and relayed, presence
// following a third member in and out, and malformed frames dropped on a connection that stays.

#include "emoji_shortcodes.h"
#include "support/test_main.h"
#include "tst_live_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace ostrel;

using namespace e2e;

namespace {

const QString kGeneral = QStringLiteral("C01GENERAL");

std::optional<Reaction> reaction(const std::optional<Message>& m, const QString& name)
{
    if (!m)
        return std::nullopt;
    for (const auto& r : m->reactions()) {
        if (r.name() == name)
            return r;
    }
    return std::nullopt;
}

} // namespace

class TstLiveTwoMembers : public QObject
{
    Q_OBJECT

    TwoMembers m_live;

    static std::optional<Message> inGeneral(const Member& m, const QString& ts)
    {
        return findTs(m.state->messages().value(kGeneral), ts);
    }

    // How many "user_typing" frames from `user` the server sent the member after the first `from`.
    static int typingFramesFrom(const Member& m, const QString& user, qsizetype from)
    {
        int n = 0;
        for (const QString& frame : m.tap->receivedFrames.mid(from)) {
            const QJsonObject event = QJsonDocument::fromJson(frame.toUtf8()).object();
            n += event.value("type") == QLatin1String("user_typing") && event.value("user") == user ? 1 : 0;
        }
        return n;
    }

private slots:
    void initTestCase()
    {
        const QString failure = m_live.start(kGeneral);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void cleanupTestCase() { m_live.stop(); }

    void messagesRepliesEditsReactionsAndDeletions()
    {
        AppState& ada = *m_live.ada.state;
        AppState& ben = *m_live.ben.state;

        const QString text = ada.toWire("hello @ben, mail ada@vennick.example");
        QCOMPARE(text, QString("hello <@%1>, mail ada@vennick.example").arg(m_live.ben.id()));
        const auto sent = run(ada.send(text));
        QVERIFY(sent);
        const QString ts = sent->ts();
        // Nothing local: both stores get it from the server's event, in ts order, last.
        QTRY_VERIFY(inGeneral(m_live.ada, ts) && inGeneral(m_live.ben, ts));
        QCOMPARE(ben.currentMessages().last().text(), text);
        QCOMPARE(ada.currentMessages().last().ts(), ts);

        // A reply reaches the parent's count on both sides.
        QCOMPARE(outcome(ben.send("a reply", ts)), QStringLiteral("ok"));
        QTRY_COMPARE(inGeneral(m_live.ada, ts)->replyCount(), qint64(1));
        QCOMPARE(inGeneral(m_live.ada, ts)->replyUsers(), QStringList({m_live.ben.id()}));
        QTRY_COMPARE(inGeneral(m_live.ben, ts)->replyCount(), qint64(1));

        QCOMPARE(outcome(ada.editMessage(*inGeneral(m_live.ada, ts), "hello again")), QStringLiteral("ok"));
        QTRY_COMPARE(inGeneral(m_live.ben, ts)->text(), QString("hello again"));
        QVERIFY(inGeneral(m_live.ben, ts)->editedAt());
        QTRY_COMPARE(inGeneral(m_live.ada, ts)->text(), QString("hello again"));

        // Ben may not edit Ada's message: the refusal reaches the caller.
        const auto refused = test::failure<ApiError>(ben.editMessage(*inGeneral(m_live.ben, ts), "hijacked"));
        QVERIFY(refused);
        QCOMPARE(refused->code(), QString("cant_edit_message"));

        // "reacted" is each member's own.
        QCOMPARE(outcome(ben.toggleReaction(*inGeneral(m_live.ben, ts), "tada")), QStringLiteral("ok"));
        QTRY_VERIFY(reaction(inGeneral(m_live.ada, ts), "tada"));
        QVERIFY(!reaction(inGeneral(m_live.ada, ts), "tada")->reacted());
        QTRY_VERIFY(reaction(inGeneral(m_live.ben, ts), "tada") &&
                    reaction(inGeneral(m_live.ben, ts), "tada")->reacted());
        QCOMPARE(outcome(ada.toggleReaction(*inGeneral(m_live.ada, ts), "tada")), QStringLiteral("ok"));
        QTRY_COMPARE(reaction(inGeneral(m_live.ben, ts), "tada")->count(), qint64(2));
        QTRY_VERIFY(reaction(inGeneral(m_live.ada, ts), "tada")->reacted());
        QCOMPARE(outcome(ben.toggleReaction(*inGeneral(m_live.ben, ts), "tada")), QStringLiteral("ok"));
        QTRY_COMPARE(reaction(inGeneral(m_live.ada, ts), "tada")->count(), qint64(1));
        QTRY_VERIFY(!reaction(inGeneral(m_live.ben, ts), "tada")->reacted());

        QCOMPARE(outcome(ada.deleteMessage(*inGeneral(m_live.ada, ts))), QStringLiteral("ok"));
        QTRY_VERIFY(!inGeneral(m_live.ben, ts));
        QTRY_VERIFY(!inGeneral(m_live.ada, ts));
    }

    // The workspace's bookmarks name emoji the client can draw: none falls back to the link glyph.
    void bookmarkEmojiAreKnownShortcodes()
    {
        int seen = 0;
        for (const Conversation& c : m_live.ada.state->conversations()) {
            QCOMPARE(outcome(m_live.ada.state->loadBookmarks(c.id())), QStringLiteral("ok"));
            for (const Bookmark& b : m_live.ada.state->bookmarksFor(c.id())) {
                ++seen;
                QVERIFY2(!emojiGlyph(b.emoji(), QString()).isEmpty(),
                         qPrintable(b.title() + u' ' + b.emoji()));
            }
        }
        QVERIFY(seen >= 2);
    }

    void typingIsPacedAndRelayed()
    {
        AppState& ada = *m_live.ada.state;
        QDateTime now = QDateTime::currentDateTimeUtc();
        ada.setClock([&now] { return now; });
        m_live.ada.tap->sentFrames.clear();
        const qsizetype typingBefore = m_live.ben.tap->receivedFrames.size();

        QVERIFY(ada.notifyTyping());
        QTRY_COMPARE(m_live.ben.state->typingIn(kGeneral), QStringList({"Ada"}));
        now = now.addMSecs(2999);
        QVERIFY(!ada.notifyTyping("1700000000.000100"));
        now = now.addMSecs(1);
        QVERIFY(ada.notifyTyping("1700000000.000100")); // the thread panel's composer names its thread
        QTRY_COMPARE(m_live.ada.tap->sentFrames.size(), 2);
        QCOMPARE(live::parse(m_live.ada.tap->sentFrames.at(0).toUtf8()),
                 QJsonObject({{"type", "typing"}, {"channel", kGeneral}}));
        QCOMPARE(
            live::parse(m_live.ada.tap->sentFrames.at(1).toUtf8()),
            QJsonObject({{"type", "typing"}, {"channel", kGeneral}, {"thread_ts", "1700000000.000100"}}));
        ada.setClock({});
        // The typing frame goes over the socket and the message over HTTP, so nothing orders them at
        // the server: Ben must have been told of the thread typing before the message is sent.
        QTRY_COMPARE(typingFramesFrom(m_live.ben, m_live.ada.id(), typingBefore), 2);

        // A message from the typist ends the indicator at once.
        QCOMPARE(outcome(ada.send("done typing")), QStringLiteral("ok"));
        QTRY_VERIFY(findText(m_live.ben.state->currentMessages(), "done typing"));
        QCOMPARE(m_live.ben.state->typingIn(kGeneral), QStringList());
    }

    void presenceFollowsAThirdMember()
    {
        Member esme = signIn(*m_live.server, "esme@vennick.example", 3);
        QVERIFY(esme.state);
        const QString id = esme.id();
        QTRY_COMPARE(m_live.ada.state->presence().value(id), QString("active"));
        QTRY_COMPARE(m_live.ben.state->presence().value(id), QString("active"));
        esme = {};
        QTRY_COMPARE(m_live.ada.state->presence().value(id), QString("away"));
        QTRY_COMPARE(m_live.ben.state->presence().value(id), QString("away"));
    }

    void malformedFramesAreDroppedAndTheConnectionKept()
    {
        AppState& ada = *m_live.ada.state;
        QWebSocket* socket = ada.realtime().socket();
        const int connections = m_live.ada.tap->socketConnections;
        QSignalSpy reconnects(&ada, &AppState::reconnectScheduled);
        const auto before = ada.currentMessages();

        for (const QByteArray& frame :
             {serverFrame("not json"), serverFrame("[1,2,3]"), serverFrame("\"message\""),
              serverFrame(R"({"type":"message"})"),
              serverFrame(R"({"type":"message","message":{"channel":"C01GENERAL","reply_count":1}})"),
              serverFrame(R"({"type":"reaction_added","channel":"C01GENERAL","ts":7})"),
              serverFrame(QByteArray("\x00\xff\x10", 3), 2)})
            m_live.ada.tap->inject(frame);
        QCOMPARE(outcome(m_live.ben.state->send("after the noise")), QStringLiteral("ok"));
        QTRY_VERIFY(findText(ada.currentMessages(), "after the noise"));

        QCOMPARE(ada.currentMessages().size(), before.size() + 1);
        QCOMPARE(ada.realtime().socket(), socket);
        QVERIFY(ada.isSocketOpen());
        QCOMPARE(m_live.ada.tap->socketConnections, connections);
        QCOMPARE(reconnects.count(), 0);
    }
};

OSTREL_TEST_MAIN(TstLiveTwoMembers)
#include "tst_live_two_members.moc"
