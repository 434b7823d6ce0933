#include "common/color_swatch.h"

#include "theme/ostrel_theme.h"

#include <QPainter>

namespace ostrel {

ColorSwatch::ColorSwatch(const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
{
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ColorSwatch::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ColorSwatch::paint(QPainter& painter, const QRect& box, const QColor& color, const QColor& border)
{
    painter.save();
    // A one-pixel frame inside the square, so the colour stands out even on a matching background.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(border, 0));
    painter.setBrush(color);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.restore();
}

void ColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, rect(), m_color, OstrelTheme::of(this).border);
}

} // namespace ostrel
