// The realtime socket: every event reaches the members it concerns (the actor included) and
// nobody else; reactions carry "reacted" for the receiver; typing is relayed to the others.

#include "kavro_test_client.h"
#include "support/test_main.h"

#include <QTcpSocket>

using namespace kavro::test;

namespace {

// Frames name their conversation in one of two places: typing, deletion and reaction events carry
// "channel" at the top level, while message events carry it inside "message". Both are tried. A
// missing key reads as an empty string, so it matches no real channel id.
bool concerns(const QJsonObject& frame, const QString& channel)
{
    return frame.value("channel").toString() == channel ||
           frame.value("message").toObject().value("channel").toString() == channel;
}

} // namespace

class TstServerEvents : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Workspace> w;
    // Declared after the workspace, so that even without cleanup() the sockets are destroyed
    // before the server they are connected to.
    std::unique_ptr<Socket> sa, sb, sc;

    // `rest` brings its own leading slash, as in "/read" or "/messages/<ts>/edit". The
    // two-argument arg() fills both places in one pass, so a percent sign inside the first value
    // is not expanded by the second.
    QString path(const QString& conversation, const QString& rest)
    {
        return QStringLiteral("/kavro/conversations/%1%2").arg(conversation, rest);
    }

    // A message everyone is told about; once it arrives on a socket, everything sent before it has too.
    void barrier()
    {
        // The text is the same for each barrier, so the ts is what identifies this one. The
        // barrier is itself a stored message in the general channel, and tests that count messages
        // there have to include it.
        const QString ts = w->say(*w->a, w->general, "barrier").value("ts").toString();
        for (Socket* s : {sa.get(), sb.get(), sc.get()}) {
            QVERIFY(!s->next("message", [&](const QJsonObject& f) {
                          return f.value("message").toObject().value("ts").toString() == ts;
                      }).isEmpty());
        }
    }

    // Counts what has arrived so far and waits for nothing. A result of zero therefore means "was
    // not sent" only when barrier() has run first.
    static int countFor(const Socket& s, const QString& channel)
    {
        int n = 0;
        for (const QJsonObject& f : s.frames)
            n += concerns(f, channel) ? 1 : 0;
        return n;
    }

private slots:
    // Qt Test runs this before each test, which therefore starts with a new workspace and three
    // connected members. If a check here fails, the test itself is skipped, so the tests may use
    // the pointers without checking them.
    void init()
    {
        w = std::make_unique<Workspace>();
        QVERIFY(w->ready());
        sa = std::make_unique<Socket>();
        sb = std::make_unique<Socket>();
        sc = std::make_unique<Socket>();
        QVERIFY(sa->open(w->server.socketUrl(w->a->token)));
        QVERIFY(sb->open(w->server.socketUrl(w->b->token)));
        QVERIFY(sc->open(w->server.socketUrl(w->c->token)));
    }

    void cleanup()
    {
        sa.reset();
        sb.reset();
        sc.reset();
        w.reset();
    }

    // The secret channel and the direct message both hold ada and ben but not cat. One post is
    // made in each direction, so both members are seen once as author and once as receiver, with
    // cat's socket as the control.
    void messagesReachMembersAndTheAuthorOnly()
    {
        const QString inSecret = w->say(*w->a, w->secret, "for ben").value("ts").toString();
        const QString inDm = w->say(*w->b, w->dm, "for ada").value("ts").toString();
        // Builds a predicate for one ts. The inner lambda copies the string because it outlives
        // the call that created it, and with it the reference parameter.
        const auto is = [](const QString& ts) {
            return [ts](const QJsonObject& f) {
                return f.value("message").toObject().value("ts").toString() == ts;
            };
        };
        const QJsonObject echo = sa->next("message", is(inSecret));
        QCOMPARE(echo.value("message").toObject().value("user").toString(), w->ada);
        QCOMPARE(echo.value("message").toObject().value("text").toString(), QStringLiteral("for ben"));
        QVERIFY(shapeProblem(echo.value("message").toObject(), kMessageShape).isEmpty());
        QVERIFY(!sb->next("message", is(inSecret)).isEmpty());
        QVERIFY(!sa->next("message", is(inDm)).isEmpty());
        QVERIFY(!sb->next("message", is(inDm)).isEmpty());
        // Cat's socket must have received something sent later than both posts before the zero
        // counts below mean anything; otherwise a wrongly delivered frame might just be late.
        barrier();
        QCOMPARE(countFor(*sc, w->secret), 0);
        QCOMPARE(countFor(*sc, w->dm), 0);
    }

    void repliesEditsAndDeletesEchoToEveryMember()
    {
        const QString parent = w->say(*w->a, w->general, "parent").value("ts").toString();
        // The fourth argument makes this a reply in the parent's thread, which the frames must
        // show as thread_ts equal to the parent's ts.
        const QString reply = w->say(*w->b, w->general, "reply", parent).value("ts").toString();
        for (Socket* s : {sa.get(), sb.get(), sc.get()}) {
            const QJsonObject m =
                s->next("message",
                        [&](const QJsonObject& f) {
                            return f.value("message").toObject().value("ts").toString() == reply;
                        })
                    .value("message")
                    .toObject();
            QCOMPARE(m.value("thread_ts").toString(), parent);
        }

        QCOMPARE(w->a->post(path(w->general, "/messages/" + parent + "/edit"), {{"text", "parent, edited"}})
                     .status,
                 200);
        for (Socket* s : {sa.get(), sb.get(), sc.get()}) {
            const QJsonObject m = s->next("message_changed").value("message").toObject();
            QCOMPARE(m.value("ts").toString(), parent);
            QCOMPARE(m.value("text").toString(), QStringLiteral("parent, edited"));
            QVERIFY(m.value("edited_at").isString());
        }

        QCOMPARE(w->b->post(path(w->general, "/messages/" + reply + "/delete")).status, 200);
        for (Socket* s : {sa.get(), sb.get(), sc.get()}) {
            const QJsonObject d = s->next("message_deleted");
            QCOMPARE(d.value("channel").toString(), w->general);
            // The deletion names only the channel and ts, not a whole message, so both are read
            // from the top level of the frame.
            QCOMPARE(d.value("ts").toString(), reply);
            // The parent's reply summary follows.
            QCOMPARE(s->next("message_changed").value("message").toObject().value("reply_count").toInt(), 0);
        }
    }

    // The same reaction list differs by receiver: ben added the reaction and gets "reacted" true,
    // ada did not and gets false. One shared payload for the whole channel would fail one of the
    // two checks.
    void reactionEventsCarryTheReceiversFlag()
    {
        const QString ts = w->say(*w->a, w->general, "react to me").value("ts").toString();
        const QString add = path(w->general, "/messages/" + ts + "/reactions");
        QCOMPARE(w->b->post(add, {{"name", "tada"}}).status, 200);
        const QJsonObject toAda = sa->next("reaction_added");
        const QJsonObject toBen = sb->next("reaction_added");
        QCOMPARE(toAda.value("channel").toString(), w->general);
        QCOMPARE(toAda.value("ts").toString(), ts);
        // Compared as a QJsonValue rather than through toBool(), which would turn a missing key
        // into false and let a frame without the flag pass.
        QCOMPARE(toAda.value("reactions").toArray()[0].toObject().value("reacted"), QJsonValue(false));
        QCOMPARE(toBen.value("reactions").toArray()[0].toObject().value("reacted"), QJsonValue(true));
        QVERIFY(shapeProblem(toBen.value("reactions").toArray()[0].toObject(), kReactionShape).isEmpty());

        QCOMPARE(w->b->post(add + "/remove", {{"name", "tada"}}).status, 200);
        // Ben's was the only reaction, so removing it leaves an empty list and not an entry with a
        // count of zero. Cat, who never reacted, is told as well.
        QCOMPARE(sa->next("reaction_removed").value("reactions").toArray(), QJsonArray());
        QCOMPARE(sc->next("reaction_removed").value("reactions").toArray(), QJsonArray());
    }

    // A post whose answer never arrived (the connection closed first) is sent again with the same
    // client id: the workspace keeps one message, answers with it, and tells every member once.
    void retriedPostIsOneMessage()
    {
        const QString clientId = QStringLiteral("c0ffee-4711");
        const auto withClientId = [&](const QJsonObject& f) {
            return f.value("message").toObject().value("client_msg_id").toString() == clientId;
        };
        // Serialised once to bytes, because the Content-Length below has to be the byte count of
        // exactly what is sent.
        const QByteArray body = QJsonDocument(QJsonObject{{"text", "once"}, {"client_msg_id", clientId}})
                                    .toJson(QJsonDocument::Compact);
        // A bare socket replaces the usual client here, as the test needs to drop the connection
        // with the answer still unread. Data written while it is connecting is queued by
        // QTcpSocket and goes out once the event loop runs.
        QTcpSocket lost;
        lost.connectToHost(QHostAddress::LocalHost, w->server.server.port());
        lost.write("POST " + path(w->general, "/messages").toUtf8() +
                   " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + w->a->token.toUtf8() +
                   "\r\nContent-Type: application/json\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\n\r\n" + body);
        // Ben's event proves that the server has accepted and announced the message. Dropping the
        // connection earlier could lose the request itself, and the post below would then be a
        // first attempt and not a retry.
        const QJsonObject first = sb->next("message", withClientId).value("message").toObject();
        QVERIFY(!first.isEmpty());
        lost.abort(); // the answer is never read

        // The retry deliberately carries another text. An answer of "once" with the first ts shows
        // that the stored message came back, neither replaced nor edited by the second request.
        const Answer again =
            w->a->post(path(w->general, "/messages"), {{"text", "once, again"}, {"client_msg_id", clientId}});
        QCOMPARE(again.status, 200);
        QCOMPARE(again.object("message").value("ts"), first.value("ts"));
        QCOMPARE(again.object("message").value("text").toString(), QStringLiteral("once"));
        barrier();
        // The count runs over the frames received up to the barrier, so a second announcement
        // caused by the retry would show up as 2.
        for (Socket* s : {sa.get(), sb.get(), sc.get()}) {
            int seen = 0;
            for (const QJsonObject& f : s->all("message"))
                seen += withClientId(f) ? 1 : 0;
            QCOMPARE(seen, 1);
        }
        QCOMPARE(w->a->get(path(w->general, "/history?limit=50")).list("messages").size(),
                 2); // and the barrier

        // The same client id from another member, or in another conversation, is another message.
        const QJsonObject byBen =
            w->b->post(path(w->general, "/messages"), {{"text", "mine"}, {"client_msg_id", clientId}})
                .object("message");
        const QJsonObject inDm =
            w->a->post(path(w->dm, "/messages"), {{"text", "there"}, {"client_msg_id", clientId}})
                .object("message");
        // Each post comes back with its own text and not "once", so a client id is matched
        // together with its sender and its conversation, never alone.
        QCOMPARE(byBen.value("text").toString(), QStringLiteral("mine"));
        QCOMPARE(inDm.value("text").toString(), QStringLiteral("there"));
        QVERIFY(byBen.value("ts") != first.value("ts"));
    }

    void typingIsRelayedToTheOthers()
    {
        sa->ws.sendTextMessage(QStringLiteral("{\"type\":\"typing\",\"channel\":\"%1\"}").arg(w->general));
        const QJsonObject toBen = sb->next("user_typing");
        QCOMPARE(toBen.value("channel").toString(), w->general);
        QCOMPARE(toBen.value("user").toString(), w->ada);
        // For typing outside a thread the key is left out altogether; it is not sent empty.
        QVERIFY(!toBen.contains("thread_ts"));
        QCOMPARE(sc->next("user_typing").value("user").toString(), w->ada);

        // Ben types in the secret channel, which cat is not in. This frame is the reason ada's
        // final count is 2 while cat's stays at 1.
        sb->ws.sendTextMessage(
            QStringLiteral("{\"type\":\"typing\",\"channel\":\"%1\",\"thread_ts\":\"1700000000.000100\"}")
                .arg(w->secret));
        QCOMPARE(sa->next("user_typing").value("thread_ts").toString(), QStringLiteral("1700000000.000100"));

        // Nonsense and typing into a conversation the member is not in: dropped, connection kept.
        for (const QString& junk :
             {QStringLiteral("not json"), QStringLiteral("[1,2]"), QStringLiteral("{\"type\":\"typing\"}"),
              QStringLiteral("{\"type\":\"typing\",\"channel\":\"%1\"}").arg(w->secret),
              QStringLiteral("{\"type\":\"typing\",\"channel\":{\"x\":1}}"),
              QStringLiteral("{\"type\":\"shout\",\"channel\":\"%1\"}").arg(w->general)})
            sc->ws.sendTextMessage(junk);
        sc->ws.sendBinaryMessage("\x00\x01");
        // A valid frame sent last on the same socket. Frames on one connection are handled in
        // order, so its relay to ada shows that the server got past the junk and still listens to
        // cat.
        sc->ws.sendTextMessage(QStringLiteral("{\"type\":\"typing\",\"channel\":\"%1\"}").arg(w->general));
        QCOMPARE(sa->next("user_typing").value("user").toString(), w->cat);
        QCOMPARE(sc->ws.state(), QAbstractSocket::ConnectedState);
        barrier();
        // Ada is in the secret channel, so a relay of cat's frame for it would make this 3.
        QCOMPARE(sa->all("user_typing").size(), 2); // ben's and cat's valid ones
        QCOMPARE(sc->all("user_typing").size(), 1); // ada's; never its own
    }

    void typingIsRelayedOncePerFewSeconds()
    {
        // A burst from one member: one relay per conversation and thread, not one per frame.
        const QString inGeneral = QStringLiteral("{\"type\":\"typing\",\"channel\":\"%1\"}").arg(w->general);
        const QString inThread =
            QStringLiteral("{\"type\":\"typing\",\"channel\":\"%1\",\"thread_ts\":\"1700000000.000100\"}")
                .arg(w->general);
        // One hundred frames in all, fifty for the channel and fifty for the thread, interleaved.
        // A limiter that remembered only the last place typed in would see a change with each
        // frame and relay them all.
        for (int i = 0; i < 50; ++i) {
            sa->ws.sendTextMessage(inGeneral);
            sa->ws.sendTextMessage(inThread);
        }
        // Another member's typing is their own; the last frame, in the direct message, comes
        // after the whole burst on the same socket.
        sc->ws.sendTextMessage(inGeneral);
        sa->ws.sendTextMessage(QStringLiteral("{\"type\":\"typing\",\"channel\":\"%1\"}").arg(w->dm));
        const auto seen = [&](const QString& user, const QString& channel) {
            const QList<QJsonObject> frames = sb->all("user_typing");
            return std::any_of(frames.begin(), frames.end(), [&](const QJsonObject& f) {
                return f.value("user") == user && f.value("channel") == channel;
            });
        };
        // Both are awaited because two sockets have no order between them: ada's direct message
        // frame marks the end of her burst, but says nothing about cat's frame.
        QTRY_VERIFY_WITH_TIMEOUT(seen(w->ada, w->dm) && seen(w->cat, w->general), 10000);
        int general = 0;
        int thread = 0;
        for (const QJsonObject& f : sb->all("user_typing")) {
            // Leaves out the two marker frames, cat's in general and ada's in the direct message,
            // so that only what came of the burst is counted.
            if (f.value("user") != w->ada || f.value("channel") != w->general)
                continue;
            ++(f.contains("thread_ts") ? thread : general);
        }
        // One each: the hundred frames shrink to two relays. If the thread were not part of the
        // limit's key, one of these counters would be 0.
        QCOMPARE(general, 1);
        QCOMPARE(thread, 1);
    }

    // Ada is connected twice here, as with two devices. Both of her sockets must learn the new
    // read position, including the one that did not ask, while other members are not told.
    void readStateGoesToTheMembersOwnSockets()
    {
        Socket second;
        QVERIFY(second.open(w->server.socketUrl(w->a->token)));
        const QString ts = w->say(*w->b, w->general, "unread").value("ts").toString();
        QCOMPARE(w->a->post(path(w->general, "/read"), {{"ts", ts}}).status, 200);
        for (Socket* s : {sa.get(), &second}) {
            const QJsonObject marked = s->next("conversation_marked");
            QCOMPARE(marked.value("channel").toString(), w->general);
            QCOMPARE(marked.value("ts").toString(), ts);
        }
        barrier();
        QCOMPARE(sb->all("conversation_marked").size(), 0);
    }

    void membershipAndNewChannels()
    {
        const QString pub = w->a->post("/kavro/conversations", {{"name", "news"}})
                                .object("conversation")
                                .value("id")
                                .toString();
        for (Socket* s : {sa.get(), sb.get(), sc.get()})
            QCOMPARE(s->next("channel_created").value("channel").toString(), pub);
        const QString priv = w->b->post("/kavro/conversations", {{"name", "quiet"}, {"is_private", true}})
                                 .object("conversation")
                                 .value("id")
                                 .toString();
        // Ben's next channel_created after "news" is the private channel, of which he is the
        // creator and only member.
        QCOMPARE(sb->next("channel_created").value("channel").toString(), priv);

        QCOMPARE(w->c->post(path(pub, "/join")).status, 200);
        // Cat joined, and ada, who created the channel, is a member too; both are told. Ben saw
        // the channel being created but is not in it, hence the zero for him at the end.
        QCOMPARE(sa->next("membership_changed").value("channel").toString(), pub);
        QCOMPARE(sc->next("membership_changed").value("channel").toString(), pub);

        const QString group = w->c->post("/kavro/dm", {{"users", QJsonArray{w->ada, w->ben}}})
                                  .object("conversation")
                                  .value("id")
                                  .toString();
        // Had the private channel been announced to ada, its frame would come before this one and
        // the id would not match. The total of 2 below is "news" and this group.
        QCOMPARE(sa->next("channel_created").value("channel").toString(), group);
        barrier();
        QCOMPARE(sa->all("channel_created").size(), 2);
        QCOMPARE(sb->all("membership_changed").size(), 0);
    }

    void huddleEventsReachMembers()
    {
        QCOMPARE(w->b->post(path(w->secret, "/huddle/start")).status, 200);
        const QJsonObject h = sa->next("huddle");
        QCOMPARE(h.value("channel").toString(), w->secret);
        QCOMPARE(h.value("huddle").toObject().value("participants").toArray().size(), 1);
        QCOMPARE(w->b->post(path(w->secret, "/huddle/leave")).status, 200);
        // The last participant leaving ends the huddle, announced as an explicit null. Comparing
        // with a Null value also catches a missing key, which would read as Undefined and differ.
        QCOMPARE(sa->next("huddle").value("huddle"), QJsonValue(QJsonValue::Null));
        barrier();
        QCOMPARE(sc->all("huddle").size(), 0);
    }

    void presenceFollowsConnections()
    {
        Socket late;
        const QString dee = w->server.addMember("dee@vennick.example", "Dee");
        QVERIFY(late.open(w->server.socketUrl(w->server.signIn(dee))));
        // Filtered by user because presence frames about other members can be waiting on ada's
        // socket as well.
        const QJsonObject online =
            sa->next("presence_change", [&](const QJsonObject& f) { return f.value("user") == dee; });
        QCOMPARE(online.value("presence").toString(), QStringLiteral("active"));
        // This is the only socket dee has, so closing it takes the member offline.
        late.ws.close();
        const QJsonObject offline =
            sa->next("presence_change", [&](const QJsonObject& f) { return f.value("user") == dee; });
        QCOMPARE(offline.value("presence").toString(), QStringLiteral("away"));
    }
};

OSTREL_TEST_MAIN(TstServerEvents)
#include "tst_server_events.moc"
