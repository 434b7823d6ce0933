// Staying signed in against a real kavro-server: a start with a kept sign-in skips the code, a
// token the server refuses is forgotten, an unreachable server keeps it and offers a retry, and
// "Sign out" in the workspace menu closes the socket, forgets the token and returns to sign-in.

#include "app_controllers.h"
#include "app_state.h"
#include "common/element_keys.h"
#include "credential_store.h"
#include "kavro_api.h"
#include "login/login_screen.h"
#include "shell/kavro_app.h"
#include "shell/workspace_rail.h"
#include "shell/workspace_screen.h"
#include "support/by_key.h"
#include "support/kavro_server.h"
#include "support/memory_credential_store.h"
#include "support/task_runner.h"
#include "support/test_main.h"
#include "theme/ostrel_theme.h"
#include "theme/theme_scope.h"
#include "theme_controller.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace ostrel;

class TstKeptSignIn : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void codeSignInIsKept();
    void keptTokenSkipsSignInAndSignOutForgetsIt();
    void signOutSavesLastWordsAndDropsTheLook();
    void refusedTokenIsForgotten();
    void unreachableServerKeepsTokenAndRetries();

private:
    // A fresh token for the member from the server's own code exchange.
    KeptSession signInAs(test::ServerProcess& server, const QString& email);
    test::MemoryCredentialStore* m_store = nullptr;

    QTemporaryDir m_data;
    QTemporaryDir m_device;
    test::ServerProcess m_server{m_data.path()};
};

void TstKeptSignIn::initTestCase()
{
    qputenv("OSTREL_DEVICE_DIR", m_device.path().toUtf8());
    qunsetenv("OSTREL_THEME");
    installDeviceStores();
    ThemeScope::instance().apply();
    QVERIFY2(m_server.start(), m_server.log().constData());
}

void TstKeptSignIn::init()
{
    auto store = std::make_unique<test::MemoryCredentialStore>();
    m_store = store.get();
    installCredentialStore(std::move(store));
}

void TstKeptSignIn::cleanupTestCase()
{
    installCredentialStore(nullptr);
}

KeptSession TstKeptSignIn::signInAs(test::ServerProcess& server, const QString& email)
{
    KavroApi api(server.base().toString());
    test::run(api.ssoExchange(server.printCode(email)));
    return {api.token(), api.userId(), api.tenantId(), api.displayName()};
}

void TstKeptSignIn::codeSignInIsKept()
{
    const QString base = m_server.base().toString();
    KavroApp app(base);
    app.resize(1280, 800);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    // Looked for a kept sign-in once the first frame was drawn, found none: the sign-in screen stays.
    QTRY_COMPARE(m_store->loads, 1);
    QTRY_VERIFY(!app.loginScreen()->isBusy());

    auto* field = test::byKey<QLineEdit>(app, keys::ssoCodeField);
    QTest::keyClicks(field, m_server.printCode(QStringLiteral("ada@vennick.example")));
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(app.workspaceScreen(), 60000);
    QTRY_COMPARE(m_store->saves, 1);
    const KeptSession kept = m_store->entries.value(base);
    KavroApi* api = app.workspaceScreen()->state()->api();
    QCOMPARE(kept, (KeptSession{api->token(), api->userId(), api->tenantId(), api->displayName()}));
    QVERIFY(!kept.accessToken.isEmpty());
    QVERIFY(!kept.userId.isEmpty());
}

void TstKeptSignIn::keptTokenSkipsSignInAndSignOutForgetsIt()
{
    const QString base = m_server.base().toString();
    const KeptSession kept = signInAs(m_server, QStringLiteral("ada@vennick.example"));
    m_store->entries.insert(base, kept);

    KavroApp app(base);
    app.resize(1280, 800);
    app.show();
    QPointer<LoginScreen> login = app.loginScreen();
    QVERIFY(login->isBusy()); // the kept sign-in is being resumed: no code is asked for
    QTRY_VERIFY_WITH_TIMEOUT(app.workspaceScreen(), 60000);
    QPointer<AppState> state = app.workspaceScreen()->state();
    QCOMPARE(state->api()->token(), kept.accessToken);
    QCOMPARE(state->api()->userId(), kept.userId);
    QVERIFY(state->users().contains(kept.userId));
    QVERIFY(!state->conversations().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(state->realtime().isOpen(), 30000);
    QTRY_VERIFY(!login);
    QCOMPARE(m_store->saves, 0); // nothing new to keep

    // "Sign out" sits in the workspace menu behind the workspace tile at the top of the rail.
    auto* rail = test::byKey<WorkspaceRail>(app, keys::workspaceRail);
    QMenu* menu = rail->buildWorkspaceMenu(&app);
    auto* signOut = menu->findChild<QAction*>(keys::workspaceMenuSignOut);
    QVERIFY(signOut);
    QCOMPARE(signOut->text(), QString("Sign out"));
    QSignalSpy signedOut(&app, &KavroApp::signedOut);
    signOut->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(signedOut.size(), 1, 10000);
    QVERIFY(!m_store->entries.contains(base));
    QVERIFY(app.loginScreen() && app.loginScreen()->isVisible());
    QVERIFY(!app.loginScreen()->isBusy());
    QVERIFY(!app.loginScreen()->error());
    QVERIFY(!app.workspaceScreen());
    QTRY_VERIFY(!state); // the store, its client and its socket are gone
    // The server ended the token as well: the kept one is no use to anyone now.
    QNetworkAccessManager nam;
    QNetworkRequest check(QUrl(base + QStringLiteral("/kavro/users")));
    check.setRawHeader("Authorization", "Bearer " + kept.accessToken.toUtf8());
    QNetworkReply* refused = nam.get(check);
    QSignalSpy answered(refused, &QNetworkReply::finished);
    QVERIFY(answered.wait(10000));
    QCOMPARE(refused->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
    refused->deleteLater();

    // The next start finds nothing kept and asks for a code.
    KavroApp next(base);
    next.show();
    QTRY_VERIFY(!next.loginScreen()->isBusy());
    QVERIFY(!next.workspaceScreen());
}

// Words typed just before "Sign out", before the draft timer fires, still reach the server; the
// sign-in screen that follows wears the default look, not the member's workspace theme.
void TstKeptSignIn::signOutSavesLastWordsAndDropsTheLook()
{
    const QString base = m_server.base().toString();
    const KeptSession kept = signInAs(m_server, QStringLiteral("ada@vennick.example"));
    m_store->entries.insert(base, kept);
    KavroApp app(base);
    app.resize(1280, 800);
    app.show();
    QTRY_VERIFY_WITH_TIMEOUT(app.workspaceScreen(), 60000);
    WorkspaceScreen* workspace = app.workspaceScreen();
    AppState* state = workspace->state();
    QTRY_VERIFY_WITH_TIMEOUT(state->realtime().isOpen(), 30000);
    appWorkspaceTheme().setTheme(OstrelWorkspaceTheme::aubergineLight);
    QCOMPARE(ThemeScope::instance().theme().name, QString("aubergineLight"));

    auto* field = test::byKey<QPlainTextEdit>(*workspace, keys::composerField);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("last words before signing out"));
    const QString conversationId = *state->selectedId();
    QSignalSpy signedOut(&app, &KavroApp::signedOut);
    QMenu* menu = test::byKey<WorkspaceRail>(app, keys::workspaceRail)->buildWorkspaceMenu(&app);
    menu->findChild<QAction*>(keys::workspaceMenuSignOut)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(signedOut.size(), 1, 10000);

    // Signing out ended that token on the server: the member reads the draft from a new sign-in.
    KavroApi reader(base);
    reader.setToken(signInAs(m_server, QStringLiteral("ada@vennick.example")).accessToken);
    QCOMPARE(test::run(reader.draft(conversationId)), QStringLiteral("last words before signing out"));
    QVERIFY(!appWorkspaceTheme().currentKey());
    QCOMPARE(ThemeScope::instance().theme().name, QString("aubergineDark"));
    QCOMPARE(OstrelTheme::of(app.loginScreen()).brand,
             OstrelTheme::forPalette(OstrelPalette::aubergineDark).brand);
}

void TstKeptSignIn::refusedTokenIsForgotten()
{
    const QString base = m_server.base().toString();
    m_store->entries.insert(base, KeptSession{"not-a-token-the-server-issued", "U1", "T1", "Ada"});
    KavroApp app(base);
    app.resize(1280, 800);
    app.show();
    QTRY_VERIFY_WITH_TIMEOUT(!app.loginScreen()->isBusy(), 30000);
    QCOMPARE(m_store->forgets, 1);
    QVERIFY(m_store->entries.isEmpty());
    QVERIFY(!app.workspaceScreen());
    QVERIFY(app.loginScreen()->isVisible());
    QVERIFY(!app.loginScreen()->error()); // a plain sign-in screen: the member signs in again
    QVERIFY(!test::byKey<QPushButton>(app, keys::ssoRetryButton)->isVisible());
}

void TstKeptSignIn::unreachableServerKeepsTokenAndRetries()
{
    // A port nothing listens on yet; the second server takes it later.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);

    QTemporaryDir data;
    test::ServerProcess later(data.path());
    const QStringList onPort{"--demo", "--listen", QStringLiteral("127.0.0.1:%1").arg(port)};
    QVERIFY2(later.start(onPort), later.log().constData());
    const KeptSession kept = signInAs(later, QStringLiteral("ada@vennick.example"));
    QVERIFY(later.terminate());
    m_store->entries.insert(base, kept);

    KavroApp app(base);
    app.resize(1280, 800);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    LoginScreen* login = app.loginScreen();
    QTRY_VERIFY_WITH_TIMEOUT(login->error().has_value(), 30000);
    const QStringList lines = login->error()->split('\n');
    QCOMPARE(lines.value(0), QString("Could not reach %1.").arg(base));
    QVERIFY(lines.value(1).contains("--server URL"));
    QCOMPARE(m_store->entries.value(base), kept);
    QCOMPARE(m_store->forgets, 0);
    auto* retry = test::byKey<QPushButton>(app, keys::ssoRetryButton);
    QVERIFY(retry->isVisible());
    QVERIFY(!login->isBusy());

    QVERIFY2(later.start(onPort), later.log().constData());
    QTest::mouseClick(retry, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(app.workspaceScreen(), 60000);
    QCOMPARE(app.workspaceScreen()->state()->api()->token(), kept.accessToken);
}

OSTREL_GUI_TEST_MAIN(TstKeptSignIn)
#include "tst_kept_sign_in.moc"
