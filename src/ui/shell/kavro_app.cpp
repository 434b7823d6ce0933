#include "shell/kavro_app.h"

#include "app_controllers.h"
#include "app_state.h"
#include "common/element_keys.h"
#include "common/ui_log.h"
#include "composer/composer.h"
#include "credential_store.h"
#include "desktop/desktop_integration.h"
#include "detached.h"
#include "kavro_api.h"
#include "login/login_screen.h"
#include "shell/update_gate.h"
#include "shell/workspace_screen.h"
#include "spell_checker.h"
#include "theme/theme_scope.h"
#include "theme_controller.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLocale>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace ostrel {

namespace {
// How long signing out waits for the last calls (a draft typed just before) to reach the server.
constexpr std::chrono::seconds kLastCallsLimit{3};

// How long signing out waits for the server to end the token.
constexpr std::chrono::milliseconds kSignOutWait{3000};

} // namespace

KavroApp::KavroApp(QString baseUrl, QWidget* parent)
    : QWidget(parent)
    , m_baseUrl(std::move(baseUrl))
    , m_route(new QStackedWidget(this))
{
    setObjectName(keys::kavroApp);
    setWindowTitle(QStringLiteral("OSTREL"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_route);
    // buildUpdateGate() sets m_login, so it has to run before the kept session is resumed.
    m_route->addWidget(buildUpdateGate());
    // With a sign-in kept from an earlier run the member skips the code.
    m_login->resumeKeptSession();

    ThemeScope& scope = ThemeScope::instance();
    connect(&scope, &ThemeScope::aboutToChange, this, &KavroApp::snapshotForThemeChange);
    connect(&scope, &ThemeScope::changed, this, &KavroApp::fadeThemeChange);
}

LoginScreen* KavroApp::loginScreen() const
{
    return m_login.data();
}

WorkspaceScreen* KavroApp::workspaceScreen() const
{
    return m_workspace.data();
}

UpdateGate* KavroApp::buildUpdateGate()
{
    m_login = new LoginScreen(
        m_baseUrl, [this](KavroApi* api, QString userId) { return _enterWorkspace(api, std::move(userId)); });
    return new UpdateGate(m_login);
}

QCoro::Task<> KavroApp::_enterWorkspace(KavroApi* api, QString userId)
{
    QPointer<KavroApp> self(this);
    appWorkspaceTheme().switchTo(ThemeKey{userId, api->tenantId()});

    // The store adopts the client; it and its socket live until the process ends.
    QPointer<AppState> state = new AppState(api);
    try {
        co_await state->bootstrap();
    } catch (...) {
        if (state)
            state->deleteLater();
        throw;
    }
    if (!state)
        co_return;
    if (!self || !m_login || !m_login->isVisible()) {
        state->deleteLater();
        co_return;
    }
    state->setParent(this);
    if (!m_spellChecker)
        m_spellChecker = new SpellChecker(SpellChecker::systemDictionaryDirs(), QLocale::system().name(),
                                          SpellChecker::deviceWordListPath(), this);
    state->setSpellChecker(m_spellChecker);
    m_workspace = new WorkspaceScreen(state);
    connect(m_workspace, &WorkspaceScreen::signOutRequested, this,
            [this] { startDetached(this, signOut()); });
    // Quitting ends the event loop; the end of the run then flushes drafts and closes the workspace.
    connect(m_workspace, &WorkspaceScreen::quitRequested, qApp, &QApplication::quit, Qt::QueuedConnection);
    QWidget* gate = m_route->currentWidget();
    m_route->addWidget(m_workspace);
    m_route->setCurrentWidget(m_workspace);
    m_route->removeWidget(gate);
    gate->deleteLater();
    new DesktopIntegration(state, this);
    emit workspaceEntered();
}

QCoro::Task<> KavroApp::signOut()
{
    if (!m_workspace || m_signingOut)
        co_return;
    m_signingOut = true;
    QPointer<KavroApp> self(this);
    QPointer<WorkspaceScreen> workspace = m_workspace;
    QPointer<AppState> state = workspace->state();
    if (state)
        state->realtime().closeForGood();
    // Words typed just before signing out are saved now and given a moment to reach the server
    // (as quitting does) before the store and its calls go.
    if (workspace) {
        workspace->setEnabled(false);
        for (Composer* composer : workspace->findChildren<Composer*>())
            composer->flushDraft();
    }
    if (state && !co_await state->api()->settlePendingCalls(kLastCallsLimit))
        qCInfo(lcUi) << "signing out with calls still waiting for the server";
    // The server ends the token too, when it answers soon; signing out goes on either way.
    if (state)
        (void)co_await state->api()->signOut(kSignOutWait);
    if (!self)
        co_return;
    // The sign-in screen shows only once the token is gone, so quitting right after it never leaves
    // a kept sign-in behind.
    co_await credentialStore().forget(m_baseUrl);
    if (!self)
        co_return;
    // The sign-in screen wears the default look, not the last member's.
    appWorkspaceTheme().leave();
    m_signingOut = false;
    UpdateGate* gate = buildUpdateGate();
    m_route->addWidget(gate);
    m_route->setCurrentWidget(gate);
    if (workspace) {
        m_route->removeWidget(workspace);
        workspace->deleteLater();
    }
    if (state)
        state->deleteLater();
    m_workspace = nullptr;
    emit signedOut();
}

void KavroApp::finishBeforeExit(std::chrono::milliseconds limit)
{
    if (!m_workspace)
        return;
    QPointer<AppState> state = m_workspace->state();
    // Deleted directly, because deleteLater() needs an event loop and it has stopped by now. The
    // store is a child of this window, so it outlives the screen for the wait below.
    delete m_workspace.data();
    if (state && !state->api()->waitForPendingCalls(limit))
        qCInfo(lcUi) << "quitting with calls still waiting for the server";
}

void KavroApp::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_themeFade)
        m_themeFade->setGeometry(rect());
}

void KavroApp::snapshotForThemeChange()
{
    if (!isVisible() || size().isEmpty())
        return;
    // A change during a running fade drops the old overlay first, so grab() does not capture it;
    // its effect and animation are its children and go with it.
    delete m_themeFade;
    m_themeFade = new QLabel(this);
    m_themeFade->setPixmap(grab());
    m_themeFade->setGeometry(rect());
    m_themeFade->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_themeFade->show();
    m_themeFade->raise();
}

// The old look fades out over the new one.
void KavroApp::fadeThemeChange()
{
    if (!m_themeFade)
        return;
    auto* effect = new QGraphicsOpacityEffect(m_themeFade);
    m_themeFade->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", m_themeFade);
    fade->setDuration(200);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, m_themeFade, &QObject::deleteLater);
    fade->start();
}

} // namespace ostrel
