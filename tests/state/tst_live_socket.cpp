// The socket's place in start-up and the catch-up reload, against an in-process server: bootstrap
// opens the socket after the side loads with the token in its URL, a failed bootstrap leaves no
// socket behind, and resync reloads in order and selects again.

#include "support/test_main.h"
#include "tst_app_state_fixture.h"
#include "tst_live_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace ostrel;

using namespace fixture;

// Drives AppState coroutines to their end against an in-process HttpStub, then compares what the
// store holds with the requests the stub recorded. Each test declares its stub before its store,
// so the store is destroyed first. Bootstrap passes a failed load on to its caller, while resync
// swallows one and carries on, and the tests pin both. The resync tests run it twice: once to fill
// the store, then again after the stub's answers have changed.
class TstLiveSocket : public QObject
{
    Q_OBJECT

    template <typename T> std::exception_ptr finish(QCoro::Task<T>&& task)
    {
        // A coroutine that never finishes would leave a null error, which reads as success, so it
        // aborts the run instead. QVERIFY cannot do this here: it expands to a bare return, and
        // this function returns a value.
        const auto run = ostrel::test::settle(std::move(task));
        if (!run->done)
            qFatal("task did not finish");
        return run->error;
    }

private slots:

    void bootstrapOpensTheSocketAfterTheSideLoads()
    {
        HttpStub stub;
        QVERIFY(stub.listen());
        serveWorkspace(stub);
        auto state = makeStore(stub);
        QVERIFY(!finish(state->bootstrap()));
        // Reads the log afresh on every call, because QTRY_VERIFY below polls it while requests
        // are still coming in.
        const auto paths = [&] {
            QStringList out;
            for (const auto& r : stub.requests())
                out.append(QString::fromLatin1(r.path()));
            return out;
        };
        QTRY_VERIFY(paths().contains(kSocketPath));
        QVERIFY(paths().indexOf(kSocketPath) > paths().indexOf("/kavro/apps"));
        QCOMPARE(paths().count(kSocketPath), 1);
        const auto upgrade = stub.requests().at(paths().indexOf(kSocketPath));
        QCOMPARE(upgrade.target, QByteArray("/kavro/ws?token=t0k"));
        QCOMPARE(upgrade.header("upgrade").toLower(), QByteArray("websocket"));
        QVERIFY(!upgrade.hasHeader("authorization"));
        QVERIFY(state->realtime().socket());
        // Still connecting: no typing signal can go out yet.
        QVERIFY(!state->isSocketOpen());
        QVERIFY(!state->notifyTyping());
    }

    void failedBootstrapLeavesNoSocket()
    {
        HttpStub stub;
        QVERIFY(stub.listen());
        serveWorkspace(stub);
        // The history of C1 is loaded as part of bootstrap, so this one failed answer is enough to
        // fail the whole run.
        stub.on("GET", "/kavro/conversations/C1/history", HttpStub::json(500, R"({"error":"boom"})"));
        auto state = makeStore(stub);
        QVERIFY(finish(state->bootstrap()));
        QVERIFY(!state->realtime().socket());
        QVERIFY(!state->realtime().isReopeningPending());
        QVERIFY(!state->isRunning());
    }

    void resyncReloadsInOrderAndSelectsAgain()
    {
        HttpStub stub;
        QVERIFY(stub.listen());
        serveWorkspace(stub);
        auto state = makeStore(stub);
        QVERIFY(!finish(state->resync()));
        QVERIFY(!finish(state->select("C1")));
        QVERIFY(live::openThread(stub, *state, ts(1), {message(1, "u2")}));
        // The new answers differ from the loaded state on purpose: u4 is new, presence names only
        // u4, and the history gains ts(2) and ts(5). Whatever shows up afterwards can be traced to
        // one of the two loads.
        stub.on("GET", "/kavro/conversations/C1/history",
                HttpStub::json(history({message(1, "u2"), message(2, "u1"), message(5, "u3")})));
        stub.on("GET", "/kavro/users", HttpStub::json(R"({"users":[{"id":"u1"},{"id":"u4"}]})"));
        stub.on("GET", "/kavro/presence", HttpStub::json(R"({"presence":{"u4":"active"}})"));
        // Drops the requests of the first load and of opening the thread, so that index 0 below is
        // the second resync's first request.
        stub.clearRequests();
        QSignalSpy changed(state.get(), &AppState::changed);

        QVERIFY(!finish(state->resync()));
        const auto lines = requestLines(stub);
        QCOMPARE(lines.mid(0, 4),
                 QStringList({"GET /kavro/users", "GET /kavro/presence", "GET /kavro/conversations",
                              "GET /kavro/conversations/C1/history"}));
        QVERIFY(state->users().contains("u4"));
        QCOMPARE(state->presence().value("u4"), QString("active"));
        QCOMPARE(state->presence().value("u2"), QString("active")); // merged, not replaced
        QCOMPARE(tsList(state->currentMessages()), QStringList({ts(1), ts(2), ts(5)}));
        QVERIFY(!state->threadTs());
        QVERIFY(state->threadMessages().isEmpty());
        QVERIFY(!changed.isEmpty());
    }

    void resyncSelection_data()
    {
        QTest::addColumn<QString>("selected"); // "" for nothing selected
        QTest::addColumn<QByteArray>("conversations");
        QTest::addColumn<QString>("expected");
        const QJsonObject c1{{"id", "C1"}}, d1{{"id", "D1"}};
        QTest::newRow("still listed") << "D1" << conversations({c1, d1}) << "D1";
        QTest::newRow("gone: the first") << "D1" << conversations({c1}) << "C1";
        // With no first conversation to fall back on, the old selection stays, although the list
        // no longer has it.
        QTest::newRow("gone, none left") << "D1" << conversations({}) << "D1";
        QTest::newRow("nothing selected") << "" << conversations({c1, d1}) << "";
    }
    void resyncSelection()
    {
        QFETCH(QString, selected);
        // This local hides the fixture function conversations() for the rest of the test.
        QFETCH(QByteArray, conversations);
        QFETCH(QString, expected);
        HttpStub stub;
        QVERIFY(stub.listen());
        serveWorkspace(stub);
        auto state = makeStore(stub);
        QVERIFY(!finish(state->resync()));
        if (!selected.isEmpty())
            QVERIFY(!finish(state->select(selected)));
        stub.on("GET", "/kavro/conversations", HttpStub::json(conversations));
        QVERIFY(!finish(state->resync()));
        // A null QString equals an empty one, so the "" row matches when nothing is selected.
        QCOMPARE(state->selectedId().value_or(QString()), expected);
    }

    // Every step fails quietly and the next one still runs; the loaded messages stay.
    void resyncFailuresAreQuiet()
    {
        HttpStub stub;
        QVERIFY(stub.listen());
        serveWorkspace(stub);
        auto state = makeStore(stub);
        QVERIFY(!finish(state->resync()));
        QVERIFY(!finish(state->select("C1")));
        const auto before = state->currentMessages();
        for (const char* path :
             {"/kavro/users", "/kavro/presence", "/kavro/conversations", "/kavro/conversations/C1/history"})
            stub.on("GET", path, HttpStub::json(503, R"({"error":"down"})"));
        stub.clearRequests();
        QVERIFY(!finish(state->resync()));
        // The whole log is compared, not just its start: four refusals in a row lead to exactly
        // four requests, with no retry and no step skipped.
        QCOMPARE(requestLines(stub),
                 QStringList({"GET /kavro/users", "GET /kavro/presence", "GET /kavro/conversations",
                              "GET /kavro/conversations/C1/history"}));
        QCOMPARE(state->currentMessages(), before);
        QCOMPARE(state->users().size(), 3);
    }
};

OSTREL_TEST_MAIN(TstLiveSocket)
#include "tst_live_socket.moc"
