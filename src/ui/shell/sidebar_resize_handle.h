#pragma once
// The 9-pixel strip between the sidebar and the primary view that resizes the sidebar: dragged with
// the pointer, or nudged 16 pixels at a time with the arrow keys while it has focus or through the
// increase and decrease actions it offers to assistive technology.

#include <QWidget>

class QVariantAnimation;

namespace ostrel {

class SidebarResizeHandle : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kKeyStep = 16;

    explicit SidebarResizeHandle(QWidget* parent = nullptr);

    [[nodiscard]] bool isHovered() const { return m_hovered; }
    [[nodiscard]] bool isDragging() const { return m_dragging; }
    [[nodiscard]] QWidget* bar() const { return m_bar; }
    // One keyboard or assistive step: nudges by `delta`, then commits the width.
    void step(double delta);
    // A drag the system took away (a grab lost, Escape): the width stays where the last update put
    // it and nothing is saved.
    void cancelDrag();

signals:
    void nudge(double delta);
    void commit();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void setFlag(bool& flag, bool value);
    void placeBar(double barWidth);

    QWidget* m_bar;
    QVariantAnimation* m_animation;
    bool m_hovered = false;
    bool m_dragging = false;
    bool m_focused = false;
    bool m_activeState = false;
    double m_barWidth = 1;
    double m_lastX = 0;
};

} // namespace ostrel
