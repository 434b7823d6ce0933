// The workspace screen in windows from wide to narrow, with and without a thread open: the
// conversation never narrower than 420 px, the thread lying over it (closed by its button or
// Escape) when splitting would crush it, the sidebar a drawer opened from the rail when even it
// does not fit beside, and no header, top-bar or sidebar control cut off or overlapping another.

#include "app_state.h"
#include "common/element_keys.h"
#include "detached.h"
#include "shell/workspace_rail.h"
#include "sidebar/sidebar_list.h"
#include "sidebar/sidebar_view.h"
#include "support/by_key.h"
#include "support/screen_fixture.h"
#include "support/test_main.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace ostrel;
using namespace ostrel::test;

namespace {

QRect inWindow(const QWidget* w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// The visible controls below `container` that something cuts off: the window, the container or any
// widget between them; and pairs of controls drawn over each other.
QStringList faultsIn(const QWidget* container)
{
    QStringList faults;
    QList<const QWidget*> controls;
    for (const QWidget* w : container->findChildren<QWidget*>()) {
        const bool control =
            qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
            (qobject_cast<const QLabel*>(w) && !static_cast<const QLabel*>(w)->text().isEmpty());
        if (!control || !w->isVisible() || w->size().isEmpty())
            continue;
        const QRect r = inWindow(w);
        if (!w->window()->rect().contains(r))
            faults.append(QStringLiteral("%1 runs past the window").arg(w->objectName()));
        for (const QWidget* a = w->parentWidget(); a; a = a->parentWidget()) {
            if (!inWindow(a).contains(r)) {
                faults.append(QStringLiteral("%1 cut by %2").arg(w->objectName(), a->objectName()));
                break;
            }
            if (a == container)
                break;
        }
        for (const QWidget* other : std::as_const(controls)) {
            if (!other->isAncestorOf(w) && !w->isAncestorOf(other) && inWindow(other).intersects(r))
                faults.append(QStringLiteral("%1 over %2").arg(w->objectName(), other->objectName()));
        }
        controls.append(w);
    }
    return faults;
}

} // namespace

class TstNarrowWindow : public QObject
{
    Q_OBJECT

    ScreenFixture m_fx;

    [[nodiscard]] WorkspaceScreen* screen() const { return m_fx.screen(); }
    [[nodiscard]] QWidget* primary() const { return byKey(screen(), keys::primaryView); }
    [[nodiscard]] QWidget* secondary() const { return byKey(screen(), keys::secondaryView); }
    [[nodiscard]] QWidget* sidebar() const { return screen()->findChild<SidebarView*>(); }
    [[nodiscard]] QToolButton* drawerButton() const
    {
        return byKey<QToolButton>(screen(), keys::sidebarDrawerButton);
    }

    void openThread()
    {
        startDetached(m_fx.state()->openThread(QStringLiteral("100.000009")));
        QTRY_VERIFY(screen()->isSecondaryShown() && secondary()->isVisible());
        // A panel closed before is gone for good, not only hidden.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void initTestCase() { m_fx.installDevice(); }
    void init() { QVERIFY(m_fx.open()); }
    void cleanup() { m_fx.close(); }

    void layouts_data();
    void layouts();
    void overlayClosesOnEscape();
    void drawerOpensFromTheRail();
};

void TstNarrowWindow::layouts_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("thread");
    QTest::addColumn<bool>("drawer");
    QTest::addColumn<bool>("overlay");
    // The sidebar is 260 wide (less where the window caps it), its handle 9, the rail 68, a thread 400.
    QTest::newRow("1400") << 1400 << false << false << false;
    QTest::newRow("1400, thread") << 1400 << true << false << false;
    QTest::newRow("1000") << 1000 << false << false << false;
    QTest::newRow("1000, thread") << 1000 << true << false << true;
    QTest::newRow("900") << 900 << false << false << false;
    QTest::newRow("900, thread") << 900 << true << false << true;
    QTest::newRow("720") << 720 << false << true << false;
    QTest::newRow("720, thread") << 720 << true << true << true;
    QTest::newRow("600") << 600 << false << true << false;
    QTest::newRow("600, thread") << 600 << true << true << true;
}

void TstNarrowWindow::layouts()
{
    QFETCH(int, width);
    QFETCH(bool, thread);
    QFETCH(bool, drawer);
    QFETCH(bool, overlay);
    if (thread)
        openThread();
    screen()->resize(width, 900);
    QCoreApplication::processEvents();

    QVERIFY2(primary()->width() >= 420, qPrintable(QString::number(primary()->width())));
    const bool beside = thread && !overlay;
    QCOMPARE(inWindow(primary()).right(), beside ? inWindow(secondary()).left() - 1 : width - 1);
    QCOMPARE(screen()->isSidebarInDrawer(), drawer);
    QCOMPARE(drawerButton()->isVisible(), drawer);
    QCOMPARE(sidebar()->isVisible(), !drawer);
    if (!drawer)
        QVERIFY(!inWindow(sidebar()).intersects(inWindow(primary())));

    QCOMPARE(secondary()->isVisible(), thread);
    QCOMPARE(screen()->isSecondaryOverlaying(), overlay);
    if (thread) {
        QCOMPARE(inWindow(secondary()).right(), width - 1);
        // Over the conversation's right edge, or beside it without touching it.
        QCOMPARE(inWindow(secondary()).intersects(inWindow(primary())), overlay);
        QVERIFY(byKey<QAbstractButton>(secondary(), keys::threadClose)->isVisible());
    }

    for (const keys::Key key : {keys::topBar, keys::conversationHeader, keys::sidebarHeader}) {
        QWidget* container = byKey(screen(), key);
        if (!container->isVisible())
            continue;
        const QStringList faults = faultsIn(container);
        QVERIFY2(faults.isEmpty(), qPrintable(key + QStringLiteral(": ") + faults.join(u"; ")));
    }
}

// A thread lying over the conversation goes with Escape (and with its close button), and the
// conversation has the whole width again.
void TstNarrowWindow::overlayClosesOnEscape()
{
    screen()->resize(900, 900);
    openThread();
    QVERIFY(screen()->isSecondaryOverlaying());
    QWidget* panel = byKey(secondary(), keys::threadPanel);
    panel->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!secondary()->isVisible());
    QVERIFY(!m_fx.state()->threadTs());

    // From the conversation's composer too, where the member was typing.
    openThread();
    auto* field = byKey(primary(), keys::composerField);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    QTRY_VERIFY(!secondary()->isVisible());

    openThread();
    QTest::mouseClick(byKey<QAbstractButton>(secondary(), keys::threadClose), Qt::LeftButton);
    QTRY_VERIFY(!secondary()->isVisible());

    // Beside a conversation wide enough, Escape leaves the thread open.
    screen()->resize(1400, 900);
    openThread();
    QVERIFY(!screen()->isSecondaryOverlaying());
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    QCoreApplication::processEvents();
    QVERIFY(secondary()->isVisible());
}

// The drawer opens from the rail over the conversation, and closes with Escape, with the rail
// button again, or once a conversation is chosen in it; a wider window puts the sidebar back beside.
void TstNarrowWindow::drawerOpensFromTheRail()
{
    screen()->resize(600, 900);
    QCoreApplication::processEvents();
    QVERIFY(!sidebar()->isVisible());
    QTest::mouseClick(drawerButton(), Qt::LeftButton);
    QVERIFY(screen()->isDrawerOpen());
    QVERIFY(sidebar()->isVisible());
    QVERIFY(inWindow(sidebar()).intersects(inWindow(primary())));
    QCOMPARE(inWindow(sidebar()).left(), inWindow(byKey(screen(), keys::workspaceRail)).right() + 1);
    QVERIFY(sidebar()->isAncestorOf(QApplication::focusWidget()) || sidebar()->hasFocus());
    const QStringList faults = faultsIn(byKey(screen(), keys::sidebarHeader));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; ")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!sidebar()->isVisible());

    QTest::mouseClick(drawerButton(), Qt::LeftButton);
    QTest::mouseClick(drawerButton(), Qt::LeftButton);
    QVERIFY(!sidebar()->isVisible());

    // A click on the conversation beside it puts it away.
    QTest::mouseClick(drawerButton(), Qt::LeftButton);
    QVERIFY(sidebar()->isVisible());
    QWidget* field = byKey(primary(), keys::composerField);
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 10, field->height() / 2));
    QVERIFY(!sidebar()->isVisible());
    // F6 goes round the regions on screen; the folded sidebar is not one of them.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : screen(), Qt::Key_F6);
        QVERIFY(QApplication::focusWidget());
        QVERIFY(!sidebar()->isAncestorOf(QApplication::focusWidget()) &&
                QApplication::focusWidget() != sidebar());
    }

    QTest::mouseClick(drawerButton(), Qt::LeftButton);
    QVERIFY(sidebar()->isVisible());
    clickElement(screen()->findChild<SidebarList*>(), keys::conv("C2"));
    QTRY_COMPARE(m_fx.state()->selectedId().value_or(QString()), QStringLiteral("C2"));
    QTRY_VERIFY(!sidebar()->isVisible());

    screen()->resize(1000, 900);
    QCoreApplication::processEvents();
    QVERIFY(sidebar()->isVisible());
    QVERIFY(!drawerButton()->isVisible());
    QVERIFY(!inWindow(sidebar()).intersects(inWindow(primary())));
}

OSTREL_GUI_TEST_MAIN(TstNarrowWindow)
#include "tst_narrow_window.moc"
