// The preferences dialog: each control calls its operation; a refused save shows the old value again.

#include "app_controllers.h"
#include "common/element_keys.h"
#include "dialogs/preferences_dialog.h"
#include "support/stub_workspace.h"
#include "support/test_main.h"
#include "theme_controller.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace ostrel;
using namespace ostrel::test;

// Drives a real PreferencesDialog against a stub server, with a new StubWorkspace and dialog for
// each test run. Choices kept on the server are checked by the request they send, the others by
// the workspace state and the theme, which must change without a request. The stub must be started
// before the dialog is built on its state. The device directory and the theme from appTheme() are
// shared by the whole run, so a test that depends on the colour mode sets it first.
class TstWorkspacePreferences : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void displayPrefs_data();
    void displayPrefs();
    void localControls();
    void enterMeansDone_data();
    void enterMeansDone();
    void arrowsPickTheColorMode();

private:
    // Lives as long as the test object, so the directory outlasts every test and is removed at the
    // end.
    QTemporaryDir m_deviceDir;
};

void TstWorkspacePreferences::initTestCase()
{
    // The variable is set before the stores are installed, so anything they read from it already
    // points at the temporary directory.
    qputenv("OSTREL_DEVICE_DIR", m_deviceDir.path().toUtf8());
    installDeviceStores();
}

void TstWorkspacePreferences::displayPrefs_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QJsonValue>("sent");
    QTest::addColumn<bool>("refuse");

    // Each row clicks once, so the value sent is the opposite of the starting one: true here means
    // the clock starts unchecked.
    QTest::newRow("24-hour clock") << QString(keys::prefsClock24h) << "clock_24h" << QJsonValue(true)
                                   << false;
    QTest::newRow("24-hour clock refused")
        << QString(keys::prefsClock24h) << "clock_24h" << QJsonValue(true) << true;
    QTest::newRow("labels off") << QString(keys::prefsNavLabels) << "nav_labels" << QJsonValue(false)
                                << false;
    QTest::newRow("typing off refused")
        << QString(keys::prefsShowTyping) << "show_typing" << QJsonValue(false) << true;
    QTest::newRow("swatches off") << QString(keys::prefsColorSwatches) << "color_swatches"
                                  << QJsonValue(false) << false;
    QTest::newRow("toolbar off") << QString(keys::prefsFormattingToolbar) << "formatting_toolbar"
                                 << QJsonValue(false) << false;
    // A choice sends its name rather than a bool. It must not be the one already picked, because
    // the test expects the click to check it.
    QTest::newRow("compact") << QString(keys::prefsDensityCompact) << "density" << QJsonValue("compact")
                             << false;
    QTest::newRow("newest keep unread refused") << QString(keys::prefsMarkAsReadNewestKeepUnread)
                                                << "mark_as_read" << QJsonValue("newest_keep_unread") << true;
}

void TstWorkspacePreferences::displayPrefs()
{
    QFETCH(QString, key);
    QFETCH(bool, refuse);
    StubWorkspace ws;
    // Accepted saves echo the body under "prefs": {"clock_24h":true} comes back as
    // {"prefs":{"clock_24h":true}}. The flag is captured by value because the handler runs later,
    // when the request arrives.
    ws.stub.on("POST", "/kavro/settings/prefs", [refuse](const ostrel::test::StubRequest& request) {
        if (refuse)
            return HttpStub::json(500, R"({"error":"nope"})");
        return HttpStub::json(compact({{"prefs", QJsonDocument::fromJson(request.body).object()}}));
    });
    QVERIFY(ws.start());
    PreferencesDialog dialog(ws.state.get());
    QAbstractButton* control = dialog.control(key);
    QVERIFY(control);
    QCOMPARE(control->objectName(), key);
    const bool before = control->isChecked();

    control->click();
    QCOMPARE(control->isChecked(), !before); // shown at once
    QTRY_COMPARE(countRequests(ws.stub, "POST", "/kavro/settings/prefs"), 1);
    const QJsonObject sent = QJsonDocument::fromJson(ws.stub.lastRequest().body).object();
    // The body holds the changed field alone, not the whole set of preferences.
    QCOMPARE(sent.keys(), QStringList{fetch<QString>("field")});
    QCOMPARE(sent.value(sent.keys().first()), fetch<QJsonValue>("sent"));
    // The old value returns only once the error reply has been handled, hence the wait.
    if (refuse)
        QTRY_COMPARE(control->isChecked(), before);
}

void TstWorkspacePreferences::localControls()
{
    StubWorkspace ws;
    QVERIFY(ws.start());
    PreferencesDialog dialog(ws.state.get());

    QVERIFY(dialog.control(keys::prefsNavThreads)->isChecked());
    // Home has no control, so the dialog offers no way to hide it.
    QVERIFY(!dialog.control(keys::prefsNav("home")));
    dialog.control(keys::prefsNavThreads)->click();
    QVERIFY(ws.state->isNavHidden("threads"));
    // With threads hidden, activity is expected at position 2. An empty result would compare as an
    // empty string and fail cleanly.
    QCOMPARE(ws.state->navItemAt(2).value_or(QString()), QString("activity"));

    dialog.control(keys::prefsFullNames)->click();
    QVERIFY(ws.state->showFullNames());

    dialog.control(keys::prefsModeDark)->click();
    QCOMPARE(appTheme().mode(), OstrelMode::dark);
    QVERIFY(!dialog.control(keys::prefsModeAubergineDark)->isChecked());
    dialog.control(keys::prefsModeAubergineDark)->click();
    QCOMPARE(appTheme().mode(), OstrelMode::aubergineDark);
    // No request left for the server from any of these.
    QCOMPARE(countRequests(ws.stub, "POST", "/kavro/settings/prefs"), 0);
}

// Return or Enter on the dialog's choices closes it ("Done"); nothing asks for an update check.
void TstWorkspacePreferences::enterMeansDone_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    // Qt reports the main key as Key_Return and the keypad's as Key_Enter, so both need a row.
    QTest::newRow("return on a choice") << QString(keys::prefsClock24h) << int(Qt::Key_Return);
    QTest::newRow("enter on a choice") << QString(keys::prefsModeDark) << int(Qt::Key_Enter);
}

void TstWorkspacePreferences::enterMeansDone()
{
    QFETCH(QString, focus);
    StubWorkspace ws;
    QVERIFY(ws.start());
    QWidget host;
    host.show();
    // The host owns the dialog and is declared after ws, so the dialog is destroyed before the
    // state it points to.
    auto* dialog = new PreferencesDialog(ws.state.get(), &host);
    dialog->open();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto* check = dialog->findChild<QAbstractButton*>(keys::prefsCheckUpdates);
    QVERIFY(check);
    // A QDialog may hand Return to a default or auto-default button, so this spy proves the key
    // did not click the update check.
    QSignalSpy checks(check, &QAbstractButton::clicked);
    QSignalSpy finished(dialog, &QDialog::finished);
    QWidget* target = dialog->findChild<QWidget*>(focus);
    QVERIFY(target);
    target->setFocus(Qt::TabFocusReason);
    QTest::keyClick(target, Qt::Key(fetch<int>("key")));
    QCOMPARE(checks.size(), 0);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
}

// The colour mode is picked with the keyboard alone: Down from the checked "Light" picks "Dark", Up
// goes back, and the window follows each step.
void TstWorkspacePreferences::arrowsPickTheColorMode()
{
    StubWorkspace ws;
    QVERIFY(ws.start());
    // Set before the dialog is built, so that it opens with this choice checked.
    appTheme().setMode(OstrelMode::aubergineDark);
    QWidget host;
    host.show();
    auto* dialog = new PreferencesDialog(ws.state.get(), &host);
    dialog->open();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QAbstractButton* light = dialog->control(keys::prefsModeAubergineDark);
    QAbstractButton* dark = dialog->control(keys::prefsModeDark);
    QVERIFY(light->isChecked());
    light->setFocus(Qt::TabFocusReason);
    // Keys go to whichever widget has the focus, so the second key press works only if the first
    // really moved it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), dark);
    QVERIFY(dark->isChecked());
    QCOMPARE(appTheme().mode(), OstrelMode::dark);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QVERIFY(light->isChecked());
    QCOMPARE(appTheme().mode(), OstrelMode::aubergineDark);
    dialog->close();
}

OSTREL_GUI_TEST_MAIN(TstWorkspacePreferences)
#include "tst_workspace_preferences.moc"
