/*
 * Draws a pill by hand, reading the theme at each paint, so new theme colours show at the next
 * repaint. The enter and leave handlers keep the hover flag that paintEvent turns into a
 * background.
 */
#include "common/chip_button.h"

#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QPainter>

namespace ostrel {

ChipButton::ChipButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(text);
    setFont(TextStyle::caption.font());
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the chip, while a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ChipButton::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 2 * metrics::timeline::chipPadding + 2,
            metrics::timeline::chipHeight};
}

void ChipButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ChipButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ChipButton::paintEvent(QPaintEvent*)
{
    const OstrelTheme& theme = OstrelTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so that the one-pixel outline fills whole pixels instead of
    // smearing over two.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    p.setPen(QPen(hasFocus() ? fixedColor(kFocusBlue) : theme.border, 1));
    p.setBrush(m_hovered || isDown() ? theme.hover : theme.surface);
    p.drawRoundedRect(box, radius, radius);
    p.setPen(theme.text);
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace ostrel
