#pragma once
// "Browse channels": a modal card with the title, a close button and the search field. It has the
// frame so far; the channel list, joining and the new-channel flow arrive with the browsing logic.

#include <QDialog>
#include <QPointer>

class QLineEdit;

namespace ostrel {

class AppState;

class ChannelBrowser : public QDialog
{
    Q_OBJECT
public:
    explicit ChannelBrowser(AppState* state, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* searchField() const { return m_search; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<AppState> m_state;
    QLineEdit* m_search;
};

// Opens the browser over `parent`'s window, dimmed behind it (not waited for).
void showChannelBrowser(QWidget* parent, AppState* state);

} // namespace ostrel
