// Every control of every view and dialog is reached from the keyboard, and focus never lands on
// something the member cannot see.

#include "common/element_keys.h"
#include "navigation/channel_browser.h"
#include "shell/workspace_screen.h"
#include "support/by_key.h"
#include "support/screen_fixture.h"
#include "support/task_runner.h"
#include "support/test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Each data row opens one view or dialog, lists the widgets Tab ought to stop at, then walks the
// window with simulated key presses and compares the two. Tab goes first; controls it passed over
// get a second chance through the arrow keys, started from a Tab stop with the same parent. Every
// place focus lands goes through one recorder, which also tests whether the widget can be seen, so
// a single walk finds both unreachable controls and invisible focus. The helpers above the class
// decide what counts as seen and as a Tab stop, and name widgets in failures.
QString describe(const QWidget* w)
{
    QString path;
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        const QString name =
            p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName();
        path = path.isEmpty() ? name : name + u'/' + path;
        if (p->isWindow())
            break;
    }
    return path + QStringLiteral(" \"") + w->accessibleName() + u'"';
}

// Whether the member sees w: shown, enabled, with some of it inside every ancestor's area.
bool isSeen(const QWidget* w)
{
    if (!w->isVisible() || !w->isEnabled())
        return false;
    QRect shown = w->rect();
    // Each step moves the rectangle into the parent's coordinates before clipping it to the
    // parent, so both are in one system. A 100x30 widget at y 580 in a parent 600 high keeps 20
    // rows and is seen; at y 600 nothing is left.
    for (const QWidget* p = w; !p->isWindow(); p = p->parentWidget()) {
        shown.translate(p->pos());
        shown &= p->parentWidget()->rect();
    }
    return !shown.isEmpty();
}

// The controls Tab should reach inside root: seen widgets that take focus from the Tab key.
QList<QWidget*> tabControls(QWidget* root)
{
    QList<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // findChildren() also descends into child windows, which have a Tab chain of their own. A
        // widget with a focus proxy hands its focus on, so it would be reported as missed.
        if (w->window() != root->window() || w->focusProxy() || !isSeen(w))
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
            out.append(w);
    }
    return out;
}

} // namespace

class TstFocusWalk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_fx.installDevice(); }
    void init() { QVERIFY(m_fx.open()); }
    void cleanup() { m_fx.close(); }
    void tabReachesEveryControl_data();
    void tabReachesEveryControl();

private:
    ScreenFixture m_fx;
};

void TstFocusWalk::tabReachesEveryControl_data()
{
    // The name picks the branch that opens the view. "home" matches none and uses the screen as it
    // is; any new view that is not a dialog must also join the exclusions that compute `dialog`,
    // or the test waits for a modal window.
    QTest::addColumn<QString>("view");
    QTest::newRow("home") << "home";
    QTest::newRow("threads") << "threads";
    QTest::newRow("activity") << "activity";
    QTest::newRow("preferences") << "preferences";
    QTest::newRow("shortcuts") << "shortcuts";
    QTest::newRow("quick switcher") << "switcher";
    QTest::newRow("status") << "status";
    QTest::newRow("channel browser") << "browser";
    QTest::newRow("search results") << "search";
    QTest::newRow("profile panel") << "profile";
}

void TstFocusWalk::tabReachesEveryControl()
{
    QFETCH(QString, view);
    WorkspaceScreen* screen = m_fx.screen();
    QWidget* root = screen;
    // The quick switcher is not modal (its dimmed barrier blocks the window instead); the others are.
    const auto opened = [&]() -> QDialog* {
        if (view == u"switcher") {
            auto* switcher = findByKey<QDialog>(screen, keys::quickSwitcher);
            return switcher && switcher->isVisible() ? switcher : nullptr;
        }
        return qobject_cast<QDialog*>(QApplication::activeModalWidget());
    };
    if (view == u"threads")
        QTest::keyClick(screen, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    else if (view == u"activity")
        QTest::keyClick(screen, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    else if (view == u"preferences")
        screen->showPreferences();
    else if (view == u"shortcuts")
        screen->showShortcutsHelp();
    else if (view == u"switcher")
        QTest::keyClick(screen, Qt::Key_K, Qt::ControlModifier);
    else if (view == u"status")
        byKey<QAbstractButton>(screen, keys::myStatusButton)->click();
    else if (view == u"browser")
        showChannelBrowser(screen, m_fx.state());
    else if (view == u"search")
        screen->submitSearch(QStringLiteral("deploy"));
    else if (view == u"profile")
        QVERIFY(finish(m_fx.state()->openProfile(QStringLiteral("u2"))));
    const bool dialog = view != u"home" && view != u"threads" && view != u"activity" && view != u"search" &&
                        view != u"profile";
    if (dialog) {
        QTRY_VERIFY(opened());
        root = opened();
        // focusWidget() answers for the active window, so walking before the dialog is active
        // could read null or the window behind it.
        QVERIFY(QTest::qWaitForWindowActive(root));
    } else {
        screen->regionNode(ShellRegion::historyAndSearchToolbar)->setFocus(Qt::TabFocusReason);
    }
    QCoreApplication::processEvents();

    const QList<QWidget*> controls = tabControls(root);
    // With no controls both final checks would pass without testing anything.
    QVERIFY(!controls.isEmpty());
    // QPointer turns null when its widget is deleted, which a key press may cause during the walk.
    QList<QPointer<QWidget>> visited;
    QStringList unseen;
    const auto note = [&](QWidget* focus) {
        // What the member sees once the key press has been handled.
        QCoreApplication::processEvents();
        if (!visited.contains(focus))
            visited.append(focus);
        // Focus on the window itself, or on something hidden, shows the member nothing.
        if ((focus == root || !isSeen(focus)) && !unseen.contains(describe(focus)))
            unseen.append(describe(focus));
    };
    // The bound allows for stops outside `controls` and for going round more than once: 12
    // controls give 46 presses. Focus is noted before each press, so the starting widget counts
    // too.
    for (int i = 0; i < 3 * controls.size() + 10; ++i) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus && focus->window() == root->window(), "focus left the view");
        note(focus);
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    // Within a group (radio buttons, a strip) Tab stops once and the arrows walk the rest.
    QList<QPointer<QWidget>> skipped;
    for (QWidget* w : controls) {
        if (!visited.contains(w))
            skipped.append(w);
    }
    // note() appends to `visited` during the arrow walk, so the loop runs over a copy holding just
    // the stops found by Tab.
    const QList<QPointer<QWidget>> byTab = visited;
    for (const QPointer<QWidget>& start : byTab) {
        // If Tab stopped at one of three radio buttons with a common parent, the other two are in
        // `skipped` and the arrows start from that one. Stops without a skipped sibling are spared
        // 32 key presses.
        const bool groupsASkipped =
            std::any_of(skipped.cbegin(), skipped.cend(), [&](const QPointer<QWidget>& s) {
                return s && start && s->parentWidget() == start->parentWidget();
            });
        if (!groupsASkipped)
            continue;
        // Each direction starts again from the Tab stop, because the previous one may have moved
        // focus, scrolled the area or deleted the widget.
        for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up}) {
            if (!start)
                break;
            // As Tab left it: focused and scrolled into view.
            start->setFocus(Qt::TabFocusReason);
            for (QWidget* p = start->parentWidget(); p; p = p->parentWidget()) {
                if (auto* area = qobject_cast<QScrollArea*>(p))
                    area->ensureWidgetVisible(start);
            }
            for (int i = 0; i < 8; ++i) {
                // The key goes to whatever has focus now, not to `start`, so eight presses can
                // move eight places.
                QTest::keyClick(QApplication::focusWidget(), key);
                note(QApplication::focusWidget());
            }
        }
    }
    QStringList missed;
    for (const QPointer<QWidget>& w : skipped) {
        if (w && !visited.contains(w))
            missed.append(describe(w));
    }
    QVERIFY2(missed.isEmpty(),
             qPrintable(QStringLiteral("out of the keyboard's reach: ") + missed.join(QStringLiteral(", "))));
    QVERIFY2(unseen.isEmpty(),
             qPrintable(QStringLiteral("focus not seen: ") + unseen.join(QStringLiteral(", "))));
}

OSTREL_GUI_TEST_MAIN(TstFocusWalk)
#include "tst_focus_walk.moc"
