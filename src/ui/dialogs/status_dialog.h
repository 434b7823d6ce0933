#pragma once
// "Set a status": preset emoji, the status text and when it clears; saving or clearing goes through
// the store, and the dialog closes once the server has kept it (it stays open on failure).

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ostrel {

class AppState;
class BusyButton;

class StatusDialog : public QDialog
{
    Q_OBJECT
public:
    explicit StatusDialog(AppState* state, QWidget* parent = nullptr);

    [[nodiscard]] const QString& chosenEmoji() const { return m_emoji; }
    void chooseEmoji(const QString& name);

    // Each sends one request at a time: while either runs, its button spins, both are disabled and
    // another click does nothing.
    QCoro::Task<> save();
    QCoro::Task<> clear();
    [[nodiscard]] bool isSending() const { return m_sending; }

    // The preset emoji names, in order.
    [[nodiscard]] static const QStringList& presetEmoji();

private:
    void syncTiles();
    // Marks `busy` (Save or Clear) as the one running, or neither when null.
    void setSending(BusyButton* busy);
    // Waits for the busy button's request; on success the dialog closes, on failure the buttons
    // are free again and the failure goes on to the caller.
    QCoro::Task<> closeAfter(QCoro::Task<> request);

    QPointer<AppState> m_state;
    QString m_emoji;
    QLabel* m_glyph;
    QLineEdit* m_text;
    QComboBox* m_expiry;
    QList<QPushButton*> m_tiles;
    BusyButton* m_save = nullptr;
    BusyButton* m_clear = nullptr;
    bool m_sending = false;
};

// Opens the dialog over `parent` (not waited for).
void showStatusSheet(AppState* state, QWidget* parent);

} // namespace ostrel
