// The workspace screen: the rail's strip and More menu, the primary size class, the keyboard
// shortcuts, focus-region rotation, the resize handle and the search panel.

#include "app_controllers.h"
#include "common/element_keys.h"
#include "conversation/conversation_area.h"
#include "conversation/profile_panel.h"
#include "conversation/thread_panel.h"
#include "navigation/activity_view.h"
#include "navigation/search_panel.h"
#include "navigation/threads_view.h"
#include "shell/nav_tab_strip.h"
#include "shell/sidebar_resize_handle.h"
#include "shell/workspace_rail.h"
#include "shell/workspace_screen.h"
#include "sidebar/sidebar_list.h"
#include "sidebar_width_controller.h"
#include "support/by_key.h"
#include "support/screen_fixture.h"
#include "support/test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace ostrel;
using namespace ostrel::test;
using View = WorkspaceScreen::View;

// Exercises the whole workspace screen with clicks, keys and store notices, on a fixture backed by
// a stub server. The device set-up is done once, while the fixture is opened and closed around
// each test, so no view, selection or reply carries over. Tests find widgets by their element keys
// and read the result from the screen's getters, the widgets and the stub's request counts.
// Replies and deferred deletions need the event loop, so those checks wait, while layout and view
// changes are compared at once. The metatype declarations let the enum types travel through test
// data and comparisons.
Q_DECLARE_METATYPE(View)
Q_DECLARE_METATYPE(ShellRegion)

class TstWorkspaceScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void stripAndMore_data();
    void stripAndMore();
    void moreMenuChoosesHome();
    void primarySize();
    void shortcuts_data();
    void shortcuts();
    void markAllReadFailure();
    void regionRotation();
    void secondaryRegionFollowsToggle();
    void resizeHandle();
    void searchClosesOnGo();
    void helpDialogOverBarrier();
    void switcherAndBrowserOpen();
    void skipsUnrelatedNotices_data();
    void skipsUnrelatedNotices();

private:
    // Asked for anew on each use, since the fixture is reopened for every test; a pointer kept
    // from an earlier test would be stale.
    WorkspaceScreen* screen() const { return m_fx.screen(); }
    // Opens a view the way a member does: by its tab on the rail.
    void go(View view) const;
    // The region the focus ring shows, if any.
    std::optional<ShellRegion> ringedRegion() const;

    ScreenFixture m_fx;
};

// Clicks the tab on the rail, so the view must have an entry in the map and its tab must be on the
// bar, not in the More menu. A failed comparison here returns from this helper only; the calling
// test runs on, though it is marked as failed.
void TstWorkspaceScreen::go(View view) const
{
    static const QHash<View, const char*> tabs{
        {View::home, "home"}, {View::threads, "threads"}, {View::activity, "activity"}};
    NavTabStrip* strip = screen()->findChild<WorkspaceRail*>()->strip();
    QTest::mouseClick(byKey<QAbstractButton>(strip, keys::navTab(tabs.value(view))), Qt::LeftButton);
    QCOMPARE(screen()->view(), view);
}

// Turns the ringed widget back into its region by comparing it with each region's node. The walk
// relies on the enum values running without gaps from the toolbar to the control strip.
std::optional<ShellRegion> TstWorkspaceScreen::ringedRegion() const
{
    for (int r = int(ShellRegion::historyAndSearchToolbar); r <= int(ShellRegion::controlStrip); ++r) {
        const auto region = ShellRegion(r);
        // The first test rules out a null ring, which would otherwise equal the null node of a
        // region that is not there.
        if (screen()->ringedRegion() && screen()->ringedRegion() == screen()->regionNode(region))
            return region;
    }
    return std::nullopt;
}

void TstWorkspaceScreen::initTestCase()
{
    m_fx.installDevice();
}

// Qt Test calls this before every test function and again before every data row, so each shortcut
// row starts from a newly opened screen.
void TstWorkspaceScreen::init()
{
    // The stub is prepared as part of opening, so the reply is ready before any test can ask for
    // it. The count of 3 turns up again in the notice that shortcuts() expects.
    QVERIFY(m_fx.open(
        [](HttpStub& stub) { stub.on("POST", "/kavro/read-all", HttpStub::json(R"({"cleared":3})")); }));
}

// Runs after each row too, also when the row failed.
void TstWorkspaceScreen::cleanup()
{
    m_fx.close();
}

void TstWorkspaceScreen::stripAndMore_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QStringList>("onBar");
    QTest::addColumn<QStringList>("moreKeys");

    // The menu entries' exact key texts, "more-{id}-{cause}", as the design writes them.
    const QStringList always{"more-canvases-permanent", "more-files-permanent", "more-automations-permanent"};
    QTest::newRow("tall") << 800 << QStringList{} << QStringList{"home", "threads", "activity"} << always;
    // The smallest height that holds three tabs. Together with the next row it pins the limit to
    // the pixel.
    QTest::newRow("264 fits three") << 264 << QStringList{} << QStringList{"home", "threads", "activity"}
                                    << always;
    // One pixel less moves the last tab into the menu, ahead of the permanent entries.
    QTest::newRow("263 overflows activity")
        << 263 << QStringList{} << QStringList{"home", "threads"}
        << QStringList{"more-activity-overflow", "more-canvases-permanent", "more-files-permanent",
                       "more-automations-permanent"};
    // There is ample height here, so the cause in the key must be "hidden" and not "overflow".
    QTest::newRow("threads hidden") << 800 << QStringList{"threads"} << QStringList{"home", "activity"}
                                    << QStringList{"more-threads-hidden", "more-canvases-permanent",
                                                   "more-files-permanent", "more-automations-permanent"};
    // Home stays on the bar however little room there is; the other two move to the menu in their
    // bar order.
    QTest::newRow("tiny keeps home") << 100 << QStringList{} << QStringList{"home"}
                                     << QStringList{"more-threads-overflow", "more-activity-overflow",
                                                    "more-canvases-permanent", "more-files-permanent",
                                                    "more-automations-permanent"};
}

void TstWorkspaceScreen::stripAndMore()
{
    QFETCH(int, height);
    QFETCH(QStringList, hidden);
    // A strip on its own, without the screen, so its height can be set freely.
    NavTabStrip strip;
    // The hidden set and the size are both given before show(), so the tabs are judged with both
    // in force.
    strip.setHidden(QSet<QString>(hidden.begin(), hidden.end()));
    strip.resize(68, height);
    strip.show();
    QStringList onBar;
    // Collects ids in this fixed order, so the check covers which tabs exist, not where they
    // stand. The last three ids are tried to show that they get no tab at any height.
    for (const char* id : {"home", "threads", "activity", "canvases", "files", "automations"}) {
        if (findByKey(strip, keys::navTab(id)))
            onBar.append(id);
    }
    QCOMPARE(onBar, fetch<QStringList>("onBar"));
    QVERIFY(findByKey(strip, keys::navMore));
    // Built without a parent, so the test owns the menu and the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(strip.buildMoreMenu(nullptr));
    QStringList keys;
    // The menu's own order is kept, so the comparison fails on a wrong order as well as on a wrong
    // entry.
    for (QAction* action : menu->actions())
        keys.append(action->objectName());
    QCOMPARE(keys, fetch<QStringList>("moreKeys"));
}

void TstWorkspaceScreen::moreMenuChoosesHome()
{
    // Starts away from home, so that arriving there proves the menu entry did something.
    go(View::activity);
    NavTabStrip* strip = screen()->findChild<WorkspaceRail*>()->strip();
    QVERIFY(byKey<QAbstractButton>(strip, keys::navTab("activity"))->isChecked());
    std::unique_ptr<QMenu> menu(strip->buildMoreMenu(nullptr));
    // Triggering the action stands for choosing it; the menu need not be shown. Files has no view
    // of its own here and leads to home.
    byKey<QAction>(menu, "more-files-permanent")->trigger();
    QCOMPARE(screen()->view(), View::home);
    QVERIFY(byKey<QAbstractButton>(strip, keys::navTab("home"))->isChecked());
    QVERIFY(!findByKey<QAbstractButton>(strip, keys::navTab("files")));

    QTest::mouseClick(byKey<QAbstractButton>(strip, keys::navTab("threads")), Qt::LeftButton);
    QCOMPARE(screen()->view(), View::threads);
    QVERIFY(findByKey(screen(), keys::threadsView));
    // The sidebar is hidden rather than removed: the lookup still finds it.
    QVERIFY(!byKey(screen(), keys::sidebar)->isVisible());
}

void TstWorkspaceScreen::primarySize()
{
    // 1400 - (260 + 9 + 68) = 1063.
    QCOMPARE(screen()->primaryViewSize(), PrimaryViewSize::large);
    QCOMPARE(byKey(screen(), keys::primaryView)->width(), 1063);
    // The profile takes 400 pixels from the primary view, 1063 - 400 = 663, which drops it to the
    // small class.
    QVERIFY(finish(m_fx.state()->openProfile("u2")));
    QVERIFY(screen()->isSecondaryShown());
    QCOMPARE(screen()->primaryViewSize(), PrimaryViewSize::small); // 663
    QCOMPARE(byKey(screen(), keys::secondaryView)->width(), 400);
    go(View::threads);
    QCOMPARE(screen()->primaryViewSize(), PrimaryViewSize::large); // no sidebar, no secondary

    // Nothing selected: the conversation area says so.
    auto bare = makeStore(m_fx.stub());
    // The store is declared before the area, so it outlives the widget that was given a plain
    // pointer to it.
    ConversationArea area(bare.get());
    area.show();
    QVERIFY(byKey<QLabel>(area, keys::selectConversation)->isVisible());
    QCOMPARE(byKey<QLabel>(area, keys::selectConversation)->text(), QString("Select a conversation"));
}

void TstWorkspaceScreen::shortcuts_data()
{
    // Columns give the view to start from, the key with its modifiers, the view expected
    // afterwards, how many quick-switch signals are due and the path that must be posted. An empty
    // path means that neither read request may be sent.
    QTest::addColumn<View>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<View>("view");
    QTest::addColumn<int>("quickSwitches");
    QTest::addColumn<QByteArray>("request");

    // Held as ints so that combinations such as ctrl | shift stay ints, as the column type
    // demands; Qt Test rejects a value of another type.
    const int ctrl = Qt::ControlModifier;
    const int cmd = Qt::MetaModifier;
    const int shift = Qt::ShiftModifier;
    QTest::newRow("Ctrl+Shift+T") << View::home << int(Qt::Key_T) << (ctrl | shift) << View::threads << 0
                                  << QByteArray();
    QTest::newRow("Cmd+Shift+T") << View::home << int(Qt::Key_T) << (cmd | shift) << View::threads << 0
                                 << QByteArray();
    QTest::newRow("Cmd+Shift+A") << View::home << int(Qt::Key_A) << (cmd | shift) << View::activity << 0
                                 << QByteArray();
    QTest::newRow("Ctrl+K") << View::home << int(Qt::Key_K) << ctrl << View::home << 1 << QByteArray();
    QTest::newRow("Cmd+K") << View::home << int(Qt::Key_K) << cmd << View::home << 1 << QByteArray();
    // Starts from activity, because a jump home could not be seen from home.
    QTest::newRow("Ctrl+1 goes home")
        << View::activity << int(Qt::Key_1) << ctrl << View::home << 0 << QByteArray();
    // The digit shortcuts answer to Control alone, unlike the letter shortcuts above, which take
    // either modifier.
    QTest::newRow("Cmd+1 nothing") << View::activity << int(Qt::Key_1) << cmd << View::activity << 0
                                   << QByteArray();
    QTest::newRow("Ctrl+2 threads") << View::home << int(Qt::Key_2) << ctrl << View::threads << 0
                                    << QByteArray();
    // The bar has three tabs, so position 4 is past the end and the view must stay as it was.
    QTest::newRow("Ctrl+4 nothing") << View::activity << int(Qt::Key_4) << ctrl << View::activity << 0
                                    << QByteArray();
    QTest::newRow("Ctrl+9 nothing") << View::activity << int(Qt::Key_9) << ctrl << View::activity << 0
                                    << QByteArray();
    // Plain Escape marks just the selected conversation, C1; with Shift it goes to the path for
    // all of them.
    QTest::newRow("Escape marks current") << View::home << int(Qt::Key_Escape) << 0 << View::home << 0
                                          << QByteArray("/kavro/conversations/C1/read");
    QTest::newRow("Shift+Escape marks all")
        << View::home << int(Qt::Key_Escape) << shift << View::home << 0 << QByteArray("/kavro/read-all");
}

void TstWorkspaceScreen::shortcuts()
{
    QFETCH(View, start);
    QFETCH(QByteArray, request);
    go(start);
    const QByteArray paths[] = {"/kavro/conversations/C1/read", "/kavro/read-all"};
    // Counts are taken after the start view is reached and compared as differences, so requests
    // sent while the screen opened do not matter.
    const qsizetype before[] = {countRequests(m_fx.stub(), "POST", paths[0]),
                                countRequests(m_fx.stub(), "POST", paths[1])};
    // The spy must exist before the key is pressed, or the signal would be missed.
    QSignalSpy quick(screen(), &WorkspaceScreen::quickSwitchRequested);
    QTest::keyClick(screen(), Qt::Key(fetch<int>("key")), Qt::KeyboardModifiers(fetch<int>("modifiers")));
    QCOMPARE(screen()->view(), fetch<View>("view"));
    QCOMPARE(quick.size(), fetch<int>("quickSwitches"));
    // The expected request is waited for first, which also gives a stray one time to arrive before
    // the second loop looks. For Shift+Escape, paths[1] must rise by one and then paths[0] must
    // still equal before[0].
    for (int i = 0; i < 2; ++i) {
        if (paths[i] == request)
            QTRY_COMPARE(countRequests(m_fx.stub(), "POST", paths[i]), before[i] + 1);
    }
    for (int i = 0; i < 2; ++i) {
        if (paths[i] != request)
            QCOMPARE(countRequests(m_fx.stub(), "POST", paths[i]), before[i]);
    }
    if (request == "/kavro/read-all")
        QTRY_COMPARE(screen()->noticeText(), QString("Marked 3 conversations as read"));
}

void TstWorkspaceScreen::markAllReadFailure()
{
    // Takes the place of the successful reply set in init(), for this test alone, since the next
    // one opens the fixture again.
    m_fx.stub().on("POST", "/kavro/read-all", HttpStub::json(500, R"({"error":"boom"})"));
    QTest::keyClick(screen(), Qt::Key_Escape, Qt::ShiftModifier);
    QTRY_COMPARE(screen()->noticeText(), QString("Could not mark everything as read"));
}

void TstWorkspaceScreen::regionRotation()
{
    // Sends F6, with Shift to go backwards, to the focused widget as a real key press would, or to
    // the screen if nothing has the focus. Returns the region ringed afterwards, so each call is
    // both a step and its result.
    const auto press = [this](bool back) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : screen();
        QTest::keyClick(target, Qt::Key_F6, back ? Qt::ShiftModifier : Qt::NoModifier);
        return ringedRegion();
    };
    // Focus in no region: forwards the top bar, backwards the last present region.
    screen()->setFocus();
    QCOMPARE(press(false), ShellRegion::historyAndSearchToolbar);
    screen()->setFocus();
    // The secondary pane is closed, so the primary view is the last region present.
    QCOMPARE(press(true), ShellRegion::primaryView);

    go(View::threads);
    // Focus goes back to the screen itself, outside all regions, because the tab click in go() may
    // have left it on the rail.
    screen()->setFocus();
    QCOMPARE(press(false), ShellRegion::historyAndSearchToolbar);
    QCOMPARE(press(false), ShellRegion::tablist);
    QCOMPARE(press(false), ShellRegion::workspacesTablist);
    QCOMPARE(press(false), ShellRegion::primaryView); // the sidebar is absent
    // Past the last region the rotation wraps round to the first, and the next line wraps back the
    // other way.
    QCOMPARE(press(false), ShellRegion::historyAndSearchToolbar);
    QCOMPARE(press(true), ShellRegion::primaryView);

    go(View::home);
    screen()->setFocus();
    // Three steps pass the top bar, the tab list and the workspaces list. The fourth reaches the
    // sidebar's region, which the threads view had to skip.
    press(false);
    press(false);
    press(false);
    QCOMPARE(press(false), ShellRegion::navigationArea);
}

void TstWorkspaceScreen::secondaryRegionFollowsToggle()
{
    QVERIFY(!screen()->isSecondaryShown());
    QVERIFY(finish(m_fx.state()->openProfile("u2")));
    QVERIFY(screen()->isSecondaryShown());
    QVERIFY(findByKey(screen(), keys::profilePanel));
    QTest::keyClick(screen(), Qt::Key_Period, Qt::ControlModifier);
    QVERIFY(!screen()->isSecondaryShown());
    // The pane is hidden but stays in the widget tree, so the lookup still succeeds.
    QVERIFY(!byKey(screen(), keys::secondaryView)->isVisible());
    // The same chord with Meta brings the pane back without the profile being opened again.
    QTest::keyClick(screen(), Qt::Key_Period, Qt::MetaModifier);
    QVERIFY(screen()->isSecondaryShown());
}

void TstWorkspaceScreen::resizeHandle()
{
    auto* handle = byKey<SidebarResizeHandle>(screen(), keys::sidebarResizeHandle);
    QWidget* sidebar = byKey(screen(), keys::sidebar);
    QCOMPARE(sidebar->width(), 260);
    QSignalSpy commits(handle, &SidebarResizeHandle::commit);

    // The drag runs from x = 4 to x = 34, so the sidebar grows by 30, from 260 to 290.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(4, 100));
    QTest::mouseMove(handle, QPoint(34, 100));
    QVERIFY(handle->isDragging());
    QCOMPARE(sidebar->width(), 290);
    QCOMPARE(handle->bar()->width() >= 1, true);
    // A cancelled drag keeps the width and saves nothing.
    handle->cancelDrag();
    QVERIFY(!handle->isDragging());
    QCOMPARE(sidebar->width(), 290);
    // Neither the move nor the cancel may commit; a commit is what the key steps below are counted
    // by.
    QCOMPARE(commits.size(), 0);

    handle->setFocus();
    // An arrow key moves the edge by 16 pixels, 290 to 274 and back, and each press commits
    // straight away because there is no release to wait for.
    QTest::keyClick(handle, Qt::Key_Left);
    QCOMPARE(sidebar->width(), 274);
    QCOMPARE(commits.size(), 1);
    QTest::keyClick(handle, Qt::Key_Right);
    QCOMPARE(sidebar->width(), 290);
    QCOMPARE(commits.size(), 2);
    // The width reaches the device file some time after the commit, so its appearance is waited
    // for.
    QTRY_VERIFY(QFile::exists(m_fx.devicePath("sidebar_width.json")));
}

void TstWorkspaceScreen::searchClosesOnGo()
{
    auto* field = byKey<QLineEdit>(screen(), keys::searchField);
    QCOMPARE(field->placeholderText(), QString("Search Vennick"));
    // Control+F is sent to the screen and must put the focus in the field, where the text is typed
    // next.
    QTest::keyClick(screen(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(field->hasFocus());
    QTest::keyClicks(field, "  ");
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(!screen()->isSearchOpen()); // blank text searches nothing
    QTest::keyClicks(field, "plan");
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(screen()->isSearchOpen());
    QVERIFY(findByKey(screen(), keys::searchPanel));
    // Leaving the view closes the search, and coming back must not open it again.
    go(View::activity);
    go(View::home);
    QVERIFY(!screen()->isSearchOpen());
    QVERIFY(!findByKey(screen(), keys::searchPanel));
    // The views replaced on the way go from the event loop; only then is the live area's label the
    // one found.
    QTRY_COMPARE(screen()->findChildren<QLabel*>(keys::selectConversation).size(), 1);
    QCOMPARE(byKey<QLabel>(screen(), keys::selectConversation)->isVisible(), false); // C1 selected
    // The title shows that the conversation selected before the search is still the one on view.
    QVERIFY(byKey<QLabel>(screen(), keys::channelTitle)->text().contains("general"));
}

void TstWorkspaceScreen::helpDialogOverBarrier()
{
    QTest::mouseClick(byKey(screen(), keys::topBarHelpButton), Qt::LeftButton);
    QDialog* help = nullptr;
    // The lookup sits inside the waited expression, so it is repeated until the dialog exists and
    // is visible. After that, help is known not to be null.
    QTRY_VERIFY((help = findByKey<QDialog>(screen(), keys::shortcutsHelp)) && help->isVisible());
    // Five sections, a row for each of the 28 entries but the link chord nothing handles, and the
    // window dimmed behind the dialog.
    QCOMPARE(help->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^") + keys::shortcutSection({})))
                 .size(),
             5);
    // The pattern is anchored at the start only, so it matches every object name that begins with
    // the row key. One of the 28 entries has no row, which leaves 27.
    QCOMPARE(
        help->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^") + keys::shortcutRow({}))).size(),
        27);
    // Looked up from the top-level window, not the screen, because the barrier must cover the
    // whole window, as the geometry check confirms.
    auto* barrier = byKey(screen()->window(), keys::modalBarrier);
    QVERIFY(barrier && barrier->isVisible());
    QCOMPARE(barrier->geometry(), screen()->window()->rect());

    QTest::mouseClick(byKey(help, keys::shortcutsHelpClose), Qt::LeftButton);
    // The dialog has to be gone from the widget tree, not merely hidden, and deletion may wait for
    // the event loop.
    QTRY_VERIFY(!findByKey<QDialog>(screen(), keys::shortcutsHelp));
    QTRY_VERIFY(!findByKey(screen()->window(), keys::modalBarrier));
}

void TstWorkspaceScreen::switcherAndBrowserOpen()
{
    // Control+K opens the switcher with its field focused; Escape closes it and lifts the barrier.
    QTest::keyClick(screen(), Qt::Key_K, Qt::ControlModifier);
    QDialog* switcher = nullptr;
    QTRY_VERIFY((switcher = findByKey<QDialog>(screen(), keys::quickSwitcher)) && switcher->isVisible());
    auto* field = byKey<QLineEdit>(switcher, keys::quickSwitcherField);
    QVERIFY(field);
    QCOMPARE(field->placeholderText(), QString("Jump to a channel or a person"));
    // Focus can settle after the dialog becomes visible, so it is waited for.
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QVERIFY(findByKey(screen()->window(), keys::modalBarrier));
    // Sent to the field, not the dialog, to show that the line edit lets Escape through.
    QTest::keyClick(field, Qt::Key_Escape);
    QTRY_VERIFY(!findByKey<QDialog>(screen(), keys::quickSwitcher));
    QTRY_VERIFY(!findByKey(screen()->window(), keys::modalBarrier));

    // The sidebar's "Add channels" offers a menu; "Browse channels" opens the browser, whose close
    // button closes it.
    auto* list = screen()->findChild<SidebarList*>();
    // The button is an element of the list, not a widget of its own, so it is clicked through the
    // list and located by elementRect().
    clickElement(list, keys::newChannelButton);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = findByKey<QMenu>(screen(), keys::addChannelsMenu)) && menu->isVisible());
    QCOMPARE(byKey<QAction>(menu, keys::menuCreateChannel)->text(), QString("Create a new channel"));
    // It opens just under its "+" button, left edges together.
    const QRect plus = list->elementRect(keys::newChannelButton);
    // The menu's geometry is in screen coordinates, so the button's corner is mapped from the
    // list's viewport before the two are compared. QRect's bottom is its last row of pixels: a
    // button 24 high at y = 100 has its foot at 123.
    const QPoint under = list->viewport()->mapToGlobal(plus.bottomLeft());
    // Allows 2 pixels either way on the left and 0 to 4 below: with the foot at 123, the menu's
    // top may lie from 123 to 127. The message prints both positions, since a bare failure would
    // not show how far off it was.
    QVERIFY2(qAbs(menu->geometry().left() - under.x()) <= 2 && menu->geometry().top() >= under.y() &&
                 menu->geometry().top() <= under.y() + 4,
             qPrintable(QStringLiteral("menu at %1,%2; button's foot at %3,%4")
                            .arg(menu->geometry().left())
                            .arg(menu->geometry().top())
                            .arg(under.x())
                            .arg(under.y())));
    byKey<QAction>(menu, keys::menuBrowseChannels)->trigger();
    // Triggering the action from code does not dismiss the popup as a click would, so the test
    // closes it.
    menu->close();
    QDialog* browser = nullptr;
    QTRY_VERIFY((browser = findByKey<QDialog>(screen(), keys::channelBrowser)) && browser->isVisible());
    QCOMPARE(byKey<QLabel>(browser, keys::browseTitle)->text(), QString("Browse channels"));
    QTest::mouseClick(byKey(browser, keys::browseClose), Qt::LeftButton);
    QTRY_VERIFY(!findByKey<QDialog>(screen(), keys::channelBrowser));
}

OSTREL_GUI_TEST_MAIN(TstWorkspaceScreen)
void TstWorkspaceScreen::skipsUnrelatedNotices_data()
{
    QTest::addColumn<ChangeSet>("what");
    QTest::addColumn<bool>("rebuilds");
    QTest::newRow("typing") << ChangeSet(StoreChange::typing) << false;
    // Names C1, the selected conversation: even news about the one on view must not lay the screen
    // out again.
    QTest::newRow("messages") << ChangeSet::messagesOf("C1") << false;
    QTest::newRow("presence") << ChangeSet(StoreChange::presence) << false;
    QTest::newRow("conversations") << ChangeSet(StoreChange::conversations) << false;
    QTest::newRow("selection") << ChangeSet(StoreChange::selection) << false;
    QTest::newRow("members") << ChangeSet(StoreChange::members) << false;
    QTest::newRow("prefs") << ChangeSet(StoreChange::prefs) << true;
    QTest::newRow("side data") << ChangeSet(StoreChange::sideData) << true;
    QTest::newRow("secondary view") << ChangeSet(StoreChange::secondaryView) << true;
    // One relevant change in a mixed set is enough, and the set still causes a single rebuild.
    QTest::newRow("typing with prefs") << ChangeSet(StoreChange::typing | StoreChange::prefs) << true;
}

// The screen lays its panes out again only for notices about the nav items, the banner or the
// secondary pane.
void TstWorkspaceScreen::skipsUnrelatedNotices()
{
    // Opening the screen may already have rebuilt it, so only the difference counts.
    const int before = screen()->rebuildCount();
    // The notice is sent by hand with no change in the store behind it, so the result depends on
    // the set alone. It is checked without waiting, so the screen must react within the emit.
    emit m_fx.state()->changed(fetch<ChangeSet>("what"));
    QCOMPARE(screen()->rebuildCount() - before, fetch<bool>("rebuilds") ? 1 : 0);
}

#include "tst_workspace_screen.moc"
