#pragma once
// The 68-pixel rail on the left in the brand colour: the workspace tile and name, the navigation
// strip and a decorative add icon. The tile opens the workspace menu, which holds "Sign out". In a
// window too narrow for the sidebar beside the conversation, a button under the tile opens the
// sidebar as a drawer.

#include <QWidget>

class QMenu;
class QToolButton;

namespace ostrel {

class NavTabStrip;

class WorkspaceRail : public QWidget
{
    Q_OBJECT
public:
    explicit WorkspaceRail(QWidget* parent = nullptr);

    // The workspace tile and name: the focus region of the workspace tab list.
    [[nodiscard]] QWidget* workspaceTab() const { return m_workspaceTab; }
    [[nodiscard]] NavTabStrip* strip() const { return m_strip; }

    // The workspace menu: the workspace's name, then "Sign out".
    [[nodiscard]] QMenu* buildWorkspaceMenu(QWidget* parent);
    // Pops the workspace menu up beside the tile (a click on it, or Enter or Space while it has focus).
    void openWorkspaceMenu();
    // Shows the drawer button (the sidebar is a drawer), marked as pressed while the drawer is open.
    void setDrawerButton(bool shown, bool open);
    [[nodiscard]] QToolButton* drawerButton() const { return m_drawerButton; }

signals:
    void signOutRequested();
    // The drawer button was pressed: open or close the sidebar drawer.
    void drawerToggled();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_workspaceTab;
    NavTabStrip* m_strip;
    QToolButton* m_drawerButton;
};

} // namespace ostrel
