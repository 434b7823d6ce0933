/*
 * Paints one checkable rail item whose look follows three states: checked, hovered and focused.
 * Hover is tracked by the enter and leave handlers, which both ask for a repaint. The checked mark
 * comes from outside through setChecked(), and a click leaves it as it is.
 */
#include "shell/ostrel_nav_button.h"

#include "common/element_keys.h"
#include "common/material_icons.h"
#include "nav_layout.h"
#include "shell/nav_item_paint.h"
#include "shell_size.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QPainter>

#include <QEnterEvent>

namespace ostrel {

OstrelNavButton::OstrelNavButton(const QString& id, bool showLabel, QWidget* parent)
    : QAbstractButton(parent)
    , m_id(id)
    , m_showLabel(showLabel)
{
    setObjectName(keys::navTab(id));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    if (!showLabel) {
        // Needed only when the label is not painted; the accessible name is set either way.
        setToolTip(navLabel(id));
    }
    setAccessibleName(navLabel(id));
}

QSize OstrelNavButton::sizeHint() const
{
    return {kRailWidth, kNavSlotHeight};
}

void OstrelNavButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void OstrelNavButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void OstrelNavButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    const QRect tile((width() - kNavTileSize) / 2, m_showLabel ? 6 : (height() - kNavTileSize) / 2,
                     kNavTileSize, kNavTileSize);
    if (selected || m_hovered || hasFocus()) {
        p.setPen(Qt::NoPen);
        // A selected item uses 56 even while hovered, so 28 shows only on unselected ones.
        p.setBrush(fixedColor(kInkOnFill, selected ? 56 : 28));
        p.drawRoundedRect(tile, 8, 8);
    }
    const QColor colour = fixedColor(selected ? kInkOnFill : kNavMutedInk);
    if (m_showLabel) {
        p.setPen(colour);
        p.setFont(TextStyle::icon.font());
        p.drawText(tile, Qt::AlignCenter, icons::glyph(icons::navIcon(m_id)));
        p.setFont(TextStyle::badge.font());
        // bottom() is the tile's last row: from y = 6 and 40 high it is 45, so the label box
        // starts at 49 and ends at 64, inside a 72-pixel cell.
        p.drawText(QRect(0, tile.bottom() + 4, width(), 16), Qt::AlignHCenter | Qt::AlignTop, navLabel(m_id));
    } else {
        paintNavItem(p, tile, icons::navIcon(m_id), {}, false, colour);
    }
}

} // namespace ostrel
