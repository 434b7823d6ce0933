#pragma once
// The sign-in screen: the member opens the workspace's sign-on page in the browser, then types the
// one-time code it shows; the code is exchanged for a token and the workspace is entered.

#include "kept_session.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ostrel {

class KavroApi;

class BusyButton;

class LoginScreen : public QWidget
{
    Q_OBJECT
public:
    // The hand-over after a successful exchange: given the client and the member's user id ("" when
    // the exchange named none). Its failure is shown here like a failed exchange.
    using EnterWorkspace = std::function<QCoro::Task<>(KavroApi* api, QString userId)>;

    LoginScreen(QString baseUrl, EnterWorkspace enterWorkspace, QWidget* parent = nullptr);

    [[nodiscard]] bool isBusy() const { return m_busy; }
    [[nodiscard]] const std::optional<QString>& error() const { return m_error; }

    // Opens "{baseUrl}/desktop-auth" in the browser.
    void openSignOnPage();
    // Checks the typed code and, when valid, runs the exchange and the hand-over.
    void continueWithCode();

    // Start-up with a kept sign-in: reads the entry kept for this server and, when there is one,
    // enters the workspace with it instead of asking for a code. A 401 forgets the entry and leaves
    // this screen as it was; any other failure shows its message with a retry and keeps the entry.
    // The screen is busy from the call on; the entry is read once the screen has been painted.
    void resumeKeptSession();
    // The retry after a kept sign-in failed to reach the server.
    void retryKeptSession();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The text shown for a failed sign-in attempt.
    [[nodiscard]] static QString _explain(const std::exception_ptr& failure, const QString& baseUrl);
    QCoro::Task<> _signIn(QString code);
    QCoro::Task<> _loadKeptSession();
    QCoro::Task<> _resume(KeptSession kept);
    void setBusy(bool busy);
    void setError(std::optional<QString> error);

    QString m_baseUrl;
    EnterWorkspace m_enterWorkspace;
    bool m_busy = false;
    bool m_focusedOnce = false;
    std::optional<QString> m_error;
    // The kept sign-in being resumed (or that failed to reach the server), for the retry.
    std::optional<KeptSession> m_kept;

    QPushButton* m_googleButton;
    QLineEdit* m_codeField;
    BusyButton* m_continueButton;
    QLabel* m_errorLabel;
    QPushButton* m_retryButton;
};

} // namespace ostrel
