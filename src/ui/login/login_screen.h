#pragma once
// The sign-in screen: the member opens the workspace's sign-on page in the browser, then types the
// one-time code it shows; the code is exchanged for a token and the workspace is entered.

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The text shown for a failed sign-in attempt.
    [[nodiscard]] static QString _explain(const std::exception_ptr& failure, const QString& baseUrl);
    QCoro::Task<> _signIn(QString code);
    void setBusy(bool busy);
    void setError(std::optional<QString> error);

    QString m_baseUrl;
    EnterWorkspace m_enterWorkspace;
    bool m_busy = false;
    bool m_focusedOnce = false;
    std::optional<QString> m_error;

    QPushButton* m_googleButton;
    QLineEdit* m_codeField;
    BusyButton* m_continueButton;
    QLabel* m_errorLabel;
};

} // namespace ostrel
