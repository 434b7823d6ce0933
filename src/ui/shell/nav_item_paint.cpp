/*
 * Draws an icon glyph and, on request, a label under it as one vertically centred block.
 */
#include "shell/nav_item_paint.h"

#include "common/material_icons.h"
#include "theme/text_style.h"

#include <QPainter>

namespace ostrel {
namespace {

constexpr int kNavItemIconPx = TextStyle::icon.pixelSize;

} // namespace

void paintNavItem(QPainter& p, const QRect& rect, char16_t icon, const QString& label, bool showLabel,
                  const QColor& colour)
{
    const int labelHeight = showLabel ? 14 : 0;
    // The label adds 18 pixels to the block, 14 for its line and 4 for the gap, so with it the
    // icon starts about 9 pixels higher than without.
    const int top = rect.top() + (rect.height() - kNavItemIconPx - labelHeight - (showLabel ? 4 : 0)) / 2;
    p.setPen(colour);
    p.setFont(TextStyle::icon.font());
    p.drawText(QRect(rect.left(), top, rect.width(), kNavItemIconPx), Qt::AlignCenter, icons::glyph(icon));
    if (!showLabel)
        return;
    p.setFont(TextStyle::badge.font());
    p.drawText(QRect(rect.left(), top + kNavItemIconPx + 4, rect.width(), labelHeight),
               Qt::AlignHCenter | Qt::AlignTop, label);
}

} // namespace ostrel
