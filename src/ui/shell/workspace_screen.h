#pragma once
// The screen a signed-in member works in, built around the member's one AppState: the top bar,
// the workspace rail, the sidebar column at the device's sidebar width, and the primary area.
// The panes' content (sidebar list, conversation, navigation) is added by their own views.

#include <QWidget>

class AppState;

namespace ostrel {

class WorkspaceScreen : public QWidget
{
    Q_OBJECT
public:
    explicit WorkspaceScreen(AppState* state, QWidget* parent = nullptr);

    [[nodiscard]] AppState* state() const { return m_state; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutPanes();

    AppState* m_state;
    QWidget* m_topBar;
    QWidget* m_rail;
    QWidget* m_sidebar;
    QWidget* m_primary;
};

} // namespace ostrel
