/*
 * Draws a rounded outline over one region of the parent widget and drops it once focus goes
 * elsewhere in the window. showAround() picks the region, follow() copies its geometry, and the
 * application's focusChanged signal decides when to hide.
 */
#include "shell/region_focus_ring.h"

#include "common/element_keys.h"
#include "theme/ostrel_theme.h"

#include <QApplication>
#include <QPainter>

namespace ostrel {

RegionFocusRing::RegionFocusRing(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(keys::regionFocusRing);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this, &RegionFocusRing::onFocusChanged);
}

void RegionFocusRing::showAround(QWidget* region)
{
    m_region = region;
    // show() comes first because follow() returns early while the ring is hidden.
    show();
    follow();
}

void RegionFocusRing::follow()
{
    if (!m_region || !isVisible())
        return;
    if (!m_region->isVisible())
        return hide();
    // mapTo() needs the ring's parent to be an ancestor of the region.
    setGeometry(QRect(m_region->mapTo(parentWidget(), QPoint(0, 0)), m_region->size()));
    raise();
}

void RegionFocusRing::onFocusChanged(QWidget*, QWidget* now)
{
    if (!isVisible())
        return;
    // Focus moving into a dialog or menu over the window keeps the ring; focus elsewhere in the
    // window, or nowhere, ends it.
    if (now && now->window() != window())
        return;
    if (!now || !m_region || (now != m_region && !m_region->isAncestorOf(now)))
        hide();
}

void RegionFocusRing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(fixedColor(kFocusBlue), kWidth));
    p.setBrush(Qt::NoBrush);
    // The pen straddles its path: with kWidth 2 the inset is 1, which keeps the whole stroke
    // inside the widget.
    const qreal inset = kWidth / 2.0;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 4, 4);
}

} // namespace ostrel
