#pragma once
// The open member's profile in the secondary pane: avatar, name, custom status, e-mail and the
// profile's details, or a spinner while the profile loads. It follows the store and keeps nothing
// of its own. The e-mail opens the mail program through an address the app builds itself.

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace ostrel {

class AppState;
class ChangeSet;

class ProfilePanel : public QWidget
{
    Q_OBJECT
public:
    explicit ProfilePanel(AppState* state, QWidget* parent = nullptr);

    // Rebuilds the body from the store (also what every change of the store does).
    void rebuild();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync(const ChangeSet& what);
    void addRow(char16_t icon, const QString& text, const QString& key);

    QPointer<AppState> m_state;
    QWidget* m_body;
    QVBoxLayout* m_column;
};

} // namespace ostrel
