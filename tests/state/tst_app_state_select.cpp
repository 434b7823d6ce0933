// Selecting a conversation against an in-process server: the open plan, the local divider, the
// history merge, the conversation reload ordering, read state, tabs and statuses.

#include "api_error.h"
#include "support/test_main.h"
#include "tst_app_state_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace ostrel;

using namespace fixture;
using ostrel::test::StubResponse;

namespace {

// A conversation list with C1 read up to `lastRead`.
QByteArray c1ReadUpTo(const QString& lastRead)
{
    // The list holds C1 alone, so conversations().first() is C1 once a reload has applied this
    // answer. The unread count of 3 and the badge of 1 do not depend on lastRead, so they stay the
    // same even when the marker is late.
    return conversations({QJsonObject{{"id", "C1"},
                                      {"name", "general"},
                                      {"last_read", lastRead},
                                      {"unread_count_display", 3},
                                      {"badge_count", 1}}});
}

// Messages "user@n" in that order.
QJsonArray messages(const QStringList& entries)
{
    QJsonArray out;
    for (const auto& entry : entries) {
        // "u1@3" splits into "u1" and "3" and becomes message(3, "u1"). An entry needs the '@',
        // because at(1) asserts on a list with one part. A number that does not parse would become
        // 0.
        const auto parts = entry.split('@');
        out.append(message(parts.at(1).toInt(), parts.at(0)));
    }
    return out;
}

// Builds messages from u2, who is not the signed-in member (the divider rows below use u1 for the
// member's own messages), so the author plays no part in tests that care about timestamps alone.
QJsonArray messagesAt(const QList<int>& numbers)
{
    QJsonArray out;
    for (int n : numbers)
        out.append(message(n, "u2"));
    return out;
}

} // namespace

class TestAppStateSelect : public QObject
{
    Q_OBJECT

    HttpStub* m_stub = nullptr;
    std::unique_ptr<AppState> m_state;

    // Loads the conversation list and runs select(id) to its end.
    void loadAndSelect(const QString& id)
    {
        // The list has to be loaded before select(), because the tests then read currentConv() and
        // the conversation's read state from it.
        auto refresh = start(m_state->refreshConversations());
        QTRY_VERIFY(refresh->done);
        QVERIFY(!refresh->error);
        selectAndWait(id);
    }

    void selectAndWait(const QString& id)
    {
        // Selecting the conversation that is already selected is allowed and asks for its history
        // again; historyMerge() and the tab test depend on that to get a second load.
        auto run = start(m_state->select(id));
        QTRY_VERIFY(run->done);
        QVERIFY(!run->error);
    }

private slots:

    // Qt Test calls this before every test function and every data row, so no request count,
    // answer or selection leaks from one row into the next. serveWorkspace() installs the default
    // answers, and a later on() for the same method and path takes their place.
    void init()
    {
        m_stub = new HttpStub;
        QVERIFY(m_stub->listen());
        serveWorkspace(*m_stub);
        m_state = makeStore(*m_stub);
    }

    void cleanup()
    {
        // The store goes first, since it was built on the stub and may still refer to it. Qt Test
        // runs this after a failed test as well.
        m_state.reset();
        delete m_stub;
    }

    // C1 starts with its marker at ts(1) and 3 unread. The rows cover an accepted plan, an
    // accepted but empty one, and two answers that give no plan and so fall back to the local
    // divider.
    void appliesTheOpenPlan_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("open");
        QTest::addColumn<bool>("hasPlan");
        QTest::addColumn<QString>("divider"); // "" for none
        QTest::addColumn<QString>("lastRead");
        QTest::addColumn<int>("unread");

        // With marked_read true the plan's last_read is taken over, so the marker moves from ts(1)
        // to ts(4) and the unread count drops to 0. ts(3) is the same string as "100.000003".
        QTest::newRow("plan marks read")
            << 200 << QByteArray(R"({"open":{"divider_ts":"100.000003","marked_read":true,
                                                "last_read":"100.000004"}})")
            << true << ts(3) << ts(4) << 0;
        // With marked_read false the plan's last_read is ignored: the marker stays at ts(1) with 3
        // unread, although the plan names 100.000004. The divider still comes from the plan.
        QTest::newRow("plan keeps unread") << 200 << QByteArray(R"({"open":{"divider_ts":"100.000002",
                                                  "marked_read":false,"last_read":"100.000004"}})")
                                           << true << ts(2) << ts(1) << 3;
        // An empty object counts as a plan. It says there is no divider, and the local rule, which
        // would give ts(3) here, must not step in.
        QTest::newRow("empty plan: no divider")
            << 200 << QByteArray(R"({"open":{}})") << true << "" << ts(1) << 3;
        // Without a plan the local rule applies: ts(2) is the member's own, so ts(3).
        QTest::newRow("plan refused")
            << 500 << QByteArray(R"({"error":"boom"})") << false << ts(3) << ts(1) << 3;
        // A wrongly typed field rejects the plan as a whole, even with status 200, so the result
        // equals that of the refused request.
        QTest::newRow("plan malformed")
            << 200 << QByteArray(R"({"open":{"marked_read":"yes"}})") << false << ts(3) << ts(1) << 3;
    }

    void appliesTheOpenPlan()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, open);
        QFETCH(bool, hasPlan);
        QFETCH(QString, divider);
        QFETCH(QString, lastRead);
        QFETCH(int, unread);
        m_stub->on("POST", "/kavro/conversations/C1/open", HttpStub::json(status, open));

        loadAndSelect("C1");

        QCOMPARE(bool(m_state->openPlan()), hasPlan);
        // An absent divider is turned into "" so that it can be compared with the data column.
        QCOMPARE(m_state->firstUnreadTs().value_or(QString()), divider);
        QCOMPARE(m_state->currentConv()->lastRead(), lastRead);
        QCOMPARE(m_state->currentConv()->unreadDisplay(), unread);
        // The marker as it was when the conversation was selected must survive the plan: in the
        // first row lastRead() is already ts(4) while this is still ts(1).
        QCOMPARE(m_state->lastReadAtSelect(), ts(1));
    }

    // The divider without an open plan.
    void localDivider_data()
    {
        QTest::addColumn<QString>("lastRead");
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<QString>("divider"); // "" for none

        // Without a marker there is nothing to count from, so no divider is shown even though both
        // messages come from someone else.
        QTest::newRow("no read marker") << "" << QStringList{"u2@1", "u2@2"} << "";
        QTest::newRow("own newer messages never") << ts(1) << QStringList{"u2@1", "u1@2", "u1@3"} << "";
        // The marker is at 2, so 1 and 2 are read. Message 3 is newer but the member's own (u1)
        // and is skipped, which leaves u3's message 4 as the divider; 5 comes too late to matter.
        QTest::newRow("first other after marker")
            << ts(2) << QStringList{"u2@1", "u2@2", "u1@3", "u3@4", "u2@5"} << ts(4);
        QTest::newRow("read to the end") << ts(2) << QStringList{"u2@1", "u2@2"} << "";
    }

    void localDivider()
    {
        QFETCH(QString, lastRead);
        QFETCH(QStringList, history);
        QFETCH(QString, divider);
        m_stub->on("GET", "/kavro/conversations", HttpStub::json(c1ReadUpTo(lastRead)));
        m_stub->on("GET", "/kavro/conversations/C1/history",
                   HttpStub::json(fixture::history(messages(history))));
        // Refusing the open request leaves the store without a plan, which is the condition for
        // the local rule to run.
        m_stub->on("POST", "/kavro/conversations/C1/open", HttpStub::json(503, "{}"));

        loadAndSelect("C1");

        QVERIFY(!m_state->openPlan());
        QCOMPARE(m_state->firstUnreadTs().value_or(QString()), divider);
    }

    // D1 has no messages, so there is nothing to mark read or divide. The store must find this out
    // from the history answer and then skip the open request.
    void emptyConversationAsksForNoPlan()
    {
        loadAndSelect("D1");

        QCOMPARE(countRequests(*m_stub, "GET /kavro/conversations/D1/history"), 1);
        QCOMPARE(countRequests(*m_stub, "POST /kavro/conversations/D1/open"), 0);
        QVERIFY(!m_state->openPlan());
        QVERIFY(!m_state->firstUnreadTs());
        QVERIFY(!m_state->hasCanvas("D1")); // the canvas endpoint answered 404
        QVERIFY(!m_state->huddleFor("D1"));
    }

    void selectingShowsAtOnceAndClearsThePlan()
    {
        loadAndSelect("C1");
        QVERIFY(m_state->openPlan());

        // The spy is attached after C1 has loaded, so it counts the signals of the second
        // selection alone.
        QSignalSpy spy(m_state.get(), &AppState::changed);
        // start() runs select() up to its first wait. No event loop turn happens before the checks
        // below, so they see what the member sees before the server has answered.
        auto run = start(m_state->select("D1"));
        // Before any answer: switched, the previous plan gone.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(m_state->selectedId(), std::optional<QString>("D1"));
        QVERIFY(!m_state->openPlan());
        // Lets the load finish, so that cleanup() does not destroy the store in the middle of it.
        QTRY_VERIFY(run->done);
    }

    void latePlanIsDropped()
    {
        auto refresh = start(m_state->refreshConversations());
        QTRY_VERIFY(refresh->done);
        std::shared_ptr<Run<Nothing>> second;
        // The member moves on to D1 while C1's plan is being answered.
        m_stub->on("POST", "/kavro/conversations/C1/open", [&](const StubRequest&) {
            // This runs inside the stub's handler, before C1's answer is returned. The selection
            // is therefore already D1 when C1's plan reaches the store.
            second = start(m_state->select("D1"));
            return HttpStub::json(
                R"({"open":{"divider_ts":"100.000003","marked_read":true,"last_read":"100.000004"}})");
        });

        auto first = start(m_state->select("C1"));
        // second stays null until the handler has run, so it is tested before it is dereferenced.
        QTRY_VERIFY(first->done && second && second->done);

        QCOMPARE(m_state->selectedId(), std::optional<QString>("D1"));
        QVERIFY(!m_state->openPlan());
        // Applying the plan would have moved this marker to ts(4). Dropping it means that neither
        // the divider nor the read state of C1 changes.
        QCOMPARE(m_state->conversations().first().lastRead(), ts(1)); // C1 not marked read
        QCOMPARE(tsList(m_state->messages().value("C1")).size(), 4);  // its history still stored
    }

    // A history answer replaces the list. Only messages that arrived by event while it was on its
    // way, and are newer than its newest, stay beside it; what an earlier load brought and the
    // server no longer has (deleted while the member was away) goes.
    void historyMerge_data()
    {
        QTest::addColumn<QList<int>>("loaded");
        QTest::addColumn<QList<int>>("answer");
        QTest::addColumn<QList<int>>("arriving");
        QTest::addColumn<QList<int>>("expected");

        QTest::newRow("first load") << QList<int>{} << QList<int>{1, 2} << QList<int>{} << QList<int>{1, 2};
        QTest::newRow("earlier newer gone")
            << QList<int>{1, 2, 3, 4} << QList<int>{1, 2} << QList<int>{} << QList<int>{1, 2};
        QTest::newRow("no duplicates")
            << QList<int>{1, 2, 3} << QList<int>{2, 3} << QList<int>{} << QList<int>{2, 3};
        QTest::newRow("older gone") << QList<int>{1, 2, 3} << QList<int>{2, 4} << QList<int>{}
                                    << QList<int>{2, 4};
        QTest::newRow("empty answer empties")
            << QList<int>{1, 2} << QList<int>{} << QList<int>{} << QList<int>{};
        QTest::newRow("arrived meanwhile kept")
            << QList<int>{1, 2, 3} << QList<int>{1, 2} << QList<int>{5} << QList<int>{1, 2, 5};
        QTest::newRow("arrived meanwhile, empty answer")
            << QList<int>{1, 2} << QList<int>{} << QList<int>{5} << QList<int>{5};
        QTest::newRow("arrived and answered once")
            << QList<int>{1} << QList<int>{1, 5} << QList<int>{5} << QList<int>{1, 5};
    }

    void historyMerge()
    {
        QFETCH(QList<int>, loaded);
        QFETCH(QList<int>, answer);
        QFETCH(QList<int>, arriving);
        QFETCH(QList<int>, expected);
        QList<QJsonArray> answers{messagesAt(loaded), messagesAt(answer)};
        m_stub->on("GET", "/kavro/conversations/C1/history", [&](const StubRequest&) {
            // The second load's answer is on its way when the arriving messages come by event.
            if (answers.size() == 1) {
                for (int n : arriving) {
                    QJsonObject m = message(n, "u3");
                    m.insert("channel", "C1");
                    const QJsonObject event{{"type", "message"}, {"message", m}};
                    m_state->realtime().handleFrame(
                        QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact)));
                }
            }
            return HttpStub::json(fixture::history(answers.takeFirst()));
        });

        loadAndSelect("C1");
        selectAndWait("C1");

        QStringList want;
        for (int n : expected)
            want.append(ts(n));
        QCOMPARE(tsList(m_state->currentMessages()), want);
    }

    // A reload answered after a later-started one has been applied must not bring back older data.
    void laterReloadWins()
    {
        const QByteArray older = c1ReadUpTo(ts(1));
        const QByteArray newer = c1ReadUpTo(ts(9));
        std::shared_ptr<Run<Nothing>> second;
        int calls = 0;
        m_stub->on("GET", "/kavro/conversations", [&](const StubRequest&) {
            // The counter goes up before the nested reload starts, so the request that reload
            // sends takes this branch and gets the newer list instead of nesting again.
            if (++calls > 1)
                return HttpStub::json(newer);
            // Hold the first answer until a reload started after it has been answered and applied.
            second = start(m_state->refreshConversations());
            // QTRY_VERIFY contains a plain return, which does not fit a handler that must return a
            // response. The inner lambda returns void and gives it a place to return from.
            [&] { QTRY_VERIFY(second->done); }();
            return HttpStub::json(older);
        });

        QSignalSpy spy(m_state.get(), &AppState::changed);
        auto first = start(m_state->refreshConversations());
        QTRY_VERIFY(first->done);
        QVERIFY(!first->error);
        QVERIFY(second && !second->error);
        QCOMPARE(calls, 2);
        // The first reload finishes last with ts(1) in its answer, yet ts(9) stays. It ends
        // without an error, and the single signal below shows that its answer was discarded rather
        // than applied and then corrected.
        QCOMPARE(m_state->conversations().first().lastRead(), ts(9));
        QCOMPARE(spy.size(), 1);
    }

    void refreshErrorsReachTheCaller()
    {
        m_stub->on("GET", "/kavro/conversations", HttpStub::json(502, R"({"error":"upstream"})"));
        auto run = start(m_state->refreshConversations());
        QTRY_VERIFY(run->done);
        // Checked first because std::rethrow_exception() requires a non-null exception pointer.
        QVERIFY(run->error);
        QVERIFY_THROWS_EXCEPTION(ApiError, std::rethrow_exception(run->error));
        QVERIFY(m_state->conversations().isEmpty());
    }

    void markCurrentRead_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("lastRead");
        QTest::addColumn<int>("unread");
        QTest::addColumn<int>("badge");
        // The marker moves to ts(4), the newest loaded message, and both counters are cleared.
        QTest::newRow("accepted") << 200 << ts(4) << 0 << 0;
        QTest::newRow("refused: unchanged") << 500 << ts(1) << 3 << 1;
    }

    void markCurrentRead()
    {
        QFETCH(int, status);
        QFETCH(QString, lastRead);
        QFETCH(int, unread);
        QFETCH(int, badge);
        // Without a plan, opening C1 leaves it unread at ts(1), so a change seen later can come
        // from markCurrentRead() alone.
        m_stub->on("POST", "/kavro/conversations/C1/open", HttpStub::json(500, "{}"));
        m_stub->on("POST", "/kavro/conversations/C1/read", HttpStub::json(status, "{}"));
        loadAndSelect("C1");

        auto run = start(m_state->markCurrentRead());
        QTRY_VERIFY(run->done);
        // Holds for the refused row too: a failed read request is not reported to the caller and
        // shows only in the state staying as it was.
        QVERIFY(!run->error);

        const auto sent = m_stub->lastRequest();
        QCOMPARE(sent.path(), QByteArray("/kavro/conversations/C1/read"));
        QCOMPARE(QJsonDocument::fromJson(sent.body).object().value("ts").toString(), ts(4));
        QCOMPARE(m_state->currentConv()->lastRead(), lastRead);
        QCOMPARE(m_state->currentConv()->unreadDisplay(), unread);
        QCOMPARE(m_state->currentConv()->badgeCount(), badge);
    }

    // Covers two cases without a message to mark: nothing selected, and a selected conversation
    // with an empty history. Both must end normally without sending a request.
    void markCurrentReadNeedsLoadedMessages()
    {
        auto none = start(m_state->markCurrentRead());
        QTRY_VERIFY(none->done);
        loadAndSelect("D1"); // empty
        auto empty = start(m_state->markCurrentRead());
        QTRY_VERIFY(empty->done);
        QVERIFY(!requestLines(*m_stub).join(' ').contains("/read"));
    }

    void markAllRead()
    {
        m_stub->on("POST", "/kavro/read-all", HttpStub::json(R"({"cleared":2})"));
        m_stub->on("GET", "/kavro/conversations", HttpStub::json(c1ReadUpTo(ts(7))));

        auto run = start(m_state->markAllRead());
        QTRY_VERIFY(run->done);
        QVERIFY(!run->error);
        QCOMPARE(run->value, std::optional<qint64>(2));
        // The order matters: the list is fetched after the server has cleared the read state, so
        // the reload brings the new markers and counts.
        QCOMPARE(requestLines(*m_stub), (QStringList{"POST /kavro/read-all", "GET /kavro/conversations"}));
        QCOMPARE(m_state->conversations().first().lastRead(), ts(7));

        m_stub->on("POST", "/kavro/read-all", HttpStub::json(409, R"({"error":"busy"})"));
        auto refused = start(m_state->markAllRead());
        QTRY_VERIFY(refused->done);
        QVERIFY_THROWS_EXCEPTION(ApiError, std::rethrow_exception(refused->error));
        // The count is still the one from the first call, so a refused request reaches the caller
        // as ApiError and does not trigger a reload.
        QCOMPARE(countRequests(*m_stub, "GET /kavro/conversations"), 1);
    }

    void statusFetchedOnceEvenWhenItFails()
    {
        m_stub->on("GET", "/kavro/users/u3/status", HttpStub::json(500, "{}"));
        loadAndSelect("C1");
        QCOMPARE(m_state->statuses().value("u3"), UserStatus());
        // value() also returns a default status for a missing key, so the comparison above cannot
        // tell "failed" from "not asked". The entry itself is what keeps the store from asking
        // again.
        QVERIFY(m_state->statuses().contains("u3"));

        selectAndWait("C1");
        QCOMPARE(countRequests(*m_stub, "GET /kavro/users/u3/status"), 1);
        QCOMPARE(countRequests(*m_stub, "GET /kavro/users/u2/status"), 1);
    }

    void tabsFollowTheSelection()
    {
        QSignalSpy spy(m_state.get(), &AppState::changed);
        // With no conversation selected there is no key to record the tab under, so nothing is
        // stored and nothing is signalled.
        m_state->selectTab(ConvTab::files); // nothing selected
        QCOMPARE(spy.size(), 0);
        QVERIFY(m_state->tabs().byConversation().isEmpty());

        loadAndSelect("C1"); // a channel with a canvas
        spy.clear();
        m_state->selectTab(ConvTab::canvas);
        m_state->selectTab(ConvTab::canvas);
        // The second call picks the tab that is already selected and stays silent.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(m_state->selectedTab(), ConvTab::canvas);

        selectAndWait("D1"); // a direct message: no About, and its own choice
        QCOMPARE(m_state->selectedTab(), ConvTab::messages);
        spy.clear();
        m_state->selectTab(ConvTab::about);
        // A tab that the conversation does not offer is refused without a signal, and the shown
        // tab does not move.
        QCOMPARE(spy.size(), 0);
        QCOMPARE(m_state->selectedTab(), ConvTab::messages);

        // C1's canvas goes away: Messages is shown; once it is back, so is the recorded Canvas tab.
        m_stub->on("GET", "/kavro/conversations/C1/canvas", HttpStub::raw(404, ""));
        selectAndWait("C1");
        // The fallback applies to what is shown and leaves the recorded choice alone; that is why
        // Canvas returns below without another selectTab().
        QCOMPARE(m_state->selectedTab(), ConvTab::messages);
        m_stub->on("GET", "/kavro/conversations/C1/canvas", HttpStub::json(R"({"canvas":{"id":"cv1"}})"));
        selectAndWait("C1");
        QCOMPARE(m_state->selectedTab(), ConvTab::canvas);
    }

    void searchTabNotifiesOnChangeOnly()
    {
        QSignalSpy spy(m_state.get(), &AppState::changed);
        m_state->setSearchTab(SearchTab::messages);
        // Messages is the initial search tab, so setting it changes nothing.
        QCOMPARE(spy.size(), 0);
        m_state->setSearchTab(SearchTab::people);
        m_state->setSearchTab(SearchTab::people);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(m_state->searchTab(), SearchTab::people);
    }
};

OSTREL_TEST_MAIN(TestAppStateSelect)
#include "tst_app_state_select.moc"
