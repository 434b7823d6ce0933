#pragma once
// Preferences: colour mode and workspace theme (this device), the rail's items, how names and
// messages show, and what opening a conversation does. Every control applies its change at once.

#include <QDialog>
#include <QHash>
#include <QPointer>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace ostrel {

class AppState;

class PreferencesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PreferencesDialog(AppState* state, QWidget* parent = nullptr);

    // The control with `key` ("prefs-mode-dark", "prefs-clock-24h", ...).
    [[nodiscard]] QAbstractButton* control(const QString& key) const { return m_controls.value(key); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void addSection(QVBoxLayout* column, const QString& text);
    QAbstractButton* addRadio(QVBoxLayout* column, const QString& key, const QString& title,
                              const QString& caption);
    QAbstractButton* addSwitch(QVBoxLayout* column, const QString& key, const QString& title,
                               const QString& caption, bool checkbox = false);
    // The second line under a control, in the muted text colour.
    void addCaption(QVBoxLayout* column, const QString& caption, int indent);
    void restyle();
    void syncThemes();
    void syncState();

    QPointer<AppState> m_state;
    QHash<QString, QAbstractButton*> m_controls;
    QLabel* m_icon;
    QList<QLabel*> m_mutedLabels;
};

// Opens the dialog modally over `context` (not waited for).
void showPreferences(QWidget* context, AppState* state);

} // namespace ostrel
