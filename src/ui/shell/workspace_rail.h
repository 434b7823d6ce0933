#pragma once
// The 68-pixel rail on the left in the brand colour: the workspace tile and name, the navigation
// strip and a decorative add icon. The tile opens the workspace menu, which holds "Sign out".

#include <QWidget>

class QMenu;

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

signals:
    void signOutRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_workspaceTab;
    NavTabStrip* m_strip;
};

} // namespace ostrel
