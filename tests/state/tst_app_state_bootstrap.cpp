// The store's start-up load against an in-process server: its order, what it stores, and how it fails.

#include "api_error.h"
#include "json_read.h"
#include "support/test_main.h"
#include "tst_app_state_fixture.h"
#include "tst_live_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace ostrel;

using namespace fixture;

class TestAppStateBootstrap : public QObject
{
    Q_OBJECT

private slots:

    void loadsEverythingInOrder()
    {
        HttpStub stub;
        QVERIFY(stub.listen());
        serveWorkspace(stub);
        auto state = makeStore(stub);
        // Attached before the load starts, so that no change signal is missed.
        QSignalSpy spy(state.get(), &AppState::changed);

        auto run = start(state->bootstrap());
        QTRY_VERIFY(run->done);
        QVERIFY(!run->error);

        // Each step is awaited before the next; the first conversation is loaded last.
        const QStringList expected{
            "GET /kavro/users",
            "GET /kavro/presence",
            "GET /kavro/conversations",
            "GET /kavro/settings/prefs",
            "GET /kavro/sidebar-sort",
            "GET /kavro/status",
            "GET /kavro/stars",
            "GET /kavro/emoji/frequent",
            "GET /kavro/searches",
            "GET /kavro/announcement",
            "GET /kavro/apps",
            "GET /kavro/conversations/C1/history",
            "GET /kavro/conversations/C1/files",
            "GET /kavro/conversations/C1/huddle",
            "GET /kavro/conversations/C1/canvas",
            "GET /kavro/conversations/C1/bookmarks",
        };
        const auto lines = requestLines(stub);
        // Only the first 16 lines have a fixed order. The two status requests at indexes 16 and 17
        // may come either way round, so they are compared as a set.
        QCOMPARE(lines.mid(0, expected.size()), expected);
        // The two authors' statuses go out together (u1's own came with the status load), then the plan.
        QCOMPARE(QSet<QString>(lines.begin() + expected.size(), lines.end() - 1),
                 (QSet<QString>{"GET /kavro/users/u2/status", "GET /kavro/users/u3/status"}));
        QCOMPARE(lines.last(), QString("POST /kavro/conversations/C1/open"));
        // 16 + 3 = 19 requests in all. The set above would fold a repeated status request into
        // one; this count exposes it.
        QCOMPARE(lines.size(), expected.size() + 3);

        QCOMPARE(state->users().size(), 3);
        QCOMPARE(state->presence().value("u2"), QString("active"));
        QCOMPARE(state->conversations().size(), 2);
        QCOMPARE(state->conversations().first().id(), QString("C1"));
        QVERIFY(state->prefs().isCompact());
        QCOMPARE(state->sidebarSort(), SidebarSort::unread);
        QCOMPARE(state->myStatus().emoji(), QString("tea"));
        // The member's own status is also filed under "u1". That is why no author request goes out
        // for u1, although u1 wrote message 2.
        QCOMPARE(state->statuses().value("u1").text(), QString("brb"));
        QCOMPARE(state->starred(), QSet<QString>{"D1"});
        // Compared as a list because the server's order counts here, unlike the starred ids.
        QCOMPARE(state->frequentEmoji(), (QStringList{"tada", "+1"}));
        QCOMPARE(state->savedSearches().size(), 1);
        QVERIFY(state->announcement());
        QCOMPARE(state->announcement()->text(), QString("hello"));
        QCOMPARE(state->apps().size(), 1);

        QCOMPARE(state->selectedId(), std::optional<QString>("C1"));
        QCOMPARE(tsList(state->currentMessages()), (QStringList{ts(1), ts(2), ts(3), ts(4)}));
        // The file's message_ts is 100.000004, which is ts(4), so it is found under the fourth
        // message.
        QCOMPARE(state->filesFor("C1", ts(4)).size(), 1);
        QVERIFY(state->huddleFor("C1"));
        QVERIFY(state->hasCanvas("C1"));
        QCOMPARE(state->bookmarksFor("C1").size(), 1);
        QCOMPARE(state->statuses().value("u2").emoji(), QString("palm"));
        QCOMPARE(state->statuses().value("u3").text(), QString("away"));
        QVERIFY(state->openPlan());
        // The divider comes from the plan's divider_ts, 100.000003. Message 2 is also later than
        // the served last_read of ts(1), but it is the member's own.
        QCOMPARE(state->firstUnreadTs(), std::optional<QString>(ts(3)));
        // The plan says marked_read with last_read 100.000004, so the position moves from ts(1) to
        // ts(4) and the served counts of 3 and 1 drop to 0. The divider stays at ts(3) even though
        // everything now counts as read.
        QCOMPARE(state->currentConv()->lastRead(), ts(4));
        QCOMPARE(state->currentConv()->unreadDisplay(), 0);
        QCOMPARE(state->currentConv()->badgeCount(), 0);
        QVERIFY(state->isRunning());
        QVERIFY(spy.size() > 0);
    }

    // Steps 1 to 3 and the first conversation's history fail loudly; nothing after the failing
    // request is asked for and nothing stays running.
    void failsLoudlyAndShutsDown_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("refused"); // ApiError; otherwise the connection is dropped
        QTest::newRow("roster refused") << QByteArray("/kavro/users") << true;
        QTest::newRow("presence unreachable") << QByteArray("/kavro/presence") << false;
        QTest::newRow("conversations refused") << QByteArray("/kavro/conversations") << true;
        // This is the twelfth request, so the failure arrives after all the side loads have
        // succeeded and must still end the whole load.
        QTest::newRow("first history refused") << QByteArray("/kavro/conversations/C1/history") << true;
        QTest::newRow("first history unreachable") << QByteArray("/kavro/conversations/C1/history") << false;
    }

    void failsLoudlyAndShutsDown()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, refused);
        HttpStub stub;
        QVERIFY(stub.listen());
        serveWorkspace(stub);
        // Replaces the answer serveWorkspace registered for this path, so it has to come after
        // that call. The other paths keep answering normally.
        stub.on("GET", path,
                refused ? HttpStub::json(404, R"({"error":"not_found"})")
                        : ostrel::test::StubResponse::drop());
        auto state = makeStore(stub);

        auto run = start(state->bootstrap());
        QTRY_VERIFY(run->done);
        QVERIFY(run->error);
        try {
            // The run keeps the exception as a pointer; rethrowing it lets the handlers tell the
            // two error types apart. Each handler then checks that its type fits the row: a 404
            // must arrive as ApiError, a dropped connection as TransportError.
            std::rethrow_exception(run->error);
        } catch (const ApiError& e) {
            QVERIFY(refused);
            QCOMPARE(e.statusCode(), 404);
            QCOMPARE(e.code(), QString("not_found"));
        } catch (const TransportError&) {
            QVERIFY(!refused);
        }
        QCOMPARE(requestLines(stub).last(), "GET " + QString::fromLatin1(path));
        QVERIFY(!state->isRunning());
    }

    // Every load of step 4 failing (refused, unreachable or malformed) leaves its initial value.
    void sideLoadsFailQuietly()
    {
        HttpStub stub;
        QVERIFY(stub.listen());
        serveWorkspace(stub);
        // The eight answers fail in different ways. This one is valid JSON with a number where the
        // density should be a string.
        stub.on("GET", "/kavro/settings/prefs", HttpStub::json(R"({"prefs":{"density":3}})"));
        // The error body is plain text, so the failure must be handled without a JSON error code
        // to read.
        stub.on("GET", "/kavro/sidebar-sort", HttpStub::json(500, "oops", "text/plain"));
        stub.on("GET", "/kavro/status", ostrel::test::StubResponse::drop());
        stub.on("GET", "/kavro/stars", HttpStub::json(R"({"conversation_ids":"D1"})"));
        stub.on("GET", "/kavro/emoji/frequent", HttpStub::json(403, R"({"error":"nope"})"));
        // The list is well formed but its single entry lacks an id, and no saved search may come
        // of it.
        stub.on("GET", "/kavro/searches", HttpStub::json(R"({"searches":[{"name":"no id"}]})"));
        stub.on("GET", "/kavro/announcement", HttpStub::json(R"({"announcement":{"text":"no id"}})"));
        // Status 200 with an empty body: success by its code, yet there is no JSON to parse.
        stub.on("GET", "/kavro/apps", HttpStub::raw(200, ""));
        auto state = makeStore(stub);

        auto run = start(state->bootstrap());
        QTRY_VERIFY(run->done);
        QVERIFY(!run->error);

        QCOMPARE(state->prefs(), DisplayPrefs());
        // The stub's usual answer is "unread", so finding recent here shows that the initial value
        // was kept.
        QCOMPARE(state->sidebarSort(), SidebarSort::recent);
        QCOMPARE(state->myStatus(), UserStatus());
        // With the status load dropped, u1 is looked up like the other authors of the history, and
        // the stub has no answer for that path. The default also comes back when the map holds no
        // entry at all.
        QCOMPARE(state->statuses().value("u1"), UserStatus()); // fetched as an author, not found
        QVERIFY(state->starred().isEmpty());
        QVERIFY(state->frequentEmoji().isEmpty());
        QVERIFY(state->savedSearches().isEmpty());
        QVERIFY(!state->announcement());
        QVERIFY(state->apps().isEmpty());
        QCOMPARE(state->selectedId(), std::optional<QString>("C1"));
        QVERIFY(state->isRunning());
    }

    void emptyWorkspaceSelectsNothing()
    {
        HttpStub stub;
        QVERIFY(stub.listen());
        serveWorkspace(stub);
        stub.on("GET", "/kavro/conversations", HttpStub::json(conversations({})));
        auto state = makeStore(stub);

        auto run = start(state->bootstrap());
        QTRY_VERIFY(run->done);
        QVERIFY(!run->error);
        QVERIFY(!state->selectedId());
        QVERIFY(!state->currentConv());
        QVERIFY(state->currentMessages().isEmpty());
        // Joining the lines searches every path at once, so a history request for any conversation
        // would be noticed, not just one for C1.
        QVERIFY(!requestLines(stub).join(' ').contains("/history"));
        QVERIFY(state->isRunning());
    }

    // The periodic timer judges expiry by the store's clock, set here a year ahead of the system's: an
    // entry goes once that clock passes it, the other stays, and the tick notifies once for it.
    void typingTimerReadsTheStoreClock()
    {
        HttpStub stub;
        QVERIFY(stub.listen());
        serveWorkspace(stub);
        auto state = makeStore(stub);
        QDateTime now = QDateTime::currentDateTimeUtc().addYears(1);
        state->setClock([&now] { return now; });
        auto run = start(state->bootstrap());
        QTRY_VERIFY(run->done);
        QVERIFY(!run->error);

        live::event(*state, {{"type", "user_typing"}, {"channel", "C1"}, {"user", "u2"}});
        now = now.addSecs(4);
        live::event(*state, {{"type", "user_typing"}, {"channel", "C1"}, {"user", "u3"}});
        QCOMPARE(state->typingIn("C1"), QStringList({"ann", "bo"}));

        QSignalSpy changed(state.get(), &AppState::changed);
        now = now.addSecs(2); // past ann's five seconds, within bo's
        QTRY_COMPARE(state->typing().value("C1").size(), 1);
        QCOMPARE(state->typing().value("C1").first().userId, QString("u3"));
        QCOMPARE(changed.size(), 1);
        QVERIFY(changed.first().first().value<ChangeSet>().has(StoreChange::typing));
    }

    void runsOnce()
    {
        HttpStub stub;
        QVERIFY(stub.listen());
        serveWorkspace(stub);
        auto state = makeStore(stub);
        auto first = start(state->bootstrap());
        // Called before the event loop has run again, so the first load is still waiting for its
        // replies.
        auto second = start(state->bootstrap());
        QTRY_VERIFY(first->done);
        // Checked without waiting: the second call must be finished by the time the first one is.
        QVERIFY(second->done);
        // The count matches whole lines, so the author requests under /kavro/users/ do not add to
        // it; a second load would make it 2.
        QCOMPARE(countRequests(stub, "GET /kavro/users"), 1);
    }
};

OSTREL_TEST_MAIN(TestAppStateBootstrap)
#include "tst_app_state_bootstrap.moc"
