/*
 * Turns pointer drags, arrow keys and accessibility actions into two signals: nudge(delta) for
 * each change of width and commit() when the change should be kept. The handle holds no sidebar
 * width itself. Hover, drag and focus flags all pass through setFlag(), which merges them into one
 * active state that drives the colour and animated width of the child bar. Cancelling a drag
 * clears its flag without a commit.
 */
#include "shell/sidebar_resize_handle.h"

#include "common/element_keys.h"
#include "shell_size.h"
#include "theme/ostrel_theme.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace ostrel {
namespace {

// The centred bar: 3 pixels of active blue while the handle is in use, else the divider colour.
class ResizeBar : public QWidget
{
public:
    // `active` points at the handle's own flag, so the bar sees a new value only when it is
    // repainted; setFlag() asks for that.
    ResizeBar(const bool* active, QWidget* parent)
        : QWidget(parent)
        , m_active(active)
    {
        setObjectName(keys::sidebarResizeBar);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), *m_active ? QColor::fromRgba(kFocusBlue) : OstrelTheme::of(this).sidebarDivider);
    }

private:
    const bool* m_active;
};

// What assistive technology sees of the handle: a grip labelled "Resize sidebar" that offers
// increase and decrease actions, each one keyboard step wide.
class ResizeHandleAccessible : public QAccessibleWidget
{
public:
    explicit ResizeHandleAccessible(SidebarResizeHandle* handle)
        : QAccessibleWidget(handle, QAccessible::Grip)
    {}

    QStringList actionNames() const override
    {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override
    {
        auto* handle = static_cast<SidebarResizeHandle*>(widget());
        if (actionName == increaseAction())
            handle->step(SidebarResizeHandle::kKeyStep);
        else if (actionName == decreaseAction())
            handle->step(-SidebarResizeHandle::kKeyStep);
        else
            QAccessibleWidget::doAction(actionName);
    }

    QStringList keyBindingsForAction(const QString& actionName) const override
    {
        if (actionName == increaseAction())
            return {QStringLiteral("Right")};
        if (actionName == decreaseAction())
            return {QStringLiteral("Left")};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }
};

QAccessibleInterface* resizeHandleAccessible(const QString& className, QObject* object)
{
    // Qt offers the factory other classes too, so the name is compared before the cast. Null
    // leaves the object to other factories.
    if (className == QLatin1String(SidebarResizeHandle::staticMetaObject.className()) &&
        object->isWidgetType())
        return new ResizeHandleAccessible(static_cast<SidebarResizeHandle*>(object));
    return nullptr;
}

// Installed as the program loads: an interface made for a handle before the factory is known
// would be kept for the handle's whole life.
[[maybe_unused]] const bool kAccessibleFactoryInstalled = [] {
    QAccessible::installFactory(resizeHandleAccessible);
    return true;
}();

} // namespace

SidebarResizeHandle::SidebarResizeHandle(QWidget* parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(keys::sidebarResizeHandle);
    setFixedWidth(kSidebarResizeHandleWidth);
    setCursor(Qt::SplitHCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Resize sidebar"));
    setAttribute(Qt::WA_Hover);
    m_bar = new ResizeBar(&m_activeState, this);
    m_animation->setDuration(80);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { placeBar(value.toDouble()); });
    placeBar(1);
}

// `flag` is one of the hovered, dragging or focused members. The bar changes only when the three
// combined change: pressing the button on a hovered handle sets m_dragging, but the state was
// already active, so no animation starts.
void SidebarResizeHandle::setFlag(bool& flag, bool value)
{
    if (flag == value)
        return;
    flag = value;
    const bool active = m_hovered || m_dragging || m_focused;
    if (active == m_activeState)
        return;
    m_activeState = active;
    m_animation->stop();
    // Starting from the current width avoids a jump when the state flips midway: a bar that has
    // grown to 2 shrinks from 2, not from 3.
    m_animation->setStartValue(m_barWidth);
    m_animation->setEndValue(active ? 3.0 : 1.0);
    m_animation->start();
    // The colour switches at once, while the width takes the 80 milliseconds of the animation.
    m_bar->update();
}

void SidebarResizeHandle::placeBar(double barWidth)
{
    m_barWidth = barWidth;
    // Whole pixels only, at least one. In a 9-pixel strip a width of 3 starts at x = 3, and a
    // width of 1 at x = 4.
    const int w = std::max(1, static_cast<int>(std::lround(barWidth)));
    m_bar->setGeometry((width() - w) / 2, 0, w, height());
}

void SidebarResizeHandle::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the bar's current width, also in mid-animation, and refits its height and centre.
    placeBar(m_barWidth);
}

void SidebarResizeHandle::enterEvent(QEnterEvent* event)
{
    setFlag(m_hovered, true);
    QWidget::enterEvent(event);
}

void SidebarResizeHandle::leaveEvent(QEvent* event)
{
    setFlag(m_hovered, false);
    QWidget::leaveEvent(event);
}

void SidebarResizeHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Global coordinates are needed because the handle moves with the sidebar's edge during a
    // drag, which would shift local ones.
    m_lastX = event->globalPosition().x();
    setFlag(m_dragging, true);
}

void SidebarResizeHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return QWidget::mouseMoveEvent(event);
    const double x = event->globalPosition().x();
    const double delta = x - m_lastX;
    // Each nudge is relative to the previous move: a press at 300 followed by moves to 310 and 305
    // sends 10, then -5.
    m_lastX = x;
    if (delta != 0)
        emit nudge(delta);
}

void SidebarResizeHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // The drag ends before commit() goes out, so slots of that signal already see isDragging() as
    // false.
    setFlag(m_dragging, false);
    emit commit();
}

void SidebarResizeHandle::step(double delta)
{
    emit nudge(delta);
    emit commit();
}

void SidebarResizeHandle::cancelDrag()
{
    setFlag(m_dragging, false);
}

void SidebarResizeHandle::keyPressEvent(QKeyEvent* event)
{
    // After this the button may still be down, but further moves and the release find no drag, so
    // they send neither nudge nor commit.
    if (m_dragging && event->key() == Qt::Key_Escape) {
        cancelDrag();
        return event->accept();
    }
    // Arrows on the numeric keypad carry KeypadModifier, so it is allowed; with Shift or Control
    // held the key goes on to the base class.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
            step(event->key() == Qt::Key_Left ? -kKeyStep : kKeyStep);
            return event->accept();
        }
    }
    QWidget::keyPressEvent(event);
}

void SidebarResizeHandle::focusInEvent(QFocusEvent* event)
{
    setFlag(m_focused, true);
    QWidget::focusInEvent(event);
}

void SidebarResizeHandle::focusOutEvent(QFocusEvent* event)
{
    setFlag(m_focused, false);
    QWidget::focusOutEvent(event);
}

bool SidebarResizeHandle::event(QEvent* event)
{
    // Qt sends UngrabMouse when the widget loses the mouse grab, after which the release that
    // would end the drag may not arrive.
    if (event->type() == QEvent::UngrabMouse && m_dragging)
        cancelDrag();
    return QWidget::event(event);
}

} // namespace ostrel
