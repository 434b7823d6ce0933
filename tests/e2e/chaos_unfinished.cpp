// Unfinished: not built or run yet. A first run against the real binaries stalled (the store kept
// retrying read marks against the tap after the restarts) and was not diagnosed; see issue 19.
// Chaos on the live path: while another member posts 2,000 messages, the server is killed
// (SIGKILL) and started again 20 times and the member's socket is cut at random moments. Once it
// settles, every acknowledged post is in the server's history, and the member's store holds the
// server's history of the conversation: same messages, same order, no duplicate, no gap.

#include "support/test_main.h"
#include "tst_live_fixture.h"

#include <QRandomGenerator>
#include <QSet>

using namespace ostrel;
using namespace e2e;

namespace {

const QString kGeneral = QStringLiteral("C01GENERAL");
constexpr int kRounds = 20;
constexpr int kPostsPerRound = 100;

// Every message of the conversation on the server, oldest first.
QStringList serverHistory(KavroApi& api)
{
    QStringList newestFirst;
    QString before;
    for (;;) {
        const KavroApi::HistoryPage page = run(api.historyBefore(kGeneral, before, 200));
        for (const Message& m : page.messages)
            newestFirst.append(m.ts());
        if (!page.hasMore || page.messages.isEmpty())
            break;
        before = page.messages.last().ts();
    }
    std::reverse(newestFirst.begin(), newestFirst.end());
    return newestFirst;
}

} // namespace

class TstChaos : public QObject
{
    Q_OBJECT

private slots:
    void noAcknowledgedMessageIsLost()
    {
        QTemporaryDir dir;
        ServerProcess server(dir.path());
        QVERIFY2(server.start(), server.log().constData());
        Member ada = signIn(server, "ada@vennick.example", 21);
        QVERIFY(ada.state);
        QCOMPARE(outcome(ada.state->select(kGeneral)), QStringLiteral("ok"));
        QTRY_VERIFY(ada.state->isSocketOpen());

        KavroApi signer(server.base().toString());
        QCOMPARE(outcome(signer.ssoExchange(server.printCode("ben@vennick.example"))), QStringLiteral("ok"));
        const QString benToken = signer.token();

        QRandomGenerator rng(19);
        QStringList acknowledged;
        int kills = 0;
        for (int round = 0; round < kRounds; ++round) {
            // Each round starts with the member connected, so the reconnection backoff starts over.
            QTRY_VERIFY_WITH_TIMEOUT(ada.state->isSocketOpen(), 30000);
            KavroApi ben(server.base().toString());
            ben.setToken(benToken);
            const int cutAt = int(rng.bounded(kPostsPerRound));
            for (int i = 0; i < kPostsPerRound; ++i) {
                if (i == cutAt)
                    ada.tap->cutSockets();
                const QString text = QStringLiteral("chaos %1.%2").arg(round).arg(i);
                acknowledged.append(run(ben.postMessage(kGeneral, text)).ts());
            }
            server.kill();
            ++kills;
            QVERIFY2(server.start({}), server.log().constData());
            ada.tap->setUpstream(server.port);
        }

        // Settled: connected, and the last post has reached the store.
        QTRY_VERIFY_WITH_TIMEOUT(ada.state->isSocketOpen(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(findTs(ada.state->currentMessages(), acknowledged.last()), 30000);

        KavroApi reader(server.base().toString());
        reader.setToken(benToken);
        const QStringList history = serverHistory(reader);
        const QSet<QString> onServer(history.begin(), history.end());
        int present = 0;
        for (const QString& ts : std::as_const(acknowledged))
            present += onServer.contains(ts) ? 1 : 0;
        qInfo("chaos: posted %lld, present %d, lost %lld, kills survived %d", qlonglong(acknowledged.size()),
              present, qlonglong(acknowledged.size() - present), kills);
        QCOMPARE(present, int(acknowledged.size()));

        // The store holds the newest stretch of the server's history, exactly.
        const QStringList loaded = tsOf(ada.state->currentMessages());
        QCOMPARE(QSet<QString>(loaded.begin(), loaded.end()).size(), loaded.size());
        QVERIFY(!loaded.isEmpty() && loaded.size() <= history.size());
        QCOMPARE(loaded, history.mid(history.size() - loaded.size()));
    }
};

OSTREL_TEST_MAIN(TstChaos)
#include "tst_chaos.moc"
