/*
 * Draws a rail button with three dots and reports clicks through QAbstractButton; it opens nothing
 * itself, since NavTabStrip connects the click to its menu. paintEvent() puts the highlight down
 * first and lets paintNavItem() draw over it.
 */
#include "shell/nav_more_button.h"

#include "common/element_keys.h"
#include "common/material_icons.h"
#include "nav_layout.h"
#include "shell/nav_item_paint.h"
#include "shell_size.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QPainter>

namespace ostrel {

NavMoreButton::NavMoreButton(bool showLabel, QWidget* parent)
    : QAbstractButton(parent)
    , m_showLabel(showLabel)
{
    setObjectName(keys::navMore);
    setToolTip(QStringLiteral("More"));
    setAccessibleName(QStringLiteral("More"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QSize NavMoreButton::sizeHint() const
{
    return {kRailWidth, kNavMoreButtonHeight};
}

void NavMoreButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(fixedColor(kInkOnFill, 28));
        // The tile is centred across the width and spans the full height: a button 72 pixels wide
        // gets it from x = 16.
        p.drawRoundedRect(QRect((width() - kNavTileSize) / 2, 0, kNavTileSize, height()), 8, 8);
    }
    paintNavItem(p, rect(), icons::threeDotsHorizontal, QStringLiteral("More"), m_showLabel,
                 fixedColor(kNavMutedInk));
}

} // namespace ostrel
