#pragma once
// "Create a channel": one name field and Create. A name the server's rule refuses is caught before
// anything is sent; a refused create keeps the dialog open with the member's input and the reason.
// On success the store has selected the new channel and the dialog closes.

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;

namespace ostrel {

class AppState;
class BusyButton;

class NewChannelDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NewChannelDialog(AppState* state, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* field() const { return m_field; }
    // The error line's text, "" while it is hidden.
    [[nodiscard]] QString errorText() const;

    // What Create does: an empty name closes the dialog; a name against the rule shows why; any other
    // name is sent.
    void create();

private:
    QCoro::Task<> send(QString name);
    void showError(const QString& text);

    QPointer<AppState> m_state;
    QLineEdit* m_field;
    QLabel* m_error;
    BusyButton* m_create;
};

// The text for a refused or failed create: by the server's code, else a general line with the code
// and status of a refusal.
[[nodiscard]] QString createChannelFailureText(const std::exception_ptr& failure);

NewChannelDialog* showNewChannelDialog(QWidget* parent, AppState* state);

} // namespace ostrel
