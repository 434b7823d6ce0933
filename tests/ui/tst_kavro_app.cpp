// The root window: start-up from the device settings, and the hand-over after the code exchange.

#include "app_controllers.h"
#include "common/element_keys.h"
#include "credential_store.h"
#include "login/login_screen.h"
#include "shell/kavro_app.h"
#include "sidebar_width_controller.h"
#include "support/by_key.h"
#include "support/http_stub.h"
#include "support/memory_credential_store.h"
#include "support/test_main.h"
#include "theme/ostrel_theme.h"
#include "theme/theme_scope.h"
#include "theme_controller.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace ostrel;
using ostrel::test::byKey;
using ostrel::test::HttpStub;

class TstKavroApp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void startUpUsesStoredSettings();
    void rootFrame();
    void bootstrapFailureStaysOnSignIn();
    void keptSignInIsReadAfterTheFirstFrame();

private:
    // Lives as long as the test object, so the setting files stay available to each test and are
    // removed at the end.
    QTemporaryDir m_deviceDir;
};

void TstKavroApp::initTestCase()
{
    // A QVERIFY in a lambda returns from the lambda alone; the failure is still recorded, but the
    // setup goes on.
    const auto write = [this](const QString& name, const QByteArray& bytes) {
        QFile f(m_deviceDir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write("color_mode.json", R"({"color_mode":"aubergineLight"})");
    // The key is itself a JSON array written as a string, pairing the user with the tenant.
    write("workspace_themes.json", R"({"[\"U1\",\"T1\"]":"aubergineLight"})");
    write("sidebar_width.json", R"({"sidebar_width":300.0})");
    // Must be set before installDeviceStores() for the files written above to be the ones in use.
    qputenv("OSTREL_DEVICE_DIR", m_deviceDir.path().toUtf8());
    qputenv("OSTREL_THEME", "dark");
    // What main() does before the first frame.
    installDeviceStores();
    ThemeScope::instance().apply();
}

void TstKavroApp::startUpUsesStoredSettings()
{
    QCOMPARE(appTheme().mode(), OstrelMode::aubergineLight); // the stored mode beats OSTREL_THEME
    QCOMPARE(appSidebarWidth().width(), 300.0);
    // Before sign-in no member is known: the default workspace theme applies.
    QVERIFY(!appWorkspaceTheme().currentKey());
    // The light theme stored for U1 and T1 must not show yet.
    QCOMPARE(ThemeScope::instance().theme().name, QString("aubergineDark"));
}

void TstKavroApp::rootFrame()
{
    // The address needs no server behind it, as the frame is checked without signing in.
    KavroApp app(QStringLiteral("http://127.0.0.1:1"));
    app.show();
    QCOMPARE(app.windowTitle(), QString("OSTREL"));
    QCOMPARE(app.locale().name(), QString("en_US"));
    QVERIFY(app.loginScreen());
    QVERIFY(app.loginScreen()->isVisible());
    QCOMPARE(app.loginScreen()->parentWidget()->objectName(), QString(keys::updateGate));
    QVERIFY(!app.workspaceScreen());
}

// The exchange succeeds but the server lacks the workspace interface: the member's theme is
// already switched, the failure is explained on the sign-in screen, which stays.
void TstKavroApp::bootstrapFailureStaysOnSignIn()
{
    HttpStub stub;
    QVERIFY(stub.listen());
    stub.on("POST", "/auth/sso-exchange",
            HttpStub::json(R"({"access_token":"tok","user_id":"U1","tenant_id":"T1"})"));
    KavroApp app(stub.baseUrl());
    app.show();
    QTRY_VERIFY(!app.loginScreen()->isBusy()); // no sign-in kept from an earlier run
    QTest::keyClicks(byKey<QLineEdit>(app, keys::ssoCodeField), "abcd2345");
    QTest::keyClick(byKey<QLineEdit>(app, keys::ssoCodeField), Qt::Key_Return);
    QTRY_VERIFY(app.loginScreen()->error().has_value());
    QCOMPARE(
        *app.loginScreen()->error(),
        QString(
            "Signed in, but %1 does not have the OSTREL API (it 404s /kavro/*). That server is running an "
            "older build than this client.")
            .arg(stub.baseUrl()));
    QVERIFY(!app.loginScreen()->isBusy());
    QVERIFY(app.loginScreen()->isVisible());
    QVERIFY(!app.workspaceScreen());
    QCOMPARE(appWorkspaceTheme().currentKey(), (ThemeKey{"U1", "T1"}));
    QCOMPARE(ThemeScope::instance().theme().name, QString("aubergineLight"));
    QVERIFY(stub.requests().size() >= 2);
    QCOMPARE(stub.requests()[1].header("authorization"), QByteArray("Bearer tok"));
}

// The keyring is not touched before the sign-in screen has been drawn, yet that first frame already
// shows the resume under way rather than a form to fill in.
void TstKavroApp::keptSignInIsReadAfterTheFirstFrame()
{
    auto owned = std::make_unique<test::MemoryCredentialStore>();
    test::MemoryCredentialStore* store = owned.get();
    installCredentialStore(std::move(owned));
    KavroApp app(QStringLiteral("http://127.0.0.1:1"));
    QCoreApplication::processEvents();
    QCOMPARE(store->loads, 0);
    QVERIFY(app.loginScreen()->isBusy());
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    QTRY_COMPARE(store->loads, 1);
    QTRY_VERIFY(!app.loginScreen()->isBusy()); // nothing kept: the code is asked for
    installCredentialStore(nullptr);
}

OSTREL_GUI_TEST_MAIN(TstKavroApp)
#include "tst_kavro_app.moc"
