// Display preference changes against an in-process server: what is sent, the server's set replacing
// the local one, rollbacks that undo only their own change, answers in either order, the toolbar
// toggle and the section drag.

#include "support/test_main.h"
#include "tst_sidebar_fixture.h"

#include <QSignalSpy>

using namespace ostrel;

using namespace sidebar;

class TstPrefsChanges : public QObject
{
    Q_OBJECT

    HttpStub* m_stub = nullptr;
    std::unique_ptr<AppState> m_state;

    // Answers the prefs save from a handler chosen by the first key of the body.
    void routeByKey(std::function<StubResponse(const QString& key, const StubRequest&)> handler)
    {
        m_stub->on("POST", "/kavro/settings/prefs",
                   [handler](const StubRequest& r) { return handler(bodyOf(r).keys().value(0), r); });
    }

private slots:

    void init()
    {
        m_stub = new HttpStub;
        QVERIFY(m_stub->listen());
        serveWorkspace(*m_stub); // the member's density is "compact"
        m_state = startedStore(*m_stub);
        QCOMPARE(m_state->prefs().density(), QString("compact"));
    }
    void cleanup()
    {
        m_state.reset();
        delete m_stub;
        m_stub = nullptr;
    }

    // Only the given key goes out; the complete set the server kept comes back and replaces the
    // local one, its section order reconciled.
    void savesOnlyTheGivenKeys()
    {
        m_stub->on("POST", "/kavro/settings/prefs",
                   HttpStub::json(R"({"prefs":{"clock_24h":true,"section_order":[" DMS","dms","apps"]}})"));
        auto run = start(m_state->updateDisplayPrefs({.clock24h = true}));
        QVERIFY(m_state->prefs().clock24h()); // at once
        QTRY_VERIFY(run->done);
        QVERIFY(!run->error);
        QCOMPARE(bodyOf(m_stub->lastRequest()), QJsonObject({{"clock_24h", true}}));
        QCOMPARE(m_state->prefs().density(), QString("clean")); // the server's whole set
        QCOMPARE(m_state->prefs().sectionOrder(), QStringList({"dms", "apps", "starred", "channels"}));
    }

    // A section dragged into place snaps back when the save fails; a drop that moves nothing sends
    // nothing.
    void failedSaveSnapsBack()
    {
        m_stub->on("POST", "/kavro/settings/prefs", refused());
        QSignalSpy changed(m_state.get(), &AppState::changed);
        auto run = start(m_state->reorderSection(0, 4));
        QCOMPARE(m_state->prefs().sectionOrder(), QStringList({"channels", "dms", "apps", "starred"}));
        QTRY_VERIFY(run->done);
        QVERIFY(!run->error);
        QCOMPARE(bodyOf(m_stub->lastRequest()).value("section_order").toArray(),
                 QJsonArray({"channels", "dms", "apps", "starred"}));
        QCOMPARE(m_state->prefs().sectionOrder(), QStringList({"starred", "channels", "dms", "apps"}));
        QCOMPARE(changed.size(), 2);

        m_stub->clearRequests();
        QVERIFY(settle(m_state->reorderSection(1, 2))->done);
        QCOMPARE(m_stub->requests().size(), 0);
    }

    void toggleFormattingToolbar()
    {
        m_stub->on("POST", "/kavro/settings/prefs",
                   [](const StubRequest& r) { return HttpStub::json(200, R"({"prefs":)" + r.body + "}"); });
        QVERIFY(m_state->prefs().formattingToolbar());
        QVERIFY(settle(m_state->toggleFormattingToolbar())->done);
        QCOMPARE(bodyOf(m_stub->lastRequest()), QJsonObject({{"formatting_toolbar", false}}));
        QVERIFY(!m_state->prefs().formattingToolbar());
        QVERIFY(settle(m_state->toggleFormattingToolbar())->done);
        QVERIFY(m_state->prefs().formattingToolbar());
    }

    // Two quick changes; the first is refused after the second was saved. The second stays, and so
    // does everything the server said it kept.
    void firstFailsAfterTheSecondWasSaved()
    {
        std::shared_ptr<Run<Nothing>> second;
        const auto lateRefusal =
            answerAfter([&] { second = start(m_state->updateDisplayPrefs({.showTyping = false})); },
                        [&] { return second && second->done; }, refused());
        routeByKey([&](const QString& key, const StubRequest& r) {
            return key == "density"
                       ? lateRefusal(r)
                       : HttpStub::json(R"({"prefs":{"density":"compact","show_typing":false}})");
        });
        QVERIFY(settle(m_state->updateDisplayPrefs({.density = "clean"}))->done);
        QVERIFY(second && second->done);
        QCOMPARE(m_state->prefs().showTyping(), false);
        QCOMPARE(m_state->prefs().density(), QString("compact"));
    }

    // The first is refused while the second is still on its way: only the first one's key goes back.
    void firstFailsWhileTheSecondIsPending()
    {
        std::shared_ptr<Run<Nothing>> first;
        bool typingWhilePending = true;
        QString densityWhilePending;
        routeByKey([&](const QString& key, const StubRequest&) {
            if (key == "density")
                return refused();
            // Hold the second answer until the client has dealt with the refusal.
            (void)QTest::qWaitFor([&] { return first && first->done; }, 10000);
            typingWhilePending = m_state->prefs().showTyping();
            densityWhilePending = m_state->prefs().density();
            return HttpStub::json(R"({"prefs":{"density":"compact","show_typing":false}})");
        });
        first = start(m_state->updateDisplayPrefs({.density = "clean"}));
        auto second = settle(m_state->updateDisplayPrefs({.showTyping = false}));
        QVERIFY(second->done);
        QVERIFY(first->done);
        QCOMPARE(densityWhilePending, QString("compact"));
        QCOMPARE(typingWhilePending, false);
        QCOMPARE(m_state->prefs().showTyping(), false);
    }

    // The server kept both changes, but the first one's answer (made before the second arrived
    // there) comes back last: the key the second change set keeps its value.
    void olderAnswerArrivingLast()
    {
        std::shared_ptr<Run<Nothing>> second;
        const auto lateAnswer =
            answerAfter([&] { second = start(m_state->updateDisplayPrefs({.showTyping = false})); },
                        [&] { return second && second->done; },
                        HttpStub::json(R"({"prefs":{"density":"clean","show_typing":true}})"));
        routeByKey([&](const QString& key, const StubRequest& r) {
            return key == "density" ? lateAnswer(r)
                                    : HttpStub::json(R"({"prefs":{"density":"clean","show_typing":false}})");
        });
        QVERIFY(settle(m_state->updateDisplayPrefs({.density = "clean"}))->done);
        QCOMPARE(m_state->prefs().density(), QString("clean"));
        QCOMPARE(m_state->prefs().showTyping(), false);
    }
};

OSTREL_TEST_MAIN(TstPrefsChanges)
#include "tst_prefs_changes.moc"
