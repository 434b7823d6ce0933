// The workspace screen from the keyboard: the screen's chords wherever focus is, the ring that
// shows the region F6 moved to, walking the sidebar's rows, and the notices any view can show.

#include "app_controllers.h"
#include "common/element_keys.h"
#include "common/notices.h"
#include "shell/top_bar.h"
#include "shell/workspace_screen.h"
#include "sidebar/sidebar_list.h"
#include "sidebar_width_controller.h"
#include "support/by_key.h"
#include "support/screen_fixture.h"
#include "support/test_main.h"
#include "theme/ostrel_theme.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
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
    void focusRingFollowsTheRegion();
    void sidebarRowsFromTheKeyboard();
    void sectionsCollapseFromTheKeyboard();
    void focusedRowStaysInView();
    void noticesFromAChildView();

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
    for (const QString& focus :
         {QStringLiteral("sidebar"), QStringLiteral("search"), QStringLiteral("dialog")}) {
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
    QDialog* dialog = nullptr;
    if (focus == u"sidebar") {
        // A click on a row gives the list focus, as a member's click does.
        clickElement(list(), keys::conv("C2"));
        target = list();
    } else if (focus == u"search") {
        // The field's own Control+K would cut the text after the cursor.
        auto* field = screen()->findChild<TopBar*>()->searchField();
        field->setText(QStringLiteral("abc"));
        field->setCursorPosition(0);
        target = field;
    } else {
        // A dialog over the screen whose focused control leaves the chord alone.
        dialog = new QDialog(screen());
        auto* control = new QWidget(dialog);
        control->setFocusPolicy(Qt::StrongFocus);
        (new QVBoxLayout(dialog))->addWidget(control);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        target = control;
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
    delete dialog;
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

OSTREL_GUI_TEST_MAIN(TstWorkspaceKeyboard)
#include "tst_workspace_keyboard.moc"
