// Pieces of the shell around the sidebar: the shortcut help's key names on this platform, the
// resize handle as assistive technology drives it, and a long announcement.

#include "common/element_keys.h"
#include "dialogs/shortcuts_help_dialog.h"
#include "shell/announcement_banner.h"
#include "shell/sidebar_resize_handle.h"
#include "sidebar_width_controller.h"
#include "support/by_key.h"
#include "support/stub_workspace.h"
#include "support/test_main.h"
#include "tst_shown_text.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace ostrel;
using namespace ostrel::test;

// Checks three separate widgets, each built directly in its test without the main window. The help
// dialog's rows are compared with the key names expected on the platform the test is built for.
// The resize handle is driven through its accessibility interface, and its signals are wired to a
// real width controller so that both the calls and the resulting width can be checked. The banner
// takes its announcement from a stub workspace, which has to be started and have loaded the text
// first.
class TstShellPieces : public QObject
{
    Q_OBJECT
private slots:
    void helpShowsPlatformKeyNames_data();
    void helpShowsPlatformKeyNames();
    void resizeHandleAccessibleActions();
    void longAnnouncementElides();
};

void TstShellPieces::helpShowsPlatformKeyNames_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("caps");
#ifdef Q_OS_MACOS
    QTest::newRow("primary") << "quickSwitch" << QStringList{"Cmd", "K"};
    QTest::newRow("every modifier") << "codeBlock" << QStringList{"Cmd", "Option", "Shift", "C"};
    QTest::newRow("alt") << "prevChannel" << QStringList{"Option", "Up"};
#else
    // No Command or Option key here: the caps name the keys the member presses.
    QTest::newRow("primary") << "quickSwitch" << QStringList{"Ctrl", "K"};
    QTest::newRow("every modifier") << "codeBlock" << QStringList{"Ctrl", "Alt", "Shift", "C"};
    QTest::newRow("alt") << "prevChannel" << QStringList{"Alt", "Up"};
#endif
    // These rows stand outside the platform branches: switching tabs uses Ctrl on macOS too, where
    // the primary key is otherwise Cmd.
    QTest::newRow("tab entry") << "switchToTab" << QStringList{"Ctrl", "1-9"};
    QTest::newRow("no modifier") << "markRead" << QStringList{"Esc"};
}

void TstShellPieces::helpShowsPlatformKeyNames()
{
    QFETCH(QString, action);
    QFETCH(QStringList, caps);
    ShortcutsHelpDialog dialog;
    QWidget* row = byKey(dialog, keys::shortcutRow(action));
    QVERIFY(row);
    // The description first, then one label per cap.
    QStringList shown;
    // Only the row's direct children are read, in the order they were added; labels nested deeper
    // would mix other text into the caps.
    for (const QLabel* label : row->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        shown << label->text();
    // removeFirst() needs at least one entry, so a row without labels has to fail here first.
    QVERIFY(!shown.isEmpty());
    shown.removeFirst();
    QCOMPARE(shown, caps);
}

void TstShellPieces::resizeHandleAccessibleActions()
{
    SidebarResizeHandle handle;
    SidebarWidthController width;
    width.setWidth(260);
    QStringList calls;
    // The handle only signals a step; the controller changes the width. Logging each call before
    // passing it on lets the test check the order as well as the result.
    connect(&handle, &SidebarResizeHandle::nudge, &width, [&](double delta) {
        calls << QString("nudge %1").arg(delta);
        width.nudge(delta);
    });
    connect(&handle, &SidebarResizeHandle::commit, &width, [&] {
        calls << "commit";
        width.commit();
    });

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&handle);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), QString("Resize sidebar"));
    QAccessibleActionInterface* actions = iface->actionInterface();
    QVERIFY(actions);
    const QStringList names = actions->actionNames();
    QVERIFY2(names.contains(QAccessibleActionInterface::increaseAction()), qPrintable(names.join(", ")));
    QVERIFY2(names.contains(QAccessibleActionInterface::decreaseAction()), qPrintable(names.join(", ")));

    actions->doAction(QAccessibleActionInterface::increaseAction());
    // One step is 16 pixels: 260 + 16 = 276. The commit follows at once, since an accessible
    // action has no drag whose end could save the width.
    QCOMPARE(width.width(), 276.0);
    QCOMPARE(calls, (QStringList{"nudge 16", "commit"}));
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    // Two steps down from 276 give 276 - 32 = 244. With a nudge and a commit for each of the three
    // actions, six calls are logged.
    QCOMPARE(width.width(), 244.0);
    QCOMPARE(calls.size(), 6);
    QCOMPARE(calls.mid(2), (QStringList{"nudge -16", "commit", "nudge -16", "commit"}));
    // At the narrowest width a decrease changes nothing but still saves.
    width.setWidth(180);
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    // A full step would give 164, but the controller holds the width at 180.
    QCOMPARE(width.width(), 180.0);
    QCOMPARE(calls.last(), QString("commit"));
}

void TstShellPieces::longAnnouncementElides()
{
    const QString text = "Scheduled maintenance tonight from 22:00 to 23:30 UTC: messages sent "
                         "while it runs arrive once it is over, and huddles end early.";
    StubWorkspace ws;
    ws.stub.on("GET", "/kavro/announcement",
               HttpStub::json(compact({{"announcement", QJsonObject{{"id", "a1"}, {"text", text}}}})));
    QVERIFY(ws.start());
    // The announcement arrives after the start, so the banner is built only once the state has it.
    QTRY_VERIFY(ws.state->announcement().has_value());

    AnnouncementBanner banner(ws.state.get());
    banner.resize(480, AnnouncementBanner::kHeight);
    banner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&banner));
    auto* label = byKey<QLabel>(banner, keys::announcementText);
    // The label keeps the full text; the shortened form is read separately, through shownText().
    QCOMPARE(label->text(), text);
    const QString shown = test::shownText(label);
    QVERIFY2(test::shownTextFits(label), qPrintable(shown));
    QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
    // chopped(1) takes off the ellipsis. The trim allows for a cut just after a word, where a
    // space would be left at the end.
    QVERIFY(text.startsWith(shown.chopped(1).trimmed()));
    // The dismiss button is still there, right of the text.
    QWidget* dismiss = byKey(banner, keys::announcementDismiss);
    QVERIFY(dismiss->isVisible());
    QVERIFY(label->geometry().right() < dismiss->geometry().left());

    // Wide enough, the whole text shows without an ellipsis.
    banner.resize(1400, AnnouncementBanner::kHeight);
    // The new layout may take effect only after the resize call returns, so the comparison is
    // retried.
    QTRY_COMPARE(test::shownText(label), text);
}

OSTREL_GUI_TEST_MAIN(TstShellPieces)
#include "tst_shell_pieces.moc"
