// The workspace screen from the keyboard: the screen's chords wherever focus is, the ring that
// shows the region F6 moved to, walking the sidebar's rows, and the notices any view can show.

#include "app_controllers.h"
#include "common/element_keys.h"
#include "common/notices.h"
#include "conversation/async_tab.h"
#include "conversation/conversation_header.h"
#include "conversation/header_button.h"
#include "navigation/channel_browser.h"
#include "shell/nav_tab_strip.h"
#include "shell/top_bar.h"
#include "shell/workspace_screen.h"
#include "sidebar/sidebar_list.h"
#include "sidebar/sidebar_menu.h"
#include "sidebar_width_controller.h"
#include "support/by_key.h"
#include "support/screen_fixture.h"
#include "support/test_main.h"
#include "theme/ostrel_theme.h"
#include "timeline/message_pane.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace ostrel;
using namespace ostrel::test;

class TstWorkspaceKeyboard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void chordsReachTheScreenFromAnyFocus_data();
    void chordsReachTheScreenFromAnyFocus();
    void dialogsKeepTheChords_data();
    void dialogsKeepTheChords();
    void sidebarStepsFollowTheDrawnOrder_data();
    void sidebarStepsFollowTheDrawnOrder();
    void focusRingFollowsTheRegion();
    void navStripFromTheKeyboard_data();
    void menusShowTheKeyboardChoice_data();
    void menusShowTheKeyboardChoice();
    void navStripFromTheKeyboard();
    void sidebarRowsFromTheKeyboard();
    void sectionsCollapseFromTheKeyboard();
    void focusedRowStaysInView();
    void noticesFromAChildView();
    void composerTakesTheKeyboard();
    void tabFollowsTheConversationColumn();

private:
    WorkspaceScreen* screen() const { return m_fx.screen(); }
    QString selected() const { return m_fx.state()->selectedId().value_or(QString()); }
    SidebarList* list() const { return screen()->findChild<SidebarList*>(); }
    void focusSidebar() { screen()->regionNode(ShellRegion::navigationArea)->setFocus(Qt::TabFocusReason); }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }

    ScreenFixture m_fx;
};

void TstWorkspaceKeyboard::initTestCase()
{
    m_fx.installDevice();
}

void TstWorkspaceKeyboard::init()
{
    QVERIFY(m_fx.open([](HttpStub& stub) {
        for (const char* id : {"C1", "C2", "C3", "D1", "G1"})
            stub.on("POST", QByteArray("/kavro/conversations/") + id + "/read", HttpStub::json(R"({})"));
    }));
}

void TstWorkspaceKeyboard::cleanup()
{
    m_fx.close();
}

void TstWorkspaceKeyboard::chordsReachTheScreenFromAnyFocus_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("selects"); // the conversation selected afterwards, or empty
    QTest::addColumn<int>("quickSwitches");
    QTest::addColumn<int>("quits");

    const int alt = Qt::AltModifier;
    const int shift = Qt::ShiftModifier;
    // The chords start from C2, between C1 and C3.
    for (const QString& focus : {QStringLiteral("sidebar"), QStringLiteral("search")}) {
        QTest::addRow("%s Alt+Down", qPrintable(focus))
            << focus << int(Qt::Key_Down) << alt << "next" << 0 << 0;
        QTest::addRow("%s Alt+Up", qPrintable(focus))
            << focus << int(Qt::Key_Up) << alt << "previous" << 0 << 0;
        QTest::addRow("%s Alt+Shift+Down", qPrintable(focus))
            << focus << int(Qt::Key_Down) << (alt | shift) << "next unread" << 0 << 0;
        QTest::addRow("%s Ctrl+K", qPrintable(focus))
            << focus << int(Qt::Key_K) << int(Qt::ControlModifier) << QString() << 1 << 0;
        QTest::addRow("%s Ctrl+Q", qPrintable(focus))
            << focus << int(Qt::Key_Q) << int(Qt::ControlModifier) << QString() << 0 << 1;
    }
}

void TstWorkspaceKeyboard::chordsReachTheScreenFromAnyFocus()
{
    QFETCH(QString, focus);
    QFETCH(QString, selects);
    // Start on C2 (the unread private channel), the middle of the channels, so every step moves.
    QVERIFY(finish(m_fx.state()->select("C2")));
    QWidget* target = nullptr;
    if (focus == u"sidebar") {
        // A click on a row gives the list focus, as a member's click does.
        clickElement(list(), keys::conv("C2"));
        target = list();
    } else {
        // The field's own Control+K would cut the text after the cursor.
        auto* field = screen()->findChild<TopBar*>()->searchField();
        field->setText(QStringLiteral("abc"));
        field->setCursorPosition(0);
        target = field;
    }
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);
    QSignalSpy quick(screen(), &WorkspaceScreen::quickSwitchRequested);
    QSignalSpy quits(screen(), &WorkspaceScreen::quitRequested);

    QTest::keyClick(target, Qt::Key(fetch<int>("key")), Qt::KeyboardModifiers(fetch<int>("modifiers")));

    QCOMPARE(quick.size(), fetch<int>("quickSwitches"));
    QCOMPARE(quits.size(), fetch<int>("quits"));
    // Steps from C2: next is C3, previous C1; an unread step just has to move.
    const QString expected = selects == u"next"       ? QStringLiteral("C3")
                             : selects == u"previous" ? QStringLiteral("C1")
                             : selects.isEmpty()      ? QStringLiteral("C2")
                                                      : QString();
    if (!expected.isEmpty())
        QTRY_COMPARE(selected(), expected);
    else
        QTRY_VERIFY(selected() != u"C2");
    if (focus == u"search")
        QCOMPARE(screen()->findChild<TopBar*>()->searchField()->text(), QString("abc"));
}

// A dialog over the screen keeps the screen's chords it has no use for: nothing changes behind it.
void TstWorkspaceKeyboard::dialogsKeepTheChords_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    const int ctrl = Qt::ControlModifier;
    for (const QString& dialog : {QStringLiteral("plain"), QStringLiteral("quick switcher")}) {
        QTest::addRow("%s Alt+Down", qPrintable(dialog))
            << dialog << int(Qt::Key_Down) << int(Qt::AltModifier);
        QTest::addRow("%s Ctrl+2", qPrintable(dialog)) << dialog << int(Qt::Key_2) << ctrl;
        QTest::addRow("%s Ctrl+,", qPrintable(dialog)) << dialog << int(Qt::Key_Comma) << ctrl;
        QTest::addRow("%s Ctrl+K", qPrintable(dialog)) << dialog << int(Qt::Key_K) << ctrl;
        QTest::addRow("%s Ctrl+Shift+A", qPrintable(dialog))
            << dialog << int(Qt::Key_A) << (ctrl | int(Qt::ShiftModifier));
    }
}

void TstWorkspaceKeyboard::dialogsKeepTheChords()
{
    QFETCH(QString, dialog);
    QVERIFY(finish(m_fx.state()->select("C2")));
    std::unique_ptr<QDialog> plain;
    if (dialog == u"plain") {
        // A modal dialog whose focused control leaves the chord alone.
        plain = std::make_unique<QDialog>(screen());
        auto* control = new QWidget(plain.get());
        control->setFocusPolicy(Qt::StrongFocus);
        (new QVBoxLayout(plain.get()))->addWidget(control);
        plain->open();
        QVERIFY(QTest::qWaitForWindowActive(plain.get()));
        control->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), control);
    } else {
        press(Qt::Key_K, Qt::ControlModifier);
        QTRY_VERIFY(QApplication::focusWidget() &&
                    QApplication::focusWidget()->objectName() == keys::quickSwitcherField);
    }
    QSignalSpy quick(screen(), &WorkspaceScreen::quickSwitchRequested);
    QSignalSpy preferences(screen(), &WorkspaceScreen::preferencesRequested);

    press(fetch<int>("key"), Qt::KeyboardModifiers(fetch<int>("modifiers")));

    QCOMPARE(screen()->view(), WorkspaceScreen::View::home);
    QCOMPARE(selected(), QString("C2"));
    QCOMPARE(quick.size(), 0);
    QCOMPARE(preferences.size(), 0);
}

// Alt+Up/Down and Alt+Shift+Up/Down step to the row drawn above or below: Starred (D1) first, the
// channels by the sort mode, then the other direct messages (G1). The server lists C1 C2 C3 D1 G1.
void TstWorkspaceKeyboard::sidebarStepsFollowTheDrawnOrder_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("to");
    const int alt = Qt::AltModifier;
    const int altShift = alt | Qt::ShiftModifier;
    QTest::newRow("down from the last channel to the direct messages")
        << "C3" << int(Qt::Key_Down) << alt << ""
        << "G1";
    QTest::newRow("up from the first channel to the starred row") << "C1" << int(Qt::Key_Up) << alt << ""
                                                                  << "D1";
    QTest::newRow("down from the last row wraps to the first") << "G1" << int(Qt::Key_Down) << alt << ""
                                                               << "D1";
    QTest::newRow("alphabetical: general, quiet, secret")
        << "C1" << int(Qt::Key_Down) << alt << "alphabetical"
        << "C3";
    QTest::newRow("collapsed channels are skipped") << "D1" << int(Qt::Key_Down) << alt << "collapse"
                                                    << "G1";
    // Unread rows drawn: D1 (badge), C1, C2; muted C3 is not unread.
    QTest::newRow("next unread after the starred row") << "D1" << int(Qt::Key_Down) << altShift << ""
                                                       << "C1";
    QTest::newRow("previous unread from the first channel") << "C1" << int(Qt::Key_Up) << altShift << ""
                                                            << "D1";
}

void TstWorkspaceKeyboard::sidebarStepsFollowTheDrawnOrder()
{
    QFETCH(QString, from);
    QFETCH(QString, setup);
    QFETCH(QString, to);
    if (setup == u"alphabetical") {
        m_fx.stub().on("PUT", "/kavro/sidebar-sort", HttpStub::json(R"({})"));
        QVERIFY(finish(m_fx.state()->setSidebarSort(SidebarSort::alphabetical)));
    } else if (setup == u"collapse") {
        list()->toggleSection(QStringLiteral("channels"));
    }
    QVERIFY(finish(m_fx.state()->select(from)));
    focusSidebar();
    press(fetch<int>("key"), Qt::KeyboardModifiers(fetch<int>("modifiers")));
    QTRY_COMPARE(selected(), to);
}

void TstWorkspaceKeyboard::focusRingFollowsTheRegion()
{
    QVERIFY(!screen()->ringedRegion());
    screen()->setFocus();
    press(Qt::Key_F6);
    QWidget* top = screen()->regionNode(ShellRegion::historyAndSearchToolbar);
    QCOMPARE(screen()->ringedRegion(), top);
    auto* ring = byKey(screen(), keys::regionFocusRing);
    QVERIFY(ring && ring->isVisible());
    QCOMPARE(ring->geometry(), QRect(top->mapTo(screen(), QPoint(0, 0)), top->size()));
    // The ring is drawn on the region's edge in the focus colour.
    const QImage shot = screen()->grab().toImage();
    const QPoint edge = ring->geometry().topLeft() + QPoint(1, ring->height() / 2);
    QCOMPARE(QColor(shot.pixel(edge)).name(), QColor(kFocusBlue).name());

    // The next region takes the ring; Shift+F6 gives it back.
    press(Qt::Key_F6);
    QCOMPARE(screen()->ringedRegion(), screen()->regionNode(ShellRegion::tablist));
    press(Qt::Key_F6, Qt::ShiftModifier);
    QCOMPARE(screen()->ringedRegion(), top);

    // Focus leaving the region by other means ends the ring.
    list()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(!screen()->ringedRegion());
    QVERIFY(!ring->isVisible());
}

// From the strip (F6 puts focus there), Tab and the arrows walk its buttons: Home, Threads, Activity
// and More at the default height. Tab leaves the strip after the last; the arrows wrap.
void TstWorkspaceKeyboard::navStripFromTheKeyboard_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("focus"); // a nav button's id, "more", or "out" (not in the strip)
    QTest::newRow("tab to the first") << "tab"
                                      << "home";
    QTest::newRow("tab, tab") << "tab tab"
                              << "threads";
    QTest::newRow("down from the strip") << "down"
                                         << "home";
    QTest::newRow("down, down") << "down down"
                                << "threads";
    QTest::newRow("right steps like down") << "down right"
                                           << "threads";
    QTest::newRow("up wraps to More") << "down up"
                                      << "more";
    QTest::newRow("down wraps to Home") << "up down"
                                        << "home";
    QTest::newRow("backtab from Threads") << "tab tab backtab"
                                          << "home";
    QTest::newRow("tab past the last leaves") << "up tab"
                                              << "out";
    QTest::newRow("after a rebuild") << "rebuild tab tab"
                                     << "threads";
}

void TstWorkspaceKeyboard::navStripFromTheKeyboard()
{
    QFETCH(QString, keys);
    QFETCH(QString, focus);
    QWidget* strip = screen()->regionNode(ShellRegion::tablist);
    strip->setFocus(Qt::TabFocusReason);
    for (const QString& step : keys.split(' ')) {
        if (step == u"rebuild") {
            // Threads hidden and shown again: the buttons are made anew.
            QPointer<QWidget> before = byKey(strip, keys::navTab("threads"));
            m_fx.state()->toggleNavItem(QStringLiteral("threads"));
            m_fx.state()->toggleNavItem(QStringLiteral("threads"));
            QTRY_VERIFY(!before);
            strip->setFocus(Qt::TabFocusReason);
            continue;
        }
        const int key = step == u"tab"       ? Qt::Key_Tab
                        : step == u"backtab" ? Qt::Key_Backtab
                        : step == u"down"    ? Qt::Key_Down
                        : step == u"up"      ? Qt::Key_Up
                                             : Qt::Key_Right;
        press(key, step == u"backtab" ? Qt::ShiftModifier : Qt::NoModifier);
    }
    QWidget* now = QApplication::focusWidget();
    QVERIFY(now);
    if (focus == u"out") {
        QVERIFY(now != strip && !strip->isAncestorOf(now));
        return;
    }
    QWidget* expected = focus == u"more" ? byKey(strip, keys::navMore) : byKey(strip, keys::navTab(focus));
    QCOMPARE(now, expected);
}

// In every menu the entry Down moves to is filled before Return acts on it.
void TstWorkspaceKeyboard::menusShowTheKeyboardChoice_data()
{
    QTest::addColumn<QString>("menu");
    QTest::newRow("More") << "more";
    QTest::newRow("Manage my sidebar") << "manage";
    QTest::newRow("Add channels") << "add";
}

void TstWorkspaceKeyboard::menusShowTheKeyboardChoice()
{
    QFETCH(QString, menu);
    QMenu* shown = nullptr;
    const QPoint at = screen()->mapToGlobal(QPoint(300, 200));
    if (menu == u"more") {
        shown = screen()->findChild<NavTabStrip*>()->buildMoreMenu(screen());
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->popup(at);
    } else if (menu == u"manage") {
        shown = buildManageSidebarMenu(*m_fx.state(), screen());
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->popup(at);
    } else {
        shown = showAddChannelsMenu(screen(), m_fx.state(), at);
    }
    QPointer<QMenu> guard(shown);
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    QList<QAction*> entries;
    for (QAction* a : shown->actions()) {
        if (a->isEnabled() && !a->isSeparator())
            entries.append(a);
    }
    QVERIFY(entries.size() >= 2);
    const auto fill = [&](QAction* a) {
        const QRect r = shown->actionGeometry(a);
        return shown->grab().toImage().pixelColor(r.right() - 4, r.center().y());
    };
    const QColor plain = fill(entries.first());

    // Filled with a shade the eye finds on the menu, not a hint of one.
    const auto apart = [](const QColor& a, const QColor& b) {
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
    };
    QTest::keyClick(shown, Qt::Key_Down);
    QCOMPARE(shown->activeAction(), entries.first());
    QTRY_VERIFY2(apart(fill(entries.first()), plain) >= 24,
                 qPrintable(fill(entries.first()).name() + QStringLiteral(" on ") + plain.name()));
    QCOMPARE(fill(entries.at(1)), plain);

    QSignalSpy triggered(entries.first(), &QAction::triggered);
    QTest::keyClick(shown, Qt::Key_Return);
    QCOMPARE(triggered.size(), 1);
    QTRY_VERIFY(!guard || !guard->isVisible());
    // Whatever the choice opened over the screen goes with the screen.
    for (QDialog* d : screen()->findChildren<QDialog*>())
        d->close();
}

void TstWorkspaceKeyboard::sidebarRowsFromTheKeyboard()
{
    QVERIFY(finish(m_fx.state()->select("C1")));
    focusSidebar();
    QTRY_COMPARE(QApplication::focusWidget(), list());
    // Focus starts on the open conversation; Up and Down step over rows, never onto a title.
    QCOMPARE(list()->focusedKey(), keys::conv("C1"));
    press(Qt::Key_Up);
    QCOMPARE(list()->focusedKey(), keys::conv("D1")); // over the "Channels" title
    press(Qt::Key_Up);
    QCOMPARE(list()->focusedKey(), keys::conv("D1")); // the first row stays
    press(Qt::Key_End);
    QCOMPARE(list()->focusedKey(), keys::conv("G1"));
    press(Qt::Key_Down);
    QCOMPARE(list()->focusedKey(), keys::conv("G1"));
    press(Qt::Key_Home);
    QCOMPARE(list()->focusedKey(), keys::conv("D1"));
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    QCOMPARE(list()->focusedKey(), keys::conv("C2"));
    QCOMPARE(selected(), QString("C1")); // moving focus opens nothing

    // Enter opens the row and hands the keyboard to the conversation's composer; Space opens one and
    // keeps the keyboard in the list.
    press(Qt::Key_Return);
    QTRY_COMPARE(selected(), QString("C2"));
    QTRY_COMPARE(QApplication::focusWidget(), byKey(screen(), keys::composerField));
    focusSidebar();
    QTRY_COMPARE(list()->focusedKey(), keys::conv("C2"));
    press(Qt::Key_Down);
    press(Qt::Key_Space);
    QTRY_COMPARE(selected(), QString("C3"));
    QCOMPARE(QApplication::focusWidget(), list());

    // The focused row carries a ring in the focus colour.
    const QImage shot = list()->viewport()->grab().toImage();
    const QRect row = list()->elementRect(keys::conv("C3"));
    QCOMPARE(QColor(shot.pixel(row.left() + 1, row.center().y())).name(), QColor(kFocusBlue).name());
}

void TstWorkspaceKeyboard::sectionsCollapseFromTheKeyboard()
{
    QVERIFY(finish(m_fx.state()->select("C2")));
    focusSidebar();
    QTRY_COMPARE(list()->focusedKey(), keys::conv("C2"));
    // Left goes from a row to its section's title; Enter there folds the section away.
    press(Qt::Key_Left);
    QCOMPARE(list()->focusedKey(), keys::section("channels"));
    press(Qt::Key_Return);
    QVERIFY(list()->isSectionCollapsed("channels"));
    QVERIFY(!list()->element(keys::conv("C1")) && !list()->element(keys::conv("C3")));
    QVERIFY(list()->element(keys::section("channels")));
    // A folded section's title is a stop between its neighbours.
    press(Qt::Key_Up);
    QCOMPARE(list()->focusedKey(), keys::conv("D1"));
    press(Qt::Key_Down);
    QCOMPARE(list()->focusedKey(), keys::section("channels"));
    press(Qt::Key_Down);
    QCOMPARE(list()->focusedKey(), keys::conv("G1"));
    press(Qt::Key_Up);
    press(Qt::Key_Enter);
    QVERIFY(!list()->isSectionCollapsed("channels"));
    QVERIFY(list()->element(keys::conv("C1")));
    // Unfolded, the title is passed over again.
    press(Qt::Key_Down);
    QCOMPARE(list()->focusedKey(), keys::conv("C1"));
}

void TstWorkspaceKeyboard::focusedRowStaysInView()
{
    screen()->resize(1400, 180);
    QTRY_VERIFY(list()->viewport()->height() < 120);
    focusSidebar();
    press(Qt::Key_End);
    QCOMPARE(list()->focusedKey(), keys::conv("G1"));
    QVERIFY(list()->viewport()->rect().contains(list()->elementRect(keys::conv("G1"))));
    press(Qt::Key_Home);
    // The first row comes back into view with its section's title.
    QVERIFY(list()->viewport()->rect().contains(list()->elementRect(keys::conv("D1"))));
    QVERIFY(list()->viewport()->rect().contains(list()->elementRect(keys::section("starred"))));
}

void TstWorkspaceKeyboard::noticesFromAChildView()
{
    // A view deep inside the screen, and a dialog over it, reach the same notice at the bottom of
    // the screen's window.
    QWidget* child = list()->viewport();
    Notices::show(child, QStringLiteral("Copied"));
    QCOMPARE(screen()->noticeText(), QString("Copied"));
    auto* bar = byKey<QLabel>(screen(), keys::snackBar);
    QVERIFY(bar && bar->isVisible());
    QCOMPARE(bar->textFormat(), Qt::PlainText);
    // Screen readers read it by name.
    QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(bar);
    QVERIFY(readable);
    QCOMPARE(readable->text(QAccessible::Name), QString("Copied"));
    // One line while it fits; at the bottom, centred, inside the window.
    Notices::show(child, QStringLiteral("Marked 3 conversations as read"));
    QVERIFY(bar->height() < 2 * bar->fontMetrics().lineSpacing() + 20);
    QVERIFY(bar->geometry().bottom() < screen()->height());
    QVERIFY(bar->geometry().bottom() > screen()->height() - 60);
    QVERIFY(qAbs(bar->geometry().center().x() - screen()->width() / 2) <= 1);

    QDialog dialog(screen());
    auto* inDialog = new QLabel(&dialog);
    // The newest notice replaces the one shown, with its own time.
    Notices::show(inDialog, QStringLiteral("<b>Upload failed</b>"), 60000);
    QCOMPARE(screen()->noticeText(), QString("<b>Upload failed</b>"));
    QCOMPARE(screen()->findChildren<QLabel*>(keys::snackBar).size(), 1);
    QCOMPARE(dialog.findChildren<QLabel*>(keys::snackBar).size(), 0);
    QCOMPARE(readable->text(QAccessible::Name), QString("<b>Upload failed</b>"));
    // A long text wraps inside the window instead of running off it.
    screen()->resize(480, 600);
    Notices::show(child, QString(40, QChar(u'w')) + QStringLiteral(" ") + QString(40, QChar(u'w')), 300);
    QTRY_VERIFY(bar->geometry().left() >= 0 && bar->geometry().right() < screen()->width());
    QVERIFY(bar->height() > bar->fontMetrics().height() * 2);
    // It goes after its time.
    QTRY_VERIFY_WITH_TIMEOUT(screen()->noticeText().isEmpty(), 5000);
    QVERIFY(!bar->isVisible());
}

void TstWorkspaceKeyboard::composerTakesTheKeyboard()
{
    const auto field = [this] { return byKey(screen()->findChild<MessagePane*>(), keys::composerField); };
    // The screen shown with a conversation open, as after sign-in or a restart.
    QTRY_COMPARE(QApplication::focusWidget(), field());

    // A conversation opened while the keyboard is elsewhere.
    auto* search = screen()->findChild<TopBar*>()->searchField();
    search->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), search);
    QVERIFY(finish(m_fx.state()->select("C2")));
    QTRY_COMPARE(QApplication::focusWidget(), field());

    // The thread pane hidden with Ctrl+. while the member types in it.
    QVERIFY(finish(m_fx.state()->select("C1")));
    m_fx.stub().on("GET", "/kavro/conversations/C1/replies",
                   HttpStub::json(R"({"messages":[{"ts":"100.000009","user":"u2","text":"hi"},
                       {"ts":"100.000010","user":"u1","text":"my reply","thread_ts":"100.000009"}]})"));
    QVERIFY(finish(m_fx.state()->openThread(QStringLiteral("100.000009"))));
    QTRY_VERIFY(findByKey(screen(), keys::threadComposer));
    auto* reply = byKey(byKey(screen(), keys::threadComposer), keys::composerField);
    QTRY_COMPARE(QApplication::focusWidget(), reply);
    // Up in the empty reply box takes the member's own reply back for editing.
    press(Qt::Key_Up);
    QCOMPARE(static_cast<QPlainTextEdit*>(reply)->toPlainText(), QStringLiteral("my reply"));
    press(Qt::Key_Escape);
    QTest::keyClicks(reply, QStringLiteral("half a"));
    QTest::keyClick(reply, Qt::Key_Period, Qt::ControlModifier);
    QTRY_VERIFY(!screen()->isSecondaryShown());
    QTRY_COMPARE(QApplication::focusWidget(), field());
    QSignalSpy quick(screen(), &WorkspaceScreen::quickSwitchRequested);
    press(Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(quick.size(), 1);
}

// Tab from the header's last button goes down the column as drawn: the tabs, the bookmarks bar,
// the messages, the composer; the same after a switch, which makes the tabs, bars and list again.
// On the Files tab the list of files comes after the tabs.
void TstWorkspaceKeyboard::tabFollowsTheConversationColumn()
{
    m_fx.stub().on("GET", "/kavro/conversations/C2/bookmarks",
                   HttpStub::json(R"({"bookmarks":[{"id":"B1","title":"Plan","link":"https://p.example/"},
                       {"id":"B2","title":"Rota","link":"https://r.example/"}]})"));
    const QStringList column{"conv-tab-messages", "conv-tab-files", "conv-tab-pins", "conv-tab-bookmarks",
                             "conv-tab-about",    "bookmark-add",   "message-list",  "composer-field"};
    QStringList withPills = column;
    withPills.insert(5, QStringLiteral("bookmark-B2"));
    withPills.insert(5, QStringLiteral("bookmark-B1"));
    const auto walk = [this](int steps, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QStringList names;
        for (int i = 0; i < steps; ++i) {
            press(Qt::Key_Tab, modifiers);
            names.append(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
        }
        return names;
    };
    const auto fromSummarize = [this] {
        HeaderButton* summarize = screen()->findChild<ConversationHeader*>()->summarizeButton();
        summarize->setFocus(Qt::TabFocusReason);
        return QApplication::focusWidget() == summarize;
    };
    m_fx.stub().on(
        "GET", "/kavro/conversations/C2/history",
        HttpStub::json(R"({"messages":[{"ts":"100.000001","user":"u2","text":"yo"}],"has_more":false})"));
    for (const char* id : {"C1", "C2"}) {
        QVERIFY(finish(m_fx.state()->select(QString::fromLatin1(id))));
        const QStringList& expected = id == QLatin1String("C2") ? withPills : column;
        // The bookmarks come in after the switch.
        QTRY_VERIFY(fromSummarize() && walk(int(expected.size())) == expected);
        // And back up from the composer.
        QStringList back = walk(3, Qt::ShiftModifier);
        QCOMPARE(back, (QStringList{"message-list", "bookmark-add", expected.at(expected.size() - 4)}));
    }

    m_fx.stub().on(
        "GET", "/kavro/conversations/C2/files",
        HttpStub::json(R"({"files":[{"id":"F1","name":"plan.pdf","mimetype":"application/pdf"}]})"));
    m_fx.state()->selectTab(ConvTab::files);
    QTRY_VERIFY(findByKey<DenseList>(screen(), keys::tabList) &&
                findByKey<DenseList>(screen(), keys::tabList)->focusPolicy() != Qt::NoFocus);
    // The order is set once the event loop has turned after the rows came in.
    QTRY_VERIFY(fromSummarize() && walk(6).last() == u"tab-list");
}

OSTREL_GUI_TEST_MAIN(TstWorkspaceKeyboard)
#include "tst_workspace_keyboard.moc"
