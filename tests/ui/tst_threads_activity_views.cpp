// The thread panel, the threads view and the activity view on the real workspace screen over the
// stub workspace: opening a thread from a summary, the threads list and activity; the panel's
// failure line, resolve refusals, live events and typing; the threads view's keyboard and empty
// states; the activity filters, keyboard and row actions.

#include "common/element_keys.h"
#include "common/pane_header.h"
#include "common/row_list_view.h"
#include "composer/composer.h"
#include "composer/composer_field.h"
#include "conversation/thread_panel.h"
#include "navigation/activity_view.h"
#include "navigation/threads_view.h"
#include "shell/nav_tab_strip.h"
#include "shell/workspace_rail.h"
#include "support/by_key.h"
#include "support/screen_fixture.h"
#include "support/test_main.h"
#include "theme/ostrel_theme.h"
#include "timeline/message_list.h"
#include "timeline/message_pane.h"
#include "timeline/typing_line.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>
#include <QTest>

using namespace ostrel;
using namespace ostrel::test;
using View = WorkspaceScreen::View;

namespace {

// General (C1): a root by ann mentioning me with two replies, my own root with a thumbs-up from ann,
// a plain message, and bo's reply in the first thread, also sent to the channel, mentioning me.
const QByteArray kGeneralHistory = R"({"has_more":false,"messages":[
    {"ts":"100.000001","user":"u2","text":"plan for <@u1>","reply_count":3,"reply_users":["u2","u3"]},
    {"ts":"100.000002","user":"u1","text":"my root","reply_count":1,"reply_users":["u2"],
     "reactions":[{"name":"thumbsup","count":1,"users":["u2"]}]},
    {"ts":"100.000003","user":"u3","text":"hello"},
    {"ts":"100.000006","user":"u3","text":"<@u1> look","thread_ts":"100.000001","is_thread_broadcast":true}]})";

// The stub's answer for one thread: the root, which has no thread_ts, and two replies pointing at
// it. That makes three rows, the default that openedPanel waits for. The replies have the same ts
// whichever root is asked for.
QByteArray repliesOf(const QByteArray& threadTs)
{
    QJsonArray list{QJsonObject{{"ts", QString::fromUtf8(threadTs)}, {"user", "u2"}, {"text", "the root"}}};
    list.append(QJsonObject{
        {"ts", "100.000004"}, {"user", "u2"}, {"text", "first"}, {"thread_ts", QString::fromUtf8(threadTs)}});
    list.append(QJsonObject{{"ts", "100.000005"},
                            {"user", "u3"},
                            {"text", "second"},
                            {"thread_ts", QString::fromUtf8(threadTs)}});
    return QJsonDocument(QJsonObject{{"messages", list}}).toJson(QJsonDocument::Compact);
}

// The routes every test starts with. There is none for /kavro/threads, so the threads view builds
// its rows from local history until a test adds that route.
void threadRoutes(HttpStub& stub)
{
    stub.on("GET", "/kavro/conversations/C1/history", HttpStub::json(kGeneralHistory));
    // Built for each request from its thread_ts, so this one route serves both threads.
    stub.on("GET", "/kavro/conversations/C1/replies",
            [](const StubRequest& r) { return HttpStub::json(repliesOf(r.queryValue("thread_ts"))); });
    // Both threads start unresolved, which resolveAndReopenWithRefusals relies on when it expects
    // no badge at first.
    for (const char* ts : {"100.000001", "100.000002"}) {
        stub.on("GET", QByteArray("/kavro/conversations/C1/threads/") + ts + "/status",
                HttpStub::json(R"({"resolved":false})"));
    }
}

// Each row carries a case of its own: an unread channel thread, a direct message with an empty
// name, and an own root with empty text. A row without has_unread counts as read, so the view
// reports "1 unread".
const QByteArray kServerThreads = R"({"threads":[
    {"conversation":{"id":"C1","kind":"channel","name":"general"},"ts":"100.000001","user":"u2","text":"plan",
     "reply_count":3,"has_unread":true},
    {"conversation":{"id":"D1","kind":"im","name":""},"ts":"200.000001","user":"u2","text":"dm root","reply_count":1},
    {"conversation":{"id":"C1","kind":"channel","name":"general"},"ts":"100.000002","user":"u1","text":"",
     "reply_count":1}]})";

QJsonObject messageEvent(const QJsonObject& message)
{
    return {{"type", "message"}, {"message", message}};
}

// Hands the event to the realtime side as a text frame, with no socket between. The store has
// folded it when the call returns, but a list may show its new row later, so callers wait for row
// counts.
void feed(AppState* state, const QJsonObject& event)
{
    state->realtime().handleFrame(QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact)));
}

} // namespace

// The fixture is shared, but init opens a new screen before each test and each data row, and
// cleanup closes it, so threads, focus and changed routes start afresh.
class TstThreadsActivityViews : public QObject
{
    Q_OBJECT

    ScreenFixture m_fx;

    // Both accessors ask the fixture each time. A test that closes and reopens it, as
    // threadsViewLocalAndEmpty does, must not keep pointers from before.
    [[nodiscard]] WorkspaceScreen* screen() const { return m_fx.screen(); }
    [[nodiscard]] AppState* state() const { return m_fx.state(); }

    // The threads view in server mode with no row focused: entered first without the server's
    // rows (the view has taken the keyboard), then entered again once the server has them.
    [[nodiscard]] ThreadsView* threadsWithoutFocus() const
    {
        // With no server route yet, this first visit shows local rows and gives the view the
        // keyboard.
        go(View::threads);
        auto* view = byKey<ThreadsView>(screen(), keys::threadsView);
        // QVERIFY contains a bare return and cannot be used in a function that returns a value, so
        // a failure comes back as null and the caller verifies the pointer.
        if (!QTest::qWaitFor(
                [&] { return view->hasFocus() && countRequests(m_fx.stub(), "GET", "/kavro/threads") == 1; }))
            return nullptr;
        // Added only after the first request has arrived, so that request cannot already be
        // answered with these rows. The second visit then fetches them.
        m_fx.stub().on("GET", "/kavro/threads", HttpStub::json(kServerThreads));
        go(View::threads);
        // A threadsFocus of -1 means that no row is focused, which is where the keyboard tests
        // begin.
        if (!QTest::qWaitFor([&] { return view->isServerMode(); }) || state()->threadsFocus() != -1)
            return nullptr;
        return view;
    }

    void go(View view) const
    {
        NavTabStrip* strip = screen()->findChild<WorkspaceRail*>()->strip();
        // Anything other than threads or activity goes to the home tab.
        const QString id = view == View::threads ? "threads" : view == View::activity ? "activity" : "home";
        QTest::mouseClick(byKey<QAbstractButton>(strip, keys::navTab(id)), Qt::LeftButton);
    }

    // The panel once the thread of `ts` is open and its replies are shown.
    [[nodiscard]] ThreadPanel* openedPanel(const QString& ts, qsizetype rows = 3) const
    {
        // The panel is looked up again on each poll, since it may not exist yet or may still show
        // the previous thread. Checking the ts together with the row count keeps an old or
        // half-loaded list from passing.
        if (!QTest::qWaitFor([&] {
                auto* panel = findByKey<ThreadPanel>(screen(), keys::threadPanel);
                // The count includes the root: three is the root and its two replies.
                return panel && panel->threadTs() == ts && panel->list() && panel->list()->rowCount() == rows;
            }))
            return nullptr;
        return byKey<ThreadPanel>(screen(), keys::threadPanel);
    }

    void clickSummary(const QString& ts) const
    {
        MessageList* list = byKey<MessagePane>(screen(), keys::messagePane)->list();
        // A failure here is recorded but leaves only this helper. The calling test goes on to its
        // own wait for the panel.
        QVERIFY(list && list->identity() == u"msglist-C1");
        // The rectangle is empty until the row has been laid out, and there would be nothing to
        // click before that.
        QTRY_VERIFY(!list->elementRect(keys::threadSummary(ts)).isEmpty());
        clickElement(list, keys::threadSummary(ts));
    }

private slots:
    void initTestCase() { m_fx.installDevice(); }
    void init() { QVERIFY(m_fx.open(threadRoutes)); }
    void cleanup() { m_fx.close(); }

    void opensFromSummaryBesideTheConversation()
    {
        clickSummary("100.000001");
        ThreadPanel* panel = openedPanel("100.000001");
        QVERIFY(panel);
        QCOMPARE(panel->list()->identity(), QStringLiteral("threadlist-100.000001"));
        QVERIFY(panel->composer()->isThreadComposer());
        QCOMPARE(panel->composer()->threadTs(), QStringLiteral("100.000001"));
        QCOMPARE(panel->composer()->hint(), QStringLiteral("Reply..."));
        // Opening a thread moves the keyboard to the reply box without a click. The move may take
        // a turn of the event loop, hence the wait.
        QTRY_VERIFY(panel->composer()->field()->hasFocus());
        // The position and width belong to the window size the fixture opens with and change if
        // that does.
        QCOMPARE(byKey(screen(), keys::secondaryView)->geometry().left(), 1000);
        QCOMPARE(byKey(screen(), keys::secondaryView)->width(), 400);

        // Another thread starts a fresh list; Escape in the reply box closes the panel.
        clickSummary("100.000002");
        // Fetched again, because nothing promises that the second thread is shown by the same
        // panel object.
        panel = openedPanel("100.000002");
        QVERIFY(panel);
        QCOMPARE(panel->list()->identity(), QStringLiteral("threadlist-100.000002"));
        QTRY_VERIFY(panel->composer()->field()->hasFocus());
        QTest::keyClick(panel->composer()->field(), Qt::Key_Escape);
        // The store drops the thread during the key press itself, while the column may disappear a
        // little later and is waited for.
        QVERIFY(!state()->threadTs());
        QTRY_VERIFY(!screen()->isSecondaryShown());
    }

    void followsItsOwnConversationAndThreadOnly()
    {
        clickSummary("100.000001");
        ThreadPanel* panel = openedPanel("100.000001");
        QVERIFY(panel);
        // The same root ts in another conversation is another thread.
        feed(state(), messageEvent({{"channel", "C2"},
                                    {"ts", "100.000010"},
                                    {"user", "u3"},
                                    {"text", "elsewhere"},
                                    {"thread_ts", "100.000001"}}));
        // Fed after the foreign reply, so once this row shows, the other event has been handled
        // too and its absence below means something.
        feed(state(), messageEvent({{"channel", "C1"},
                                    {"ts", "100.000011"},
                                    {"user", "u3"},
                                    {"text", "here"},
                                    {"thread_ts", "100.000001"}}));
        // The three rows of the opened thread and the one new reply.
        QTRY_COMPARE(panel->list()->rowCount(), 4);
        QVERIFY(panel->list()->row("100.000011"));
        QVERIFY(!panel->list()->row("100.000010"));

        // Typing in this thread is named here; typing in the channel or another thread is not.
        auto typing = [&](const char* user, const char* thread) {
            QJsonObject event{{"type", "user_typing"}, {"channel", "C1"}, {"user", user}};
            // An empty thread leaves the field out of the event, which is how typing in the
            // channel itself is reported.
            if (*thread)
                event.insert("thread_ts", thread);
            feed(state(), event);
        };
        typing("u2", "100.000001");
        typing("u3", "100.000002");
        // Both events have been fed by now, so a leak from the other thread would add bo's name to
        // this text.
        QTRY_COMPARE(panel->typingLine()->text(), QStringLiteral("ann is typing..."));
        // Typing in the channel takes ann off the thread's line: she is shown where she typed
        // last.
        typing("u2", "");
        QTRY_COMPARE(panel->typingLine()->text(), QString());
    }

    void typingLinesSplitBetweenConversationAndThread_data()
    {
        // Who types where: "user@thread", the thread empty for the conversation itself.
        QTest::addColumn<QStringList>("typists");
        // The expected texts name people and the typists are user ids: u2 is ann and u3 is bo. An
        // empty text means that the line names nobody.
        QTest::addColumn<QString>("conversationLine");
        QTest::addColumn<QString>("threadLine");
        QTest::newRow("in the open thread only")
            << QStringList{"u2@100.000001"} << QString() << QStringLiteral("ann is typing...");
        QTest::newRow("in the conversation only")
            << QStringList{"u3@"} << QStringLiteral("bo is typing...") << QString();
        QTest::newRow("in another thread: neither line")
            << QStringList{"u3@100.000002"} << QString() << QString();
        QTest::newRow("one in each") << QStringList{"u2@100.000001", "u3@"}
                                     << QStringLiteral("bo is typing...")
                                     << QStringLiteral("ann is typing...");
    }

    void typingLinesSplitBetweenConversationAndThread()
    {
        QFETCH(QStringList, typists);
        QFETCH(QString, conversationLine);
        QFETCH(QString, threadLine);
        clickSummary("100.000001");
        ThreadPanel* panel = openedPanel("100.000001");
        QVERIFY(panel);
        for (const QString& typist : typists) {
            const QString user = typist.section(u'@', 0, 0);
            const QString thread = typist.section(u'@', 1);
            QJsonObject event{{"type", "user_typing"}, {"channel", "C1"}, {"user", user}};
            if (!thread.isEmpty())
                event.insert("thread_ts", thread);
            feed(state(), event);
        }
        TypingLine* conversation = byKey<MessagePane>(screen(), keys::messagePane)->typingLine();
        // The events are folded synchronously: both lines show them already.
        QCOMPARE(conversation->text(), conversationLine);
        QCOMPARE(panel->typingLine()->text(), threadLine);
    }

    void loadFailureShowsRetry()
    {
        // Replaces the working route before the click, so the first load of the thread is the one
        // that fails.
        m_fx.stub().on("GET", "/kavro/conversations/C1/replies", HttpStub::json(500, R"({"error":"boom"})"));
        clickSummary("100.000001");
        QTRY_VERIFY(findByKey<ThreadPanel>(screen(), keys::threadPanel));
        auto* panel = byKey<ThreadPanel>(screen(), keys::threadPanel);
        QTRY_VERIFY(byKey(panel, keys::threadLoadFailed)->isVisible());
        // The failure line stands in place of the list, so the two are not visible together.
        QVERIFY(!panel->list()->isVisible());

        // The server recovers before the button is pressed. The retry has to load the same thread
        // into the open panel, which is why the pointer from above is used again afterwards.
        m_fx.stub().on("GET", "/kavro/conversations/C1/replies", [](const StubRequest& r) {
            return HttpStub::json(repliesOf(r.queryValue("thread_ts")));
        });
        QTest::mouseClick(byKey<QAbstractButton>(panel, keys::threadRetry), Qt::LeftButton);
        QVERIFY(openedPanel("100.000001"));
        QTRY_VERIFY(panel->list()->isVisible());
        QVERIFY(!byKey(panel, keys::threadLoadFailed)->isVisible());
    }

    void longThreadNeverPagesTheChannelHistory()
    {
        // A thread's replies come whole: sixty of them are not a first page of channel history
        // with older messages behind it.
        m_fx.stub().on("GET", "/kavro/conversations/C1/replies", [](const StubRequest& r) {
            const QString root = r.queryValue("thread_ts");
            QJsonArray list{QJsonObject{{"ts", root}, {"user", "u2"}, {"text", "the root"}}};
            // The padding keeps six digits, so the text order of the ts values is also their time
            // order: reply 1 is 100.000101 and reply 60 is 100.000160.
            for (int i = 1; i <= 60; ++i)
                list.append(
                    QJsonObject{{"ts", QStringLiteral("100.%1").arg(100 + i, 6, 10, QLatin1Char('0'))},
                                {"user", "u3"},
                                {"text", QStringLiteral("reply %1").arg(i)},
                                {"thread_ts", root}});
            return HttpStub::json(QJsonDocument(QJsonObject{{"messages", list}}).toJson());
        });
        clickSummary("100.000001");
        // Sixty replies and the root.
        ThreadPanel* panel = openedPanel("100.000001", 61);
        QVERIFY(panel);
        QVERIFY(!panel->list()->mayHaveOlder());

        // Page Up and Page Down in the reply box scroll the replies.
        QScrollBar* bar = panel->list()->verticalScrollBar();
        // One page down from the top has to fit below the maximum. Otherwise the value would be
        // clamped and the exact comparison with pageStep would fail.
        QTRY_VERIFY(bar->maximum() > bar->pageStep());
        bar->setValue(0);
        // The keys go to the reply box and the replies' scroll bar is what moves, so the field has
        // to pass them on.
        ComposerField* field = byKey<Composer>(panel, keys::threadComposer)->field();
        QTest::keyClick(field, Qt::Key_PageDown);
        QCOMPARE(bar->value(), bar->pageStep());
        QTest::keyClick(field, Qt::Key_PageUp);
        QCOMPARE(bar->value(), 0);
    }

    void resolveAndReopenWithRefusals()
    {
        clickSummary("100.000001");
        ThreadPanel* panel = openedPanel("100.000001");
        QVERIFY(panel);
        auto* toggle = byKey<QAbstractButton>(panel, keys::threadResolveToggle);
        auto* badge = byKey(panel, keys::threadResolvedBadge);
        QVERIFY(!badge->isVisible());
        const QByteArray base = "/kavro/conversations/C1/threads/100.000001/";

        // Refused: shown at once, then back, with a notice.
        m_fx.stub().on("POST", base + "resolve", HttpStub::json(403, R"({"error":"not_allowed"})"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        // Checked without a wait: the badge must appear with the click, before any answer can have
        // been processed.
        QVERIFY(badge->isVisible());
        QCOMPARE(toggle->text(), QStringLiteral("Reopen"));
        // The notice marks the arrival of the refusal. Only after it can the badge and the label
        // be expected in their old state.
        QTRY_COMPARE(screen()->noticeText(), QStringLiteral("Couldn't resolve this thread"));
        QVERIFY(!badge->isVisible());
        QCOMPARE(toggle->text(), QStringLiteral("Resolve"));

        // Accepted, then a refused reopen puts the badge back.
        m_fx.stub().on("POST", base + "resolve", HttpStub::json("{}"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        // The refused request counts as well, so the accepted one is the second.
        QTRY_COMPARE(countRequests(m_fx.stub(), "POST", base + "resolve"), 2);
        m_fx.stub().on("POST", base + "reopen", HttpStub::json(500, R"({"error":"x"})"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!badge->isVisible());
        // The text differs from the notice of the refused resolve, so that older one cannot
        // satisfy this wait.
        QTRY_COMPARE(screen()->noticeText(), QStringLiteral("Couldn't reopen this thread"));
        QVERIFY(badge->isVisible());
        QCOMPARE(toggle->text(), QStringLiteral("Reopen"));
    }

    void threadsViewKeyboard_data()
    {
        // Each letter is one key press, D for down and U for up, starting with no row focused.
        QTest::addColumn<QString>("presses");
        QTest::addColumn<QString>("focused");
        // The first press lands on row 0 and the second on row 1. Going down from none does not
        // skip the first row.
        QTest::newRow("down twice from none: second row") << "DD"
                                                          << "200.000001";
        // There are three rows, so the third press reaches the last and the other two change
        // nothing.
        QTest::newRow("down five times: stays on the last") << "DDDDD"
                                                            << "100.000002";
        QTest::newRow("up from none: first row") << "U"
                                                 << "100.000001";
        QTest::newRow("up from the first: stays") << "DUU"
                                                  << "100.000001";
    }

    void threadsViewKeyboard()
    {
        QFETCH(QString, presses);
        QFETCH(QString, focused);
        ThreadsView* view = threadsWithoutFocus();
        QVERIFY(view);
        // Counts threads and not replies: one of the three rows has has_unread, whatever its
        // reply_count.
        QCOMPARE(view->countText(), QStringLiteral("1 unread"));
        for (const QChar key : presses)
            QTest::keyClick(view, key == u'D' ? Qt::Key_Down : Qt::Key_Up);
        auto* list = byKey<RowListView>(view, keys::threadsList);
        // The mark and the row are separate elements, so equal rectangles show that the mark lies
        // on the expected row.
        QCOMPARE(list->elementRect(keys::threadRowFocused), list->elementRect(keys::threadRow(focused)));
    }

    // What a screen reader says for a row: where, who, what, how many replies, and unread.
    void rowsHaveSpokenNames()
    {
        ThreadsView* threads = threadsWithoutFocus();
        QVERIFY(threads);
        const RowListView::Delegate& rows = byKey<RowListView>(threads, keys::threadsList)->delegate();
        QStringList names;
        for (qsizetype i = 0; i < byKey<RowListView>(threads, keys::threadsList)->rowCount(); ++i)
            names.append(rows.accessibleName(i));
        // The fallbacks show in the last two names: a direct message has no channel name to read
        // out, and an empty text is read as a deleted message. My own id becomes "me", and a
        // single reply has no plural.
        QCOMPARE(names, (QStringList{"#general, ann, plan, 3 replies, unread",
                                     "direct message, ann, dm root, 1 reply",
                                     "#general, me, (message deleted), 1 reply"}));
        go(View::activity);
        auto* activity = byKey<ActivityView>(screen(), keys::activityView);
        // Row 0 is the newest item, bo's reply with ts 100.000006. The ts counts seconds from the
        // epoch, so in UTC it falls in the first minutes of 1 January.
        QCOMPARE(activity->list()->delegate().accessibleName(0),
                 QStringLiteral("bo mentioned you in #general, Jan 1, <@u1> look"));
    }

    void opensFromThreadsViewIntoTheReplyBox()
    {
        ThreadsView* view = threadsWithoutFocus();
        QVERIFY(view);
        // T with no focused row does nothing.
        QTest::keyClick(view, Qt::Key_T);
        QCOMPARE(screen()->view(), View::threads);
        // Focuses the first row, and T then opens that row's thread.
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_T);
        QCOMPARE(screen()->view(), View::home);
        ThreadPanel* panel = openedPanel("100.000001");
        QVERIFY(panel);
        // The thread's conversation has to be selected as well, since the panel stands beside it.
        QCOMPARE(state()->selectedId().value_or(QString()), QStringLiteral("C1"));
        QTRY_VERIFY(panel->composer()->field()->hasFocus());

        // A click on a row opens it too; Escape in the view goes back without opening anything.
        go(View::threads);
        view = byKey<ThreadsView>(screen(), keys::threadsView);
        QTRY_VERIFY(view->isServerMode());
        clickElement(view->list(), keys::threadRow("100.000002"));
        QVERIFY(openedPanel("100.000002"));
        go(View::threads);
        view = byKey<ThreadsView>(screen(), keys::threadsView);
        // Escape goes to the view only while it holds the keyboard, so the focus has to arrive
        // first.
        QTRY_VERIFY(view->hasFocus());
        QTest::keyClick(view, Qt::Key_Escape);
        QCOMPARE(screen()->view(), View::home);
    }

    void threadsViewLocalAndEmpty_data()
    {
        QTest::addColumn<QByteArray>("serverThreads"); // empty: the server has no such route
        QTest::addColumn<QByteArray>("history");
        QTest::addColumn<QStringList>("rows");
        // Empty when nothing is unread; the view does not write "0 unread".
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("hint");
        QTest::newRow("local: followed threads, unread first")
            << QByteArray() << kGeneralHistory
            << QStringList{"thread-row-C1-100.000001", "thread-row-C1-100.000002"} << "1 unread" << false;
        QTest::newRow("local, nothing followed: both lines")
            << QByteArray() << QByteArray(R"({"messages":[{"ts":"1.0","user":"u2","text":"x"}]})")
            << QStringList{} << QString() << true;
        // An empty answer is still an answer. The view stays in server mode and does not fall back
        // to the followed threads that this history contains.
        QTest::newRow("server's empty list: title only")
            << QByteArray(R"({"threads":[]})") << kGeneralHistory << QStringList{} << QString() << false;
    }

    void threadsViewLocalAndEmpty()
    {
        QFETCH(QByteArray, serverThreads);
        QFETCH(QByteArray, history);
        // init has already opened a screen with the default history, so it is closed and opened
        // again with the routes of this row.
        m_fx.close();
        QVERIFY(m_fx.open([&](HttpStub& stub) {
            threadRoutes(stub);
            // Registered after threadRoutes, so this answer takes the place of the default
            // history.
            stub.on("GET", "/kavro/conversations/C1/history", HttpStub::json(history));
            if (!serverThreads.isEmpty())
                stub.on("GET", "/kavro/threads", HttpStub::json(serverThreads));
        }));
        go(View::threads);
        // The view may also report no server mode while it still waits for the answer, so the
        // request is awaited before the mode is looked at.
        QTRY_COMPARE(countRequests(m_fx.stub(), "GET", "/kavro/threads"), 1);
        auto* view = byKey<ThreadsView>(screen(), keys::threadsView);
        QTRY_COMPARE(view->isServerMode(), !serverThreads.isEmpty());
        QCOMPARE(view->rowKeys(), fetch<QStringList>("rows"));
        QCOMPARE(view->countText(), fetch<QString>("count"));
        auto* empty = byKey(view, keys::threadsEmpty);
        // The empty state must be visible exactly when there are no rows.
        QCOMPARE(empty->isVisible(), view->rowKeys().isEmpty());
        if (empty->isVisible()) {
            bool hintShown = false;
            // The second line may exist and be hidden, so its text alone does not count.
            for (auto* text : empty->findChildren<PaneText*>())
                hintShown |= text->isVisible() && text->text().startsWith("Threads you start");
            QCOMPARE(hintShown, fetch<bool>("hint"));
        }
    }

    void activityFilters_data()
    {
        // Item keys are built from kind, conversation, ts and reaction name. Items that are not
        // reactions have no name and end in a dash. One message can give several items: 100.000001
        // appears as a mention and as a thread.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("all") << "all"
                             << QStringList{
                                    "activity-mention-C1-100.000006-", "activity-thread-C1-100.000001-",
                                    "activity-mention-C1-100.000001-", "activity-thread-C1-100.000002-",
                                    "activity-reaction-C1-100.000002-thumbsup"};
        QTest::newRow("mentions") << "mentions"
                                  << QStringList{"activity-mention-C1-100.000006-",
                                                 "activity-mention-C1-100.000001-"};
        QTest::newRow("reactions") << "reactions" << QStringList{"activity-reaction-C1-100.000002-thumbsup"};
        QTest::newRow("threads") << "threads"
                                 << QStringList{"activity-thread-C1-100.000001-",
                                                "activity-thread-C1-100.000002-"};
    }

    void activityFilters()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, items);
        go(View::activity);
        auto* view = byKey<ActivityView>(screen(), keys::activityView);
        QTest::mouseClick(byKey<QAbstractButton>(view, keys::activityFilter(filter)), Qt::LeftButton);
        QStringList shown;
        for (const ActivityItem& item : view->shown())
            shown.append(item.key());
        // Items with the same time keep no defined order among themselves.
        QCOMPARE(QSet<QString>(shown.begin(), shown.end()), QSet<QString>(items.begin(), items.end()));
        // The items above come from the view's data. This checks that each of them also has a
        // place in the list.
        for (const QString& key : items)
            QVERIFY2(!view->list()->elementRect(key).isEmpty(), qPrintable(key));
        QVERIFY(byKey<QAbstractButton>(view, keys::activityFilter(filter))->isChecked());
    }

    void activityEmptyAndActionLine()
    {
        go(View::activity);
        auto* view = byKey<ActivityView>(screen(), keys::activityView);
        QTest::mouseClick(byKey<QAbstractButton>(view, keys::activityFilter("reactions")), Qt::LeftButton);
        // The reaction name thumbsup from the history is shown as its glyph.
        QCOMPARE(view->actionLine(view->shown().value(0)), QStringLiteral("ann reacted to your message  👍"));
        // The reaction goes: the list is recomputed and says why it is empty.
        feed(state(), {{"type", "reaction_removed"},
                       {"channel", "C1"},
                       {"ts", "100.000002"},
                       {"reactions", QJsonArray{}}});
        QTRY_VERIFY(byKey(view, keys::activityEmpty)->isVisible());
        QStringList texts;
        for (auto* text : byKey(view, keys::activityEmpty)->findChildren<PaneText*>())
            texts.append(text->text());
        // The wording belongs to the chosen filter, which stays on reactions when its last item
        // goes.
        QCOMPARE(texts, (QStringList{"Nothing here yet", "Reactions to your messages show up here."}));
    }

    void activityKeyboard()
    {
        go(View::activity);
        auto* view = byKey<ActivityView>(screen(), keys::activityView);
        QTRY_VERIFY(view->hasFocus());
        const qsizetype n = view->shown().size();
        QCOMPARE(n, 5);
        // Asks the list which row lies under the middle of the mark, so it checks where the mark
        // stands and not just the index.
        auto focusedKey = [&] {
            const QRect mark = view->list()->elementRect(keys::activityFocused);
            return view->list()->elementAt(mark.center());
        };
        QTest::keyClick(view, Qt::Key_Up);
        QCOMPARE(view->focusIndex(), 0);
        // Seven presses for five items. Four are enough to reach the last one, and the others show
        // that the focus stops there.
        for (int i = 0; i < n + 2; ++i)
            QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->focusIndex(), n - 1);
        QCOMPARE(focusedKey(), view->shown().last().key());

        // A newer item arrives on top: the index stays, so the mark moves on to the item above it.
        QTest::keyClick(view, Qt::Key_Up);
        // With five items, Up moves the focus from index 4 to 3, and this remembers the item at
        // index 2. The new item on top pushes it to index 3, where the mark has stayed.
        const QString before = view->shown().at(n - 3).key();
        feed(state(),
             messageEvent({{"channel", "C1"}, {"ts", "100.000020"}, {"user", "u2"}, {"text", "<@u1> new"}}));
        QTRY_COMPARE(view->shown().size(), n + 1);
        QCOMPARE(view->focusIndex(), n - 2);
        QCOMPARE(focusedKey(), before);
    }

    // The focused row's mark shows only while the view holds the keyboard: F6 to the top bar takes
    // it away (the ring shows there instead), a click on the view brings it back.
    void activityFocusMarkFollowsTheKeyboard()
    {
        go(View::activity);
        auto* view = byKey<ActivityView>(screen(), keys::activityView);
        QTRY_VERIFY(view->hasFocus());
        // Reads a pixel at the left edge of the focused row and compares it with the accent
        // colour, so it tests what is painted and not what the list believes to be focused.
        const auto markShown = [&] {
            const QRect mark = view->list()->elementRect(keys::activityFocused);
            const QImage shot = view->list()->viewport()->grab().toImage();
            return shot.pixelColor(mark.left(), mark.center().y()) == OstrelTheme::of(view).accent;
        };
        QVERIFY(markShown());
        QTest::keyClick(view, Qt::Key_F6);
        QTRY_COMPARE(screen()->ringedRegion(), screen()->regionNode(ShellRegion::historyAndSearchToolbar));
        QVERIFY(!view->hasFocus());
        QVERIFY(!markShown());
        // The point must miss the rows, because a click on one opens its conversation and leaves
        // this view.
        QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, QPoint(view->width() / 2, 400));
        QTRY_VERIFY(view->hasFocus());
        QVERIFY(markShown());
        QVERIFY(!screen()->ringedRegion());
    }

    void activityRowActions()
    {
        // Another conversation is selected first, so that ending up in General can only come from
        // the click.
        QVERIFY(finish(state()->select("D1")));
        go(View::activity);
        auto* view = byKey<ActivityView>(screen(), keys::activityView);
        // A mention at the top level opens only its conversation.
        clickElement(view->list(), "activity-mention-C1-100.000001-");
        QCOMPARE(screen()->view(), View::home);
        QTRY_COMPARE(state()->selectedId().value_or(QString()), QStringLiteral("C1"));
        // The mention is in a thread's root, which stands in the channel itself, so no thread is
        // opened for it.
        QVERIFY(!state()->threadTs());

        // A mention in a thread reply opens its conversation and then the thread, by keyboard.
        QVERIFY(finish(state()->select("D1")));
        go(View::activity);
        view = byKey<ActivityView>(screen(), keys::activityView);
        QTRY_VERIFY(view->hasFocus());
        // Return acts on the focused row, which is the first one on entry, so the newest item has
        // to be the mention from the reply.
        QCOMPARE(view->shown().first().key(), QStringLiteral("activity-mention-C1-100.000006-"));
        QTest::keyClick(view, Qt::Key_Return);
        // The thread that opens is the one the reply belongs to, named by its root 100.000001 and
        // not by the reply's own ts 100.000006.
        QVERIFY(openedPanel("100.000001"));
        QCOMPARE(state()->selectedId().value_or(QString()), QStringLiteral("C1"));
    }
};

OSTREL_GUI_TEST_MAIN(TstThreadsActivityViews)
#include "tst_threads_activity_views.moc"
