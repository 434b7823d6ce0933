// The socket's reopening against a real kavro-server that is killed and started again: one
// reopening pending per failure, delays within their growing bounds, the catch-up reload in order,
// no message missing afterwards, and the backoff reset by the first frame.

#include "reconnect_delay.h"
#include "support/test_main.h"
#include "tst_live_fixture.h"

#include <QElapsedTimer>

using namespace ostrel;

using namespace e2e;

namespace {

const QString kGeneral = QStringLiteral("C01GENERAL");

struct Scheduled
{
    qint64 delayMs;
    int attempt;
};

QList<Scheduled> scheduled(const QSignalSpy& spy)
{
    QList<Scheduled> out;
    for (const auto& args : spy)
        out.append({args.at(0).toLongLong(), args.at(1).toInt()});
    return out;
}

// The catch-up reload: roster, presence and conversations, then the selected conversation again.
bool resyncedInOrder(const QStringList& requests)
{
    const qsizetype from = requests.lastIndexOf("GET /kavro/users");
    return from >= 0 && requests.mid(from, 4) == QStringList({"GET /kavro/users", "GET /kavro/presence",
                                                              "GET /kavro/conversations",
                                                              "GET /kavro/conversations/C01GENERAL/history"});
}

} // namespace

class TstLiveReconnect : public QObject
{
    Q_OBJECT

private slots:

    void serverKilledAndStartedAgain()
    {
        QTemporaryDir dir;
        ServerProcess server(dir.path());
        QVERIFY2(server.start(), server.log().constData());
        Member ada = signIn(server, "ada@vennick.example", 11);
        Member ben = signIn(server, "ben@vennick.example", 12);
        QVERIFY(ada.state && ben.state);
        for (auto* m : {&ada, &ben}) {
            QCOMPARE(outcome(m->state->select(kGeneral)), QStringLiteral("ok"));
            QTRY_VERIFY(m->state->isSocketOpen());
        }
        // An open thread, which the catch-up closes.
        const auto parent = ada.state->currentMessages().first();
        QCOMPARE(outcome(ada.state->openThread(parent.ts())), QStringLiteral("ok"));
        QVERIFY(ada.state->threadTs());
        QSignalSpy adaReopenings(ada.state.get(), &AppState::reconnectScheduled);

        // The server dies. The tap closes every connection made to it meanwhile: each reopening
        // fails, and each failure schedules exactly one more.
        QWebSocket* socket = ada.state->realtime().socket();
        QSignalSpy errors(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
        QSignalSpy ends(socket, &QWebSocket::disconnected);
        server.kill();
        QTRY_COMPARE(adaReopenings.count(), 1);
        // Qt reported the one failure twice, as an error and as the end of the connection.
        QTRY_COMPARE(errors.count() + ends.count(), 2);
        QVERIFY(!ada.state->isSocketOpen());
        QVERIFY(ada.state->realtime().isReopeningPending());
        QVERIFY(!ada.state->notifyTyping()); // nothing goes out while reconnecting
        const int connectionsBefore = ada.tap->socketConnections;
        QTRY_VERIFY_WITH_TIMEOUT(adaReopenings.count() == 2, 10000);
        QCOMPARE(ada.tap->socketConnections, connectionsBefore + 1);

        // Now nobody even accepts the connection: refused, still one reopening per failure.
        ada.tap->stopListening();
        QTRY_VERIFY_WITH_TIMEOUT(adaReopenings.count() == 3, 15000);
        QCOMPARE(ada.state->reconnectAttempt(), 3);
        QVERIFY(ada.tap->listen());

        const auto delays = scheduled(adaReopenings);
        for (qsizetype i = 0; i < delays.size(); ++i) {
            QCOMPARE(delays.at(i).attempt, int(i));
            QVERIFY2(delays.at(i).delayMs >= 250 && delays.at(i).delayMs <= reconnectCeilingMs(int(i)),
                     qPrintable(QString::number(delays.at(i).delayMs)));
        }

        // Back on a new port, same data. Messages posted before the stores are back arrive only
        // through the catch-up reload. Ben posts them from a client of his own straight to the
        // server: his store's client may still be failing catch-up reloads against the dead port,
        // and Qt fails every request queued for a host along with a request to it that failed.
        QVERIFY2(server.start({}), server.log().constData());
        ada.tap->setUpstream(server.port);
        ben.tap->setUpstream(server.port);
        KavroApi benElsewhere(QStringLiteral("http://127.0.0.1:%1").arg(server.port));
        benElsewhere.setToken(ben.state->api()->token());
        QStringList missed;
        for (int i = 0; i < 3; ++i) {
            missed.append(
                run(benElsewhere.postMessage(kGeneral, QStringLiteral("while away %1").arg(i))).ts());
        }

        QTRY_VERIFY_WITH_TIMEOUT(ada.state->isSocketOpen(), 40000);
        QTRY_VERIFY_WITH_TIMEOUT(findTs(ada.state->currentMessages(), missed.last()), 10000);
        QTRY_VERIFY(resyncedInOrder(ada.tap->restRequests));
        QVERIFY(!ada.state->threadTs());
        QVERIFY(ada.state->threadMessages().isEmpty());

        // Nothing missing, in the server's order.
        const auto history = run(ada.state->api()->history(kGeneral));
        QCOMPARE(tsOf(ada.state->currentMessages()).mid(0, history.size()), tsOf(history));
        QCOMPARE(tsOf(ada.state->currentMessages()).size(), history.size());

        // Ben comes back too; the first frame after the reopening resets Ada's backoff.
        QTRY_VERIFY_WITH_TIMEOUT(ben.state->isSocketOpen(), 40000);
        QTRY_VERIFY_WITH_TIMEOUT(findTs(ben.state->currentMessages(), missed.last()), 10000);
        QCOMPARE(outcome(ben.state->send("welcome back")), QStringLiteral("ok"));
        QTRY_VERIFY(findText(ada.state->currentMessages(), "welcome back"));
        QCOMPARE(ada.state->reconnectAttempt(), 0);
        QCOMPARE(adaReopenings.count(), 3);
        QCOMPARE(tsOf(ada.state->currentMessages()), tsOf(ben.state->currentMessages()));
    }

    // A link that stays open but carries nothing: the socket's unanswered ping gives it away within
    // 50 s, the store reopens and catches up, the message sent meanwhile fails as a transport
    // failure instead of waiting for ever, and sent again it reaches the server once.
    void aLinkThatGoesSilentIsNoticed()
    {
        TwoMembers two;
        QVERIFY2(two.start(kGeneral).isEmpty(), "set-up failed");
        Member& ada = two.ada;
        Member& ben = two.ben;
        QSignalSpy reopened(&ada.state->realtime(), &RealtimeConnection::reopened);
        QElapsedTimer sinceSilence;
        sinceSilence.start();
        ada.tap->goSilent();

        const QString typed = QStringLiteral("typed while the link was dead");
        const auto sending = test::start(ada.state->send(typed));
        QStringList missed;
        for (int i = 0; i < 3; ++i)
            missed.append(run(ben.state->send(QStringLiteral("missed %1").arg(i)))->ts());

        QTRY_VERIFY_WITH_TIMEOUT(sending->done, 40000);
        QVERIFY(sending->error);
        QCOMPARE(test::failureName(sending->error), QStringLiteral("TransportError"));
        QTRY_VERIFY_WITH_TIMEOUT(!reopened.isEmpty(), 50000);
        QVERIFY2(sinceSilence.elapsed() <= 50000, qPrintable(QString::number(sinceSilence.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(findTs(ada.state->currentMessages(), missed.last()), 10000);

        // The composer gives the text back; sent again, it goes out on a new connection.
        QCOMPARE(outcome(ada.state->send(typed)), QStringLiteral("ok"));
        QTRY_VERIFY(findText(ben.state->currentMessages(), typed));
        const auto history = run(ben.state->api()->history(kGeneral));
        QCOMPARE(std::count_if(history.begin(), history.end(),
                               [&](const Message& m) { return m.text() == typed; }),
                 1);
        two.stop();
    }
};

OSTREL_TEST_MAIN(TstLiveReconnect)
#include "tst_live_reconnect.moc"
