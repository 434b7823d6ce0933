/*
 * Paints a checkable button as a title with a switch at its right edge. The checked state and the
 * clicks come from QAbstractButton; this code adds the sizes, the drawing and a hover flag that
 * brightens the track.
 */
#include "common/toggle_switch.h"

#include "theme/ostrel_theme.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace ostrel {
namespace {

constexpr int kTrackWidth = 32;
constexpr int kTrackHeight = 18;
constexpr int kKnobMargin = 2;
constexpr int kGap = 12;

} // namespace

ToggleSwitch::ToggleSwitch(const QString& title, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(title);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The title's full width plus gap and track; a 15-pixel font gives a height of 18 + 4 = 22.
    return {metrics.horizontalAdvance(text()) + kGap + kTrackWidth, qMax(metrics.height(), kTrackHeight) + 4};
}

QSize ToggleSwitch::minimumSizeHint() const
{
    // Leaves 40 pixels for the title, 84 in all; a title that does not fit is elided when painted.
    return {kTrackWidth + kGap + 40, sizeHint().height()};
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    const OstrelTheme& theme = OstrelTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const QRect track(width() - kTrackWidth, (height() - kTrackHeight) / 2, kTrackWidth, kTrackHeight);
    const QRect label(0, 0, track.left() - kGap, height());
    p.setPen(theme.text);
    p.setFont(font());
    p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(text(), Qt::ElideRight, label.width()));

    QColor trackColor = isChecked() ? theme.accent : theme.inputBorder;
    if (m_hovered)
        trackColor = trackColor.lighter(theme.isDark ? 125 : 110);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColor);
    p.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);
    const int knob = kTrackHeight - 2 * kKnobMargin;
    // QRect::right() is left + width - 1, hence the + 1. For a track at 0 the 14-pixel knob starts
    // at 31 - 2 - 14 + 1 = 16 when on and at 2 when off, two pixels from the edge either way.
    const int knobX = isChecked() ? track.right() - kKnobMargin - knob + 1 : track.left() + kKnobMargin;
    p.setBrush(fixedColor(kInkOnFill));
    p.drawEllipse(QRect(knobX, track.top() + kKnobMargin, knob, knob));

    if (hasFocus()) {
        QPen ring(theme.accent, 2);
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-2, -2, 2, 2), kTrackHeight / 2.0 + 2, kTrackHeight / 2.0 + 2);
    }
}

void ToggleSwitch::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ToggleSwitch::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace ostrel
