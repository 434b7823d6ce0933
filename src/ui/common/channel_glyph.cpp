/*
 * Paints one centred character, a lock or a hash, in a colour its owner can change. The static
 * text and font helpers need no widget, so a row that paints itself can draw the same glyph.
 */
#include "common/channel_glyph.h"

#include "theme/text_style.h"

#include <QPainter>

namespace ostrel {

ChannelGlyph::ChannelGlyph(bool isPrivate, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_private(isPrivate)
    , m_color(color)
{
    setFixedWidth(kSlotWidth);
    // Presses and hovering go to the row beneath the glyph.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString ChannelGlyph::glyphText(bool isPrivate)
{
    return isPrivate ? QStringLiteral("🔒") : QStringLiteral("#");
}

QFont ChannelGlyph::glyphFont(bool isPrivate)
{
    return (isPrivate ? TextStyle::captionStrong : TextStyle::fieldStrong).font();
}

void ChannelGlyph::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ChannelGlyph::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(m_color);
    p.setFont(glyphFont(m_private));
    p.drawText(rect(), Qt::AlignCenter, glyphText(m_private));
}

} // namespace ostrel
