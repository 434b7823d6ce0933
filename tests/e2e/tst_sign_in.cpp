// The whole sign-in against a real kavro-server: the sign-in screen, the code exchange, the
// member's workspace theme, the start-up load and the hand-over to the workspace screen.

#include "app_controllers.h"
#include "app_state.h"
#include "common/element_keys.h"
#include "kavro_api.h"
#include "login/login_screen.h"
#include "shell/current_api.h"
#include "shell/kavro_app.h"
#include "shell/workspace_screen.h"
#include "support/by_key.h"
#include "support/kavro_server.h"
#include "support/task_runner.h"
#include "support/test_main.h"
#include "theme/ostrel_theme.h"
#include "theme/theme_scope.h"
#include "theme_controller.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using namespace ostrel;

class TstSignIn : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void wrongCodeThenRightCode();

private:
    void typeCode(KavroApp& app, const QString& code);

    QTemporaryDir m_data;
    QTemporaryDir m_device;
    test::ServerProcess m_server{m_data.path()};
};

void TstSignIn::initTestCase()
{
    qputenv("OSTREL_DEVICE_DIR", m_device.path().toUtf8());
    qunsetenv("OSTREL_THEME");
    installDeviceStores();
    ThemeScope::instance().apply();

    QVERIFY2(m_server.start(), m_server.log().constData());
}

void TstSignIn::typeCode(KavroApp& app, const QString& code)
{
    auto* field = test::byKey<QLineEdit>(app, keys::ssoCodeField);
    field->clear();
    QTest::keyClicks(field, code);
    QTest::keyClick(field, Qt::Key_Return);
}

void TstSignIn::wrongCodeThenRightCode()
{
    const QString baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(m_server.port);
    KavroApp app(baseUrl);
    app.resize(1280, 800);
    app.show();
    QPointer<LoginScreen> login = app.loginScreen();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    QTRY_VERIFY(!login->isBusy()); // no sign-in kept from an earlier run

    // A well-formed code the server never issued.
    typeCode(app, "zzzz2222");
    QTRY_VERIFY_WITH_TIMEOUT(login->error().has_value(), 30000);
    QCOMPARE(*login->error(), QString("Invalid or expired code -- try Sign in again."));
    QVERIFY(!app.workspaceScreen());

    const QString code = m_server.printCode(QStringLiteral("ada@vennick.example"));
    QVERIFY2(QRegularExpression("^[A-Z2-9]{8}$").match(code).hasMatch(), qPrintable(code));
    typeCode(app, "  " + code.toLower() + " ");
    QVERIFY(login->isBusy());
    QTRY_VERIFY_WITH_TIMEOUT(app.workspaceScreen(), 60000);

    WorkspaceScreen* workspace = app.workspaceScreen();
    QVERIFY(workspace->isVisible());
    QTRY_VERIFY(!login); // the sign-in route is gone for good
    KavroApi* api = currentApi();
    QVERIFY(api);
    QVERIFY(api->hasToken());
    QVERIFY(!api->userId().isEmpty());
    AppState* state = workspace->state();
    QCOMPARE(state->api(), api);
    // The start-up load finished before the screen was shown.
    QVERIFY(!state->conversations().isEmpty());
    QVERIFY(state->users().contains(api->userId()));
    QVERIFY(state->selectedId().has_value());
    // The member's own workspace theme key is active.
    QCOMPARE(appWorkspaceTheme().currentKey(), (ThemeKey{api->userId(), api->tenantId()}));

    // Words typed just before quitting, before the draft timer fires, still reach the server: the
    // end of the run closes the workspace (the composer saves its draft) and waits for the save;
    // what is still waiting after that is cut off as the process ends.
    auto* field = test::byKey<QPlainTextEdit>(*workspace, keys::composerField);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("last words before quitting"));
    const QString conversationId = *state->selectedId();
    app.close();
    app.finishBeforeExit(std::chrono::seconds(20));
    QVERIFY(!app.workspaceScreen());
    api->cancelPendingCalls();
    QCOMPARE(test::run(api->draft(conversationId)), QStringLiteral("last words before quitting"));
}

OSTREL_GUI_TEST_MAIN(TstSignIn)
#include "tst_sign_in.moc"
