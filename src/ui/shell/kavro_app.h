#pragma once
// The application's root window: the update gate over the sign-in screen until the member signs
// in (or a kept sign-in is resumed), then the workspace screen until the member signs out.
// Palette changes cross-fade over 200 ms.

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>

class QLabel;
class QStackedWidget;

namespace ostrel {

class KavroApi;

class LoginScreen;
class SpellChecker;
class UpdateGate;
class WorkspaceScreen;

class KavroApp : public QWidget
{
    Q_OBJECT
public:
    explicit KavroApp(QString baseUrl, QWidget* parent = nullptr);

    // The sign-in screen until the member has signed in.
    [[nodiscard]] LoginScreen* loginScreen() const;
    // The workspace screen once the member has signed in.
    [[nodiscard]] WorkspaceScreen* workspaceScreen() const;

    // The sign-in screen's hand-over: switch to the member's workspace theme, build the member's
    // AppState around api and wait for its start-up load, then replace the sign-in route with the
    // workspace screen (only while the sign-in screen is still shown). Failures reach the caller.
    QCoro::Task<> _enterWorkspace(KavroApi* api, QString userId);

    // Sign out: closes the socket, forgets the kept sign-in and, once it is gone, returns to a fresh
    // sign-in screen; the member's store and workspace screen are dropped.
    QCoro::Task<> signOut();

    // For the end of the run, once the event loop has stopped: closes the workspace screen (its
    // composers save their drafts as they close) and gives the calls still waiting up to `limit` to
    // reach the server, so words typed just before quitting are kept.
    void finishBeforeExit(std::chrono::milliseconds limit);

signals:
    void workspaceEntered();
    void signedOut();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    UpdateGate* buildUpdateGate();
    void snapshotForThemeChange();
    void fadeThemeChange();

    QString m_baseUrl;
    QStackedWidget* m_route;
    QPointer<LoginScreen> m_login;
    QPointer<WorkspaceScreen> m_workspace;
    QPointer<QLabel> m_themeFade;
    // One dictionary for the run, loaded when the member first enters a workspace.
    QPointer<SpellChecker> m_spellChecker;
    bool m_signingOut = false;
};

} // namespace ostrel
