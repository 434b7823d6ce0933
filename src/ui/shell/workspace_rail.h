#pragma once
// The 68-pixel rail on the left in the brand colour: the workspace tile and name, the navigation
// strip and a decorative add icon.

#include <QWidget>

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_workspaceTab;
    NavTabStrip* m_strip;
};

} // namespace ostrel
