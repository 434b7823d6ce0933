// Chaos on the live path: while another member posts 2,000 messages, the server is killed
// (SIGKILL) and started again 20 times and the member's socket is cut at random moments. Once it
// settles, every acknowledged post is in the server's history, and for every conversation the
// posts went to, the member's store holds the newest stretch of the server's history: same
// messages, same order, no duplicate, no gap.

#include "support/test_main.h"
#include "tst_live_fixture.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>

using namespace ostrel;
using namespace e2e;

namespace {

const QString kGeneral = QStringLiteral("C01GENERAL");
constexpr int kRounds = 20;
constexpr int kPostsPerRound = 100;
// One post in this many goes to the direct conversation instead of the channel.
constexpr int kDirectEvery = 10;

// Every message of the conversation on the server, oldest first.
QStringList serverHistory(KavroApi& api, const QString& id)
{
    QStringList all;
    QString before;
    for (;;) {
        const KavroApi::HistoryPage page = run(api.historyBefore(id, before, 200));
        all = tsOf(page.messages) + all;
        if (!page.hasMore || page.messages.isEmpty())
            return all;
        before = page.messages.first().ts();
    }
}

// Empty when `loaded` is the newest stretch of `history` with nothing repeated or left out;
// otherwise what is wrong with it.
QString stretchProblem(const QStringList& loaded, const QStringList& history)
{
    if (loaded.isEmpty())
        return QStringLiteral("nothing loaded");
    if (QSet<QString>(loaded.cbegin(), loaded.cend()).size() != loaded.size())
        return QStringLiteral("a message is loaded twice");
    const qsizetype from = history.size() - loaded.size();
    if (from < 0)
        return QStringLiteral("more loaded than the server holds");
    if (loaded == history.mid(from))
        return {};
    QStringList missing;
    const QSet<QString> have(loaded.cbegin(), loaded.cend());
    for (qsizetype i = std::max<qsizetype>(history.indexOf(loaded.first()), 0); i < history.size(); ++i) {
        if (!have.contains(history[i]))
            missing.append(history[i]);
    }
    return QStringLiteral("%1 loaded, %2 missing between the first loaded and the newest: %3")
        .arg(loaded.size())
        .arg(missing.size())
        .arg(missing.mid(0, 5).join(QLatin1Char(' ')));
}

} // namespace

class TstChaos : public QObject
{
    Q_OBJECT

private slots:
    void noMessageIsLostOrRepeated()
    {
        QElapsedTimer clock;
        clock.start();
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
        const QString direct = run(signer.openDM({ada.id()})).id();
        QVERIFY(!direct.isEmpty());

        QRandomGenerator rng(19);
        QHash<QString, QStringList> acknowledged;
        QStringList lastOf;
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
                const QString to = i % kDirectEvery == kDirectEvery - 1 ? direct : kGeneral;
                const QString text = QStringLiteral("chaos %1.%2").arg(round).arg(i);
                acknowledged[to].append(run(ben.postMessage(to, text)).ts());
            }
            server.kill();
            ++kills;
            QVERIFY2(server.start({}), server.log().constData());
            ada.tap->setUpstream(server.port);
        }

        KavroApi reader(server.base().toString());
        reader.setToken(benToken);
        int posted = 0;
        int present = 0;
        QHash<QString, QStringList> history;
        for (const QString& id : {kGeneral, direct}) {
            history[id] = serverHistory(reader, id);
            const QSet<QString> onServer(history[id].cbegin(), history[id].cend());
            posted += int(acknowledged[id].size());
            for (const QString& ts : std::as_const(acknowledged[id]))
                present += onServer.contains(ts) ? 1 : 0;
        }

        // Settled: connected, caught up, and the channel it stayed in through all of it holds the
        // server's newest messages.
        QTRY_VERIFY_WITH_TIMEOUT(ada.state->isSocketOpen(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(stretchProblem(tsOf(ada.state->currentMessages()), history[kGeneral]),
                                  QString(), 30000);
        qInfo("chaos: posted %d, present %d, lost %d, kills survived %d, %lld ms", posted, present,
              posted - present, kills, clock.elapsed());
        QCOMPARE(present, posted);

        // The direct conversation took posts only while it was not open; opened now, it holds the
        // same newest stretch.
        QCOMPARE(outcome(ada.state->select(direct)), QStringLiteral("ok"));
        QCOMPARE(stretchProblem(tsOf(ada.state->currentMessages()), history[direct]), QString());
    }
};

OSTREL_TEST_MAIN(TstChaos)
#include "tst_chaos.moc"
