// The side data of the store against an in-process server: the secondary pane's transitions, late
// answers for threads and profiles, the resolved flag, followed threads and their focus, huddles,
// bookmarks, statuses, saved searches, the announcement, and creating or opening conversations.

#include "api_error.h"
#include "support/test_main.h"
#include "tst_sidebar_fixture.h"

#include <QSignalSpy>

#include <algorithm>

using namespace ostrel;

using namespace sidebar;

namespace {

// Feeds prepared server answers to an AppState and checks how its side data settles, above all
// when an answer returns after the member has moved on. Each test gets a fresh stub and a started
// store from init(), then replaces single answers; registering the same method and path again
// overrides the earlier answer. settle() runs an action to its end, while start() leaves it
// pending so the state in between can be checked. For late answers, answerAfter() starts a
// competing action when the request arrives and holds the answer until that action is done.
const QByteArray kC1Threads = "/kavro/conversations/C1/threads/";

// The replies of the thread of ts(n) in `conversation`: the parent and one reply by u2.
QByteArray replies(int n, const QString& conversation = "C1")
{
    // The parent is by u2 and the reply by u3, 50 steps later, so threads with nearby numbers
    // share no ts: thread 1 holds ts(1) and ts(51), thread 2 holds ts(2) and ts(52).
    QJsonObject parent = message(n, "u2");
    QJsonObject reply = message(n + 50, "u3");
    // Two conversations can hold a thread with the same ts, and the channel is then the only thing
    // that tells their messages apart.
    parent.insert("channel", conversation);
    reply.insert("channel", conversation);
    reply.insert("thread_ts", ts(n));
    return QJsonDocument(QJsonObject{{"messages", QJsonArray{parent, reply}}}).toJson(QJsonDocument::Compact);
}

// Covers threads of C1 only; a test that needs the status of a thread in D1 spells the path out.
QByteArray statusPath(int n)
{
    return kC1Threads + ts(n).toLatin1() + "/status";
}

} // namespace

class TstSideData : public QObject
{
    Q_OBJECT

    HttpStub* m_stub = nullptr;
    std::unique_ptr<AppState> m_state;

    // The replies path does not name the thread, so the latest call decides what every C1 thread
    // gets as replies. The status path does name it, so those answers stand side by side.
    void serveThread(int n)
    {
        m_stub->on("GET", "/kavro/conversations/C1/replies", HttpStub::json(replies(n)));
        m_stub->on("GET", statusPath(n), HttpStub::json(R"({"resolved":false})"));
    }

    // A failed QVERIFY in here returns from this helper only; the calling test is marked as failed
    // but runs on.
    void openThread(int n)
    {
        serveThread(n);
        auto run = settle(m_state->openThread(ts(n)));
        QVERIFY(run->done);
        QVERIFY(!run->error);
    }

private slots:

    // Qt Test calls this before every test function and every data row, so no state carries over
    // between them.
    void init()
    {
        m_stub = new HttpStub;
        QVERIFY(m_stub->listen());
        serveWorkspace(*m_stub);
        // The two titles differ so that a profile shown for the wrong user is noticed.
        m_stub->on("GET", "/kavro/users/u2/profile", HttpStub::json(R"({"profile":{"title":"Designer"}})"));
        m_stub->on("GET", "/kavro/users/u3/profile", HttpStub::json(R"({"profile":{"title":"Writer"}})"));
        m_state = startedStore(*m_stub); // C1 selected
    }
    void cleanup()
    {
        // The store goes first, while the server it talks to still exists.
        m_state.reset();
        delete m_stub;
        m_stub = nullptr;
    }

    // One store is walked through all the transitions, so each step starts from what the previous
    // one left open or hidden. The view is none in two cases: nothing is open, or something is
    // open but hidden.
    void secondaryPane()
    {
        QCOMPARE(m_state->secondaryView(), SecondaryView::none);
        QSignalSpy changed(m_state.get(), &AppState::changed);
        m_state->toggleSecondaryView(); // nothing open: nothing to hide
        // A toggle without effect must not notify either.
        QCOMPARE(changed.size(), 0);

        openThread(1);
        QCOMPARE(m_state->secondaryView(), SecondaryView::thread);
        QCOMPARE(tsList(m_state->threadMessages()), QStringList({ts(1), ts(51)}));

        // A profile replaces the thread; closing it leaves the pane closed.
        QVERIFY(settle(m_state->openProfile("u2"))->done);
        QCOMPARE(m_state->secondaryView(), SecondaryView::profile);
        // The pane holds one thing at a time, so opening the profile drops the thread itself and
        // not just its display. That is why closing the profile does not bring the thread back.
        QCOMPARE(m_state->threadTs(), std::nullopt);
        QVERIFY(m_state->threadMessages().isEmpty());
        QCOMPARE(m_state->profile()->title(), QString("Designer"));
        m_state->closeProfile();
        QCOMPARE(m_state->secondaryView(), SecondaryView::none);
        QCOMPARE(m_state->profile(), std::nullopt);

        // Hidden with a thread open, then another thread: the pane shows again.
        openThread(1);
        m_state->toggleSecondaryView();
        QCOMPARE(m_state->secondaryView(), SecondaryView::none);
        // Hiding leaves the thread open underneath; only the hidden flag has changed.
        QVERIFY(m_state->threadTs());
        openThread(2);
        QCOMPARE(m_state->secondaryView(), SecondaryView::thread);

        // Selecting a conversation closes the thread but keeps a profile and the hidden flag.
        QVERIFY(settle(m_state->openProfile("u3"))->done);
        m_state->toggleSecondaryView();
        QVERIFY(settle(m_state->select("D1"))->done);
        QCOMPARE(m_state->profileUserId(), std::optional<QString>("u3"));
        QVERIFY(m_state->secondaryHidden());
        // Showing the pane again needs no new load: the profile was kept through the change of
        // conversation.
        m_state->toggleSecondaryView();
        QCOMPARE(m_state->secondaryView(), SecondaryView::profile);
        m_state->closeThread(); // closes whatever the pane shows
        QCOMPARE(m_state->secondaryView(), SecondaryView::none);
    }

    // Without a selected conversation there is no thread to open.
    void threadNeedsASelection()
    {
        // The store from init() already has C1 selected, so this test makes a second one that has
        // selected nothing.
        m_stub->on("GET", "/kavro/conversations", HttpStub::json(conversations({})));
        auto state = makeStore(*m_stub);
        QVERIFY(settle(state->openThread(ts(1)))->done);
        QCOMPARE(state->secondaryView(), SecondaryView::none);
    }

    // Thread A, then thread B before A's replies arrive: only B's replies show. The same when the
    // member has moved to another conversation and opened a thread with the same ts there.
    void lateRepliesAreDropped_data()
    {
        QTest::addColumn<bool>("otherConversation");
        QTest::newRow("another thread") << false;
        QTest::newRow("same ts in another conversation") << true;
    }
    // The first request for replies is held until the later thread has loaded completely, and only
    // then answered. If the store took that answer, it would overwrite the newer thread's
    // messages.
    void lateRepliesAreDropped()
    {
        QFETCH(bool, otherConversation);
        m_stub->on("GET", "/kavro/conversations/D1/replies", HttpStub::json(replies(1, "D1")));
        m_stub->on("GET", "/kavro/conversations/D1/threads/" + ts(1).toLatin1() + "/status",
                   HttpStub::json(R"({"resolved":true})"));
        m_stub->on("GET", statusPath(2), HttpStub::json(R"({"resolved":true})"));
        // The dropped thread is unresolved and both later ones are resolved, so a flag taken from
        // the wrong thread fails the last check.
        m_stub->on("GET", statusPath(1), HttpStub::json(R"({"resolved":false})"));
        std::shared_ptr<Run<Nothing>> second;
        const auto late = answerAfter(
            [&] {
                if (otherConversation) {
                    // The selection has to be complete before the thread opens, because
                    // openThread() takes the conversation from it. All this runs while the first
                    // request is still unanswered.
                    auto selected = settle(m_state->select("D1"));
                    second = start(m_state->openThread(ts(1)));
                } else {
                    second = start(m_state->openThread(ts(2)));
                }
            },
            [&] { return second && second->done; }, HttpStub::json(replies(1)));
        int calls = 0;
        // Threads 1 and 2 of C1 ask on the same path, so only the count tells them apart. It rises
        // before the held answer starts the second thread, so that nested request sees 2 and is
        // answered at once.
        m_stub->on("GET", "/kavro/conversations/C1/replies",
                   [&](const StubRequest& r) { return ++calls == 1 ? late(r) : HttpStub::json(replies(2)); });

        auto first = settle(m_state->openThread(ts(1)));
        QVERIFY(first->done);
        QVERIFY(!first->error);
        const QString channel = otherConversation ? "D1" : "C1";
        const int n = otherConversation ? 1 : 2;
        QCOMPARE(m_state->threadTs(), std::optional<QString>(ts(n)));
        QCOMPARE(tsList(m_state->threadMessages()), QStringList({ts(n), ts(n + 50)}));
        // In the D1 row both answers carry ts(1) and ts(51), so the check on the ts list cannot
        // tell them apart and this one decides.
        QCOMPARE(m_state->threadMessages().first().channel(), channel);
        QVERIFY(m_state->threadResolved()); // the later thread's flag, not the dropped one's
    }

    // The profile of u2 is answered only after that of u3 has loaded. An answer must match the
    // user now shown, not merely arrive last.
    void lateProfileIsDropped()
    {
        std::shared_ptr<Run<Nothing>> second;
        m_stub->on("GET", "/kavro/users/u2/profile",
                   answerAfter([&] { second = start(m_state->openProfile("u3")); },
                               [&] { return second && second->done; },
                               HttpStub::json(R"({"profile":{"title":"Designer"}})")));
        QVERIFY(settle(m_state->openProfile("u2"))->done);
        QCOMPARE(m_state->profileUserId(), std::optional<QString>("u3"));
        QCOMPARE(m_state->profile()->title(), QString("Writer"));
    }

    void failedProfileShowsEmpty()
    {
        m_stub->on("GET", "/kavro/users/u2/profile", refused());
        auto run = settle(m_state->openProfile("u2"));
        QVERIFY(run->done);
        QVERIFY(!run->error);
        // An empty Profile is not the same as nullopt: the first means loaded with nothing to show
        // and keeps the pane open, the second means no profile is open.
        QCOMPARE(m_state->profile(), std::optional<Profile>(Profile()));
        QCOMPARE(m_state->secondaryView(), SecondaryView::profile);
    }

    void resolvedFlag()
    {
        QVERIFY(settle(m_state->toggleThreadResolved())->done); // no thread: nothing
        QVERIFY(!m_state->threadResolved());

        openThread(1);
        const QByteArray resolve = kC1Threads + ts(1).toLatin1() + "/resolve";
        m_stub->on("POST", resolve, refused());
        // Started and not settled, so the next line sees the flag flipped before the server has
        // answered. The refusal then takes it back.
        auto run = start(m_state->toggleThreadResolved());
        QVERIFY(m_state->threadResolved());
        QTRY_VERIFY(run->done);
        QVERIFY(!run->error);
        QVERIFY(!m_state->threadResolved());

        m_stub->on("POST", resolve, ok());
        QVERIFY(settle(m_state->toggleThreadResolved())->done);
        QVERIFY(m_state->threadResolved());
    }

    // Resolve (refused late), reopen, resolve again: the refusal flips nothing back, because later
    // toggles own the flag now.
    void resolvedRollbackKeepsLaterToggles()
    {
        // The flag goes from false to true (resolve, held), to false (reopen), to true (resolve).
        // Undoing the first toggle on its refusal would set it to false, although the server
        // accepted the last resolve.
        openThread(1);
        const QByteArray path = kC1Threads + ts(1).toLatin1();
        std::shared_ptr<Run<Nothing>> second;
        std::shared_ptr<Run<Nothing>> third;
        int resolves = 0;
        const auto lateRefusal = answerAfter(
            [&] {
                // Both toggles start while the first is still unanswered, so each must go by the
                // local flag to choose between reopen and resolve.
                second = start(m_state->toggleThreadResolved());
                third = start(m_state->toggleThreadResolved());
            },
            [&] { return second && third && second->done && third->done; }, refused());
        m_stub->on("POST", path + "/reopen", ok());
        m_stub->on("POST", path + "/resolve",
                   [&](const StubRequest& r) { return ++resolves == 1 ? lateRefusal(r) : ok(); });
        QVERIFY(settle(m_state->toggleThreadResolved())->done);
        // One resolve from the first toggle and one from the third; the second went to the reopen
        // path.
        QCOMPARE(resolves, 2);
        QVERIFY(m_state->threadResolved());
    }

    // The resolved check answered after the member toggled the flag is out of date.
    void resolvedCheckAfterAToggleIsDropped()
    {
        // Must come before the status answer below, since it registers a plain one on the same
        // path.
        serveThread(1);
        const QByteArray path = kC1Threads + ts(1).toLatin1();
        m_stub->on("POST", path + "/resolve", ok());
        std::shared_ptr<Run<Nothing>> toggle;
        m_stub->on("GET", path + "/status",
                   answerAfter([&] { toggle = start(m_state->toggleThreadResolved()); },
                               [&] { return toggle && toggle->done; },
                               HttpStub::json(R"({"resolved":false})")));
        // The status check says false, as the thread was before the toggle, and arrives after the
        // resolve was accepted. Taking it would undo the member's change.
        QVERIFY(settle(m_state->openThread(ts(1)))->done);
        QVERIFY(m_state->threadResolved());
    }

    void followedThreads()
    {
        QSignalSpy changed(m_state.get(), &AppState::changed);
        m_stub->on("GET", "/kavro/threads", refused());
        QVERIFY(settle(m_state->loadThreads())->done);
        // Still nullopt rather than an empty list, so a failed first load can be told from having
        // no followed threads.
        QCOMPARE(m_state->threads(), std::nullopt);
        QCOMPARE(changed.size(), 1); // notifies even when it fails
        m_state->focusThread();
        m_state->moveThreadsFocus(1);
        // Without rows there is nothing to focus, and -1 stands for no focus.
        QCOMPARE(m_state->threadsFocus(), -1);
        auto none = settle(m_state->openFocusedThread());
        QVERIFY(none->done);
        // The result of the coroutine is itself an optional: dereferencing value gives the result,
        // which holds no ts because no row was focused.
        QCOMPARE(*none->value, std::nullopt);

        const QJsonArray rows{QJsonObject{{"conversation", QJsonObject{{"id", "C1"}}}, {"ts", ts(1)}},
                              QJsonObject{{"conversation", QJsonObject{{"id", "C1"}}}, {"ts", ts(2)}},
                              QJsonObject{{"conversation", QJsonObject{{"id", "D1"}}}, {"ts", ts(3)}}};
        m_stub->on("GET", "/kavro/threads",
                   HttpStub::json(QJsonDocument(QJsonObject{{"threads", rows}}).toJson()));
        QVERIFY(settle(m_state->loadThreads())->done);
        QCOMPARE(m_state->threads()->size(), 3);

        m_state->moveThreadsFocus(-1); // from no focus to the first row, whatever the delta
        QCOMPARE(m_state->threadsFocus(), 0);
        // Row 0 plus 5 is past the end, so the focus is clamped to 2, the last of three rows.
        m_state->moveThreadsFocus(5);
        QCOMPARE(m_state->threadsFocus(), 2);
        changed.clear();
        m_state->moveThreadsFocus(1); // stays on the last row
        QCOMPARE(m_state->threadsFocus(), 2);
        QCOMPARE(changed.size(), 0);
        m_state->moveThreadsFocus(-1);
        // The focus was on row 1 after the step back from row 2; this call returns it to the first
        // row.
        m_state->focusThread();
        QCOMPARE(m_state->threadsFocus(), 0);
        m_state->moveThreadsFocus(1);

        serveThread(2);
        // The focus is on row 1, the thread ts(2) in C1. Opening it selects its conversation,
        // opens the thread and hands back its ts.
        auto open = settle(m_state->openFocusedThread());
        QVERIFY(open->done);
        QCOMPARE(*open->value, std::optional<QString>(ts(2)));
        QCOMPARE(m_state->selectedId(), std::optional<QString>("C1"));
        QCOMPARE(m_state->threadTs(), std::optional<QString>(ts(2)));

        // A failed reload keeps the list.
        m_stub->on("GET", "/kavro/threads", refused());
        QVERIFY(settle(m_state->loadThreads())->done);
        QCOMPARE(m_state->threads()->size(), 3);
    }

    void huddles()
    {
        // Every huddle answer carries the complete huddle and replaces the stored one; the mute
        // answer below, for instance, lists only u1.
        m_stub->on("POST", "/kavro/conversations/D1/huddle/start",
                   HttpStub::json(R"({"huddle":{"id":"h2","participants":[{"user":"u1"},{"user":"u2"}]}})"));
        m_stub->on(
            "POST", "/kavro/conversations/D1/huddle/mute",
            HttpStub::json(R"({"huddle":{"id":"h2","participants":[{"user":"u1","is_muted":true}]}})"));
        QVERIFY(settle(m_state->startHuddle("D1"))->done);
        QCOMPARE(m_state->huddleFor("D1")->participants().size(), 2);
        QVERIFY(settle(m_state->toggleHuddleMute("D1"))->done);
        QVERIFY(m_state->huddleFor("D1")->participants().first().isMuted());

        // Still someone in it: kept. No one left, or no huddle at all: removed.
        m_stub->on("POST", "/kavro/conversations/D1/huddle/leave",
                   HttpStub::json(R"({"huddle":{"id":"h2","participants":[{"user":"u2"}]}})"));
        QVERIFY(settle(m_state->leaveHuddle("D1"))->done);
        QVERIFY(m_state->huddleFor("D1"));
        m_stub->on("POST", "/kavro/conversations/D1/huddle/leave",
                   HttpStub::json(R"({"huddle":{"id":"h2","participants":[]}})"));
        QVERIFY(settle(m_state->leaveHuddle("D1"))->done);
        QCOMPARE(m_state->huddleFor("D1"), std::nullopt);
        // Leaving the huddle in D1 must not touch the one the workspace already had in C1.
        QVERIFY(m_state->huddleFor("C1"));
        m_stub->on("POST", "/kavro/conversations/C1/huddle/leave", HttpStub::json(R"({"huddle":null})"));
        QVERIFY(settle(m_state->leaveHuddle("C1"))->done);
        QCOMPARE(m_state->huddleFor("C1"), std::nullopt);

        m_stub->on("POST", "/kavro/conversations/C1/huddle/start", refused());
        auto run = settle(m_state->startHuddle("C1"));
        QVERIFY(run->done);
        // Unlike a refused profile load, a refused start reaches the caller.
        QVERIFY(run->error);
        QCOMPARE(m_state->huddleFor("C1"), std::nullopt);
    }

    void bookmarksStatusesAndSavedSearches()
    {
        m_stub->on("POST", "/kavro/conversations/C1/bookmarks",
                   HttpStub::json(R"({"bookmarks":[{"id":"b1"},{"id":"b2","title":"Docs"}]})"));
        QVERIFY(settle(m_state->addBookmark("C1", "https://example.org/docs", "Docs"))->done);
        // The answer lists all bookmarks of the conversation and becomes the new list, so one
        // addition can leave two entries.
        QCOMPARE(m_state->bookmarksFor("C1").size(), 2);
        m_stub->on("DELETE", "/kavro/conversations/C1/bookmarks/b1",
                   HttpStub::json(R"({"bookmarks":[{"id":"b2"}]})"));
        QVERIFY(settle(m_state->removeBookmark("C1", "b1"))->done);
        QCOMPARE(m_state->bookmarksFor("C1").size(), 1);

        m_stub->on("PUT", "/kavro/status", HttpStub::json(R"({"status":{"emoji":"palm","text":"Off"}})"));
        QVERIFY(settle(m_state->setStatus("palm", "Off"))->done);
        QCOMPARE(m_state->myStatus().text(), QString("Off"));
        // The member is u1, and the own status must also show in the map that holds everyone's.
        QCOMPARE(m_state->statuses().value("u1").emoji(), QString("palm"));
        m_stub->on("DELETE", "/kavro/status", ok());
        QVERIFY(settle(m_state->clearStatus())->done);
        QCOMPARE(m_state->myStatus(), UserStatus());
        QCOMPARE(m_state->statuses().value("u1"), UserStatus());

        // Saving reloads the list from the server.
        m_stub->on("POST", "/kavro/searches",
                   HttpStub::json(R"({"search":{"id":"s2","name":"b","query":"q2"}})"));
        // The POST above returns only s2, so a count of two proves that the list came from this
        // answer.
        m_stub->on("GET", "/kavro/searches", HttpStub::json(R"({"searches":[{"id":"s1"},{"id":"s2"}]})"));
        QVERIFY(settle(m_state->saveSearch("b", "q2"))->done);
        QCOMPARE(m_state->savedSearches().size(), 2);
        m_stub->on("DELETE", "/kavro/searches/s1", refused());
        auto refusedDelete = settle(m_state->deleteSavedSearch("s1"));
        QVERIFY(refusedDelete->error);
        QCOMPARE(m_state->savedSearches().size(), 2);
        m_stub->on("DELETE", "/kavro/searches/s1", ok());
        QVERIFY(settle(m_state->deleteSavedSearch("s1"))->done);
        // The stub still lists both searches, so the count of one shows that the store removes the
        // entry itself instead of reloading.
        QCOMPARE(m_state->savedSearches().size(), 1);
        QCOMPARE(m_state->savedSearches().first().id(), QString("s2"));
    }

    void announcement()
    {
        m_stub->on("POST", "/kavro/announcement/dismiss", refused());
        auto run = start(m_state->dismissAnnouncement());
        // The announcement disappears before the server has answered, and a refusal puts it back.
        QCOMPARE(m_state->announcement(), std::nullopt);
        QTRY_VERIFY(run->done);
        QVERIFY(!run->error);
        QCOMPARE(m_state->announcement()->text(), QString("hello")); // came back

        // A new announcement arrives while a refused dismissal is on its way: it stays.
        m_stub->on("GET", "/kavro/announcement",
                   HttpStub::json(R"({"announcement":{"id":"a2","text":"new"}})"));
        // "hello" is dismissed, the reload brings "new", and then the refusal arrives. Restoring
        // "hello" at that point would overwrite the newer announcement.
        std::shared_ptr<Run<Nothing>> reload;
        m_stub->on("POST", "/kavro/announcement/dismiss",
                   answerAfter([&] { reload = start(m_state->loadAnnouncement()); },
                               [&] { return reload && reload->done; }, refused()));
        QVERIFY(settle(m_state->dismissAnnouncement())->done);
        QCOMPARE(m_state->announcement()->text(), QString("new"));

        m_stub->on("POST", "/kavro/announcement/dismiss", ok());
        QVERIFY(settle(m_state->dismissAnnouncement())->done);
        QCOMPARE(m_state->announcement(), std::nullopt);
    }

    // Once the server has done what was asked, a failed reload of the list afterwards does not make
    // the action look failed.
    void actionsSurviveAFailedReload()
    {
        m_stub->on("POST", "/kavro/conversations",
                   HttpStub::json(R"({"conversation":{"id":"N1","name":"new-channel"}})"));
        m_stub->on("POST", "/kavro/dm", HttpStub::json(R"({"conversation":{"id":"D3","kind":"im"}})"));
        m_stub->on("POST", "/kavro/read-all", HttpStub::json(R"({"cleared":4})"));
        // A created or opened conversation is selected straight away, which loads its history, so
        // both need an answer here.
        m_stub->on("GET", "/kavro/conversations/N1/history", HttpStub::json(history({})));
        m_stub->on("GET", "/kavro/conversations/D3/history", HttpStub::json(history({})));
        // Refuses only the GET; the POST on the same path keeps its own answer.
        m_stub->on("GET", "/kavro/conversations", refused());

        auto created = settle(m_state->createChannel("new-channel"));
        QVERIFY(created->done);
        QVERIFY(!created->error);
        // N1 is selected although the failed reload never delivered a list containing it.
        QCOMPARE(m_state->selectedId(), std::optional<QString>("N1"));
        // The creation is not the last request, because the list reload and the history load
        // follow it, so it has to be searched for.
        const auto creation =
            std::find_if(m_stub->requests().cbegin(), m_stub->requests().cend(), [](const auto& r) {
                return r.method == "POST" && r.path() == "/kavro/conversations";
            });
        QVERIFY(creation != m_stub->requests().cend());
        QCOMPARE(bodyOf(*creation), QJsonObject({{"name", "new-channel"}, {"is_private", false}}));

        auto opened = settle(m_state->openDM("u3"));
        QVERIFY(opened->done);
        QVERIFY(!opened->error);
        QCOMPARE(m_state->selectedId(), std::optional<QString>("D3"));

        auto marked = settle(m_state->markAllRead());
        QVERIFY(marked->done);
        QVERIFY(!marked->error);
        QCOMPARE(*marked->value, qint64(4));

        // A refusal of the action itself still reaches the caller.
        m_stub->on("POST", "/kavro/conversations", HttpStub::json(409, R"({"error":"name_taken"})"));
        auto taken = settle(m_state->createChannel("general"));
        // Has to hold before the rethrow below, since rethrowing a null exception_ptr is undefined
        // behaviour.
        QVERIFY(taken->error);
        try {
            std::rethrow_exception(taken->error);
        } catch (const ApiError& e) {
            QCOMPARE(e.code(), QString("name_taken"));
        }
        QCOMPARE(m_state->selectedId(), std::optional<QString>("D3"));
    }

    void channelMembers()
    {
        m_stub->on(
            "GET", "/kavro/conversations/C1/members",
            HttpStub::json(R"({"members":[{"user":"u1"},{"user":"u2"},{"user":"u8"}],"member_count":3})"));
        // Start-up has already loaded the roster, so the check below counts from here and not from
        // zero.
        const qsizetype rosterLoads = countRequests(*m_stub, "GET /kavro/users");
        auto run = settle(m_state->channelMemberIds("C1"));
        QVERIFY(run->done);
        QCOMPARE(*run->value, QStringList({"u1", "u2", "u8"}));
        // The count from the members answer is also written to the conversation, which is C1, the
        // selected one.
        QCOMPARE(m_state->currentConv()->memberCount(), qint64(3));
        // The unknown member makes the roster reload.
        QTRY_COMPARE(countRequests(*m_stub, "GET /kavro/users"), rosterLoads + 1);
    }
};

OSTREL_TEST_MAIN(TstSideData)
#include "tst_side_data.moc"
