// The sidebar model of the store against an in-process server: the list following every change it
// depends on, the filters, the sort mode and stars with their rollbacks, stepping, navigation items
// and names.

#include "support/test_main.h"
#include "tst_sidebar_fixture.h"

#include <QSignalSpy>

using namespace ostrel;

using namespace sidebar;

namespace {

QStringList ids(const QList<Conversation>& list)
{
    QStringList out;
    for (const auto& c : list)
        out.append(c.id());
    return out;
}

// K1 a read channel, K2 an unread one, K3 a muted direct message with "bo", K4 a group direct
// message with a badge and no messages yet.
QByteArray fourConversations()
{
    return conversations({
        QJsonObject{{"id", "K1"}, {"name", "zulu"}, {"latest_ts", ts(3)}},
        QJsonObject{{"id", "K2"}, {"name", "alpha"}, {"latest_ts", ts(1)}, {"unread_count_display", 2}},
        QJsonObject{{"id", "K3"},
                    {"kind", "im"},
                    {"member_ids", QJsonArray{"u1", "u3"}},
                    {"latest_ts", ts(2)},
                    {"is_muted", true}},
        QJsonObject{
            {"id", "K4"}, {"kind", "mpim"}, {"member_ids", QJsonArray{"u1", "u2", "u3"}}, {"badge_count", 1}},
    });
}

} // namespace

class TstSidebarModel : public QObject
{
    Q_OBJECT

    HttpStub* m_stub = nullptr;

    void refresh(AppState& state)
    {
        auto run = settle(state.refreshConversations());
        QVERIFY(run->done);
        QVERIFY(!run->error);
    }

private slots:

    void init()
    {
        m_stub = new HttpStub;
        QVERIFY(m_stub->listen());
        serveWorkspace(*m_stub);
        m_stub->on("PUT", "/kavro/sidebar-sort",
                   [](const StubRequest& r) { return HttpStub::json(200, r.body); }); // keeps what it is sent
    }
    void cleanup()
    {
        delete m_stub;
        m_stub = nullptr;
    }

    // Each setter names the part it changed; given the value it already holds, it tells no one.
    void settersNameWhatChanged()
    {
        auto state = startedStore(*m_stub);
        QSignalSpy changed(state.get(), &AppState::changed);
        const std::optional<StoreChange> none;
        const QList<std::tuple<const char*, std::function<void()>, std::optional<StoreChange>>> steps{
            {"hide muted", [&] { state->setHideMuted(true); }, StoreChange::prefs},
            {"hide muted again", [&] { state->setHideMuted(true); }, none},
            {"unreads only as it is", [&] { state->setUnreadsOnly(false); }, none},
            {"full names", [&] { state->setShowFullNames(true); }, StoreChange::prefs},
            {"search tab as it is", [&] { state->setSearchTab(SearchTab::messages); }, none},
            {"search tab", [&] { state->setSearchTab(SearchTab::people); }, StoreChange::prefs},
            {"nav item", [&] { state->toggleNavItem("threads"); }, StoreChange::prefs},
            {"pane with nothing open", [&] { state->toggleSecondaryView(); }, none},
        };
        for (const auto& [name, run, expected] : steps) {
            changed.clear();
            run();
            QVERIFY2(changed.count() == (expected ? 1 : 0), name);
            if (expected)
                QVERIFY2(changed.first().first().value<ChangeSet>() == ChangeSet(*expected), name);
        }
    }

    // The list is recomputed whenever anything it depends on changes: the sort mode, the filters, a
    // conversation patched in place, a roster reload that renames a member, a reloaded list.
    void listFollowsEverythingItDependsOn()
    {
        auto state = startedStore(*m_stub);
        m_stub->on("GET", "/kavro/conversations", HttpStub::json(fourConversations()));
        refresh(*state);

        QCOMPARE(state->sidebarSort(), SidebarSort::unread); // loaded at start-up
        QCOMPARE(ids(state->sidebarConversations()), QStringList({"K2", "K4", "K1", "K3"}));
        QCOMPARE(ids(state->sidebarConversations()), QStringList({"K2", "K4", "K1", "K3"}));

        start(state->setSidebarSort(SidebarSort::alphabetical));
        // alpha, "ann, bo", bo, zulu
        QCOMPARE(ids(state->sidebarConversations()), QStringList({"K2", "K4", "K3", "K1"}));

        state->setHideMuted(true);
        QCOMPARE(ids(state->sidebarConversations()), QStringList({"K2", "K4", "K1"}));
        state->setHideMuted(false);
        QCOMPARE(ids(state->sidebarConversations()), QStringList({"K2", "K4", "K3", "K1"}));

        // A patch in place (the member count) shows in the next read.
        m_stub->on("GET", "/kavro/conversations/K1/members", HttpStub::json(R"({"members":[{"user":"u1"}],
            "member_count":7})"));
        auto members = settle(state->channelMemberIds("K1"));
        QVERIFY(members->done);
        QCOMPARE(state->sidebarConversations().last().memberCount(), qint64(7));

        // A roster reload renames "bo": the direct message with him now sorts first.
        m_stub->on("GET", "/kavro/users", HttpStub::json(R"({"users":[{"id":"u1","display_name":"me"},
            {"id":"u2","display_name":"ann"},{"id":"u3","display_name":"aaron"},{"id":"u9"}]})"));
        state->refreshRosterIfUnknown("u9");
        QTRY_COMPARE(state->displayName("u3"), QString("aaron"));
        QCOMPARE(ids(state->sidebarConversations()), QStringList({"K3", "K2", "K4", "K1"}));
        QCOMPARE(state->sidebarLabel(state->sidebarConversations().at(2)), QString("ann, aaron"));

        m_stub->on("GET", "/kavro/conversations",
                   HttpStub::json(conversations({QJsonObject{{"id", "K9"}, {"name", "new"}}})));
        refresh(*state);
        QCOMPARE(ids(state->sidebarConversations()), QStringList{"K9"});
    }

    void activeOnlyFilter()
    {
        auto state = makeStore(*m_stub);
        m_stub->on("GET", "/kavro/conversations", HttpStub::json(fourConversations()));
        refresh(*state);
        const QStringList all{"K1", "K3", "K2", "K4"}; // by recency

        // A failed load leaves the switch on and lets everything through.
        m_stub->on("GET", "/kavro/active-conversations", refused());
        QVERIFY(settle(state->setActiveOnly(true))->done);
        QVERIFY(state->activeOnly());
        QVERIFY(!state->activeIds());
        QCOMPARE(ids(state->sidebarConversations()), all);

        m_stub->on("GET", "/kavro/active-conversations",
                   HttpStub::json(R"({"conversations":[{"id":"K2"},{"id":"K3"}]})"));
        state->setUnreadsOnly(true);
        QVERIFY(settle(state->setActiveOnly(false))->done);
        QVERIFY(settle(state->setActiveOnly(true))->done);
        QCOMPARE(ids(state->sidebarConversations()), QStringList{"K2"});
        // With every filter on and nothing unread, nothing is listed.
        state->setHideMuted(true);
        m_stub->on("GET", "/kavro/conversations", HttpStub::json(conversations({QJsonObject{{"id", "K2"}}})));
        refresh(*state);
        QVERIFY(state->sidebarConversations().isEmpty());
        state->setUnreadsOnly(false);
        state->setHideMuted(false);

        // Off: the loaded set is kept but not consulted.
        m_stub->on("GET", "/kavro/conversations", HttpStub::json(fourConversations()));
        refresh(*state);
        QVERIFY(settle(state->setActiveOnly(false))->done);
        QVERIFY(state->activeIds());
        QCOMPARE(ids(state->sidebarConversations()), all);
    }

    // Turned off and on again while the first load is still being answered: the first answer, now
    // out of date, is dropped and the second one stays.
    void activeOnlyKeepsTheLatestLoad()
    {
        auto state = makeStore(*m_stub);
        m_stub->on("GET", "/kavro/conversations", HttpStub::json(fourConversations()));
        refresh(*state);

        int calls = 0;
        std::shared_ptr<Run<Nothing>> second;
        const auto latest = answerAfter(
            [&] {
                start(state->setActiveOnly(false));
                second = start(state->setActiveOnly(true));
            },
            [&] { return second && second->done; }, HttpStub::json(R"({"conversations":[{"id":"K1"}]})"));
        m_stub->on("GET", "/kavro/active-conversations", [&](const StubRequest& r) {
            return ++calls == 1 ? latest(r) : HttpStub::json(R"({"conversations":[{"id":"K4"}]})");
        });
        auto first = settle(state->setActiveOnly(true));
        QVERIFY(first->done);
        QCOMPARE(calls, 2);
        QCOMPARE(ids(state->sidebarConversations()), QStringList{"K4"});
    }

    void sortMode()
    {
        auto state = startedStore(*m_stub);
        QSignalSpy changed(state.get(), &AppState::changed);

        // The unchanged mode is ignored without a request.
        m_stub->clearRequests();
        QVERIFY(settle(state->setSidebarSort(SidebarSort::unread))->done);
        QCOMPARE(m_stub->requests().size(), 0);
        QCOMPARE(changed.size(), 0);

        // Refused: shown at once, then put back.
        m_stub->on("PUT", "/kavro/sidebar-sort", refused());
        auto run = start(state->setSidebarSort(SidebarSort::alphabetical));
        QCOMPARE(state->sidebarSort(), SidebarSort::alphabetical);
        QTRY_VERIFY(run->done);
        QVERIFY(!run->error);
        QCOMPARE(state->sidebarSort(), SidebarSort::unread);
        QCOMPARE(bodyOf(m_stub->lastRequest()).value("mode").toString(), QString("alphabetical"));

        // A loaded mode the client does not know reads as the default.
        m_stub->on("GET", "/kavro/sidebar-sort", HttpStub::json(R"({"mode":"sideways"})"));
        QVERIFY(settle(state->loadSidebarSort())->done);
        QCOMPARE(state->sidebarSort(), SidebarSort::recent);

        // The mode the server keeps wins.
        m_stub->on("PUT", "/kavro/sidebar-sort", HttpStub::json(R"({"mode":"recent"})"));
        QVERIFY(settle(state->setSidebarSort(SidebarSort::alphabetical))->done);
        QCOMPARE(state->sidebarSort(), SidebarSort::recent);
    }

    // Three quick changes; the first fails after the others were saved. The last one stays, even
    // though it set the same mode as the failed one.
    void sortModeRollbackKeepsLaterChanges()
    {
        auto state = startedStore(*m_stub);
        std::shared_ptr<Run<Nothing>> second;
        std::shared_ptr<Run<Nothing>> third;
        int alphabetical = 0;
        const auto lateRefusal = answerAfter(
            [&] {
                second = start(state->setSidebarSort(SidebarSort::recent));
                third = start(state->setSidebarSort(SidebarSort::alphabetical));
            },
            [&] { return second && third && second->done && third->done; }, refused());
        m_stub->on("PUT", "/kavro/sidebar-sort", [&](const StubRequest& r) {
            const bool first = bodyOf(r).value("mode") == "alphabetical" && ++alphabetical == 1;
            return first ? lateRefusal(r) : HttpStub::json(200, r.body);
        });
        QVERIFY(settle(state->setSidebarSort(SidebarSort::alphabetical))->done);
        QCOMPARE(alphabetical, 2);
        QCOMPARE(state->sidebarSort(), SidebarSort::alphabetical);
    }

    void stepping()
    {
        auto state = makeStore(*m_stub);
        refresh(*state); // C1 (unread, with a badge), then D1 (read)

        QVERIFY(settle(state->selectNextNavItem())->done); // no selection: the second
        QCOMPARE(state->selectedId(), std::optional<QString>("D1"));
        QVERIFY(settle(state->selectNextNavItem())->done); // wraps
        QCOMPARE(state->selectedId(), std::optional<QString>("C1"));
        QVERIFY(settle(state->selectPrevNavItem())->done); // wraps back
        QCOMPARE(state->selectedId(), std::optional<QString>("D1"));

        // C1 opened marks it read (the open plan); make it unread again for the unread walk.
        m_stub->on("GET", "/kavro/conversations/C1/history", HttpStub::json(history({})));
        refresh(*state);
        QVERIFY(settle(state->selectNextUnread())->done);
        QCOMPARE(state->selectedId(), std::optional<QString>("C1"));
        // Only the selected conversation is unread: it is selected again.
        QSignalSpy changed(state.get(), &AppState::changed);
        QVERIFY(settle(state->selectPrevUnread())->done);
        QCOMPARE(state->selectedId(), std::optional<QString>("C1"));
        QVERIFY(!changed.isEmpty());

        // Nothing unread: nothing happens.
        m_stub->on("GET", "/kavro/conversations", HttpStub::json(conversations({QJsonObject{{"id", "C1"}}})));
        refresh(*state);
        changed.clear();
        QVERIFY(settle(state->selectNextUnread())->done);
        QCOMPARE(changed.size(), 0);
    }

    // With no conversations at all every step does nothing (and does not divide by zero).
    void steppingWithoutConversations()
    {
        m_stub->on("GET", "/kavro/conversations", HttpStub::json(conversations({})));
        auto state = makeStore(*m_stub);
        refresh(*state);
        m_stub->clearRequests();
        QSignalSpy changed(state.get(), &AppState::changed);
        for (auto step : {&AppState::selectNextNavItem, &AppState::selectPrevNavItem,
                          &AppState::selectNextUnread, &AppState::selectPrevUnread}) {
            auto run = settle(((*state).*step)());
            QVERIFY(run->done);
            QVERIFY(!run->error);
        }
        QVERIFY(!state->selectedId());
        QCOMPARE(changed.size(), 0);
        QCOMPARE(m_stub->requests().size(), 0);
    }

    void stars()
    {
        auto state = startedStore(*m_stub); // D1 starred
        m_stub->on("PUT", "/kavro/conversations/C1/star", ok());
        m_stub->on("DELETE", "/kavro/conversations/D1/star", refused());

        auto star = start(state->toggleStar("C1"));
        QVERIFY(state->isStarred("C1"));
        QTRY_VERIFY(star->done);
        QVERIFY(state->isStarred("C1"));

        auto unstar = start(state->toggleStar("D1"));
        QVERIFY(!state->isStarred("D1"));
        QTRY_VERIFY(unstar->done);
        QVERIFY(!unstar->error);
        QVERIFY(state->isStarred("D1"));
    }

    // Unstar (refused late), star, unstar again: the refusal undoes nothing, because later toggles
    // own the star now, even though it holds the value the refused call set.
    void starRollbackKeepsLaterToggles()
    {
        auto state = startedStore(*m_stub);
        std::shared_ptr<Run<Nothing>> second;
        std::shared_ptr<Run<Nothing>> third;
        int deletes = 0;
        const auto lateRefusal = answerAfter(
            [&] {
                second = start(state->toggleStar("D1"));
                third = start(state->toggleStar("D1"));
            },
            [&] { return second && third && second->done && third->done; }, refused());
        m_stub->on("PUT", "/kavro/conversations/D1/star", ok());
        m_stub->on("DELETE", "/kavro/conversations/D1/star",
                   [&](const StubRequest& r) { return ++deletes == 1 ? lateRefusal(r) : ok(); });
        QVERIFY(settle(state->toggleStar("D1"))->done);
        QCOMPARE(deletes, 2);
        QVERIFY(!state->isStarred("D1"));
    }

    void navigationItems()
    {
        auto state = makeStore(*m_stub);
        QCOMPARE(state->visibleNavItems(), QStringList({"home", "threads", "activity"}));
        QCOMPARE(state->navItemAt(0), std::nullopt);
        QCOMPARE(state->navItemAt(1), std::optional<QString>("home"));
        QCOMPARE(state->navItemAt(4), std::nullopt);

        QSignalSpy changed(state.get(), &AppState::changed);
        state->toggleNavItem("threads");
        QVERIFY(state->isNavHidden("threads"));
        QCOMPARE(state->navItemAt(2), std::optional<QString>("activity"));
        QCOMPARE(state->visibleNavItems(), QStringList({"home", "activity"}));
        state->toggleNavItem("home"); // always shown
        QCOMPARE(state->visibleNavItems(), QStringList({"home", "activity"}));
        state->toggleNavItem("threads");
        QCOMPARE(state->navItemAt(2), std::optional<QString>("threads"));
        QCOMPARE(changed.size(), 2);
    }

    void names()
    {
        m_stub->on("GET", "/kavro/users", HttpStub::json(R"({"users":[{"id":"u1","display_name":"me"},
            {"id":"u2","display_name":"ann","real_name":"Ann Lee"},{"id":"u3","email":"bo@x.org"}]})"));
        auto state = startedStore(*m_stub);
        QCOMPARE(state->nameFor("u2"), QString("ann"));
        QCOMPARE(state->nameFor("u3"), QString("bo@x.org"));
        QCOMPARE(state->nameFor(User::botId()), QString("OSTREL"));
        QCOMPARE(state->user(User::botId())->displayName(), QString("OSTREL"));
        QCOMPARE(state->user("zz"), std::nullopt);
        QCOMPARE(state->displayName("zz"), QString("unknown"));

        QSignalSpy changed(state.get(), &AppState::changed);
        state->setShowFullNames(true);
        state->setShowFullNames(true);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(state->nameFor("u2"), QString("Ann Lee"));
        QCOMPARE(state->displayName("u2"), QString("ann"));

        QCOMPARE(
            state->sidebarLabel(*std::find_if(state->conversations().cbegin(), state->conversations().cend(),
                                              [](const Conversation& c) { return c.id() == "D1"; })),
            QString("ann"));
        QCOMPARE(state->peopleMatching(" LEE").size(), 1);
        QVERIFY(state->peopleMatching("  ").isEmpty());
    }
};

OSTREL_TEST_MAIN(TstSidebarModel)
#include "tst_sidebar_model.moc"
