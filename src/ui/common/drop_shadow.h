#pragma once
// Soft drop shadows under rounded rectangles, from the theme's shadow layers (cards, popovers).

#include <QList>
#include <QMargins>

class QPainter;
class QRectF;

namespace ostrel {

struct OstrelShadow;

// Paints each layer under a rounded rectangle at `rect`: the shape in the layer's colour, moved by
// its offset and blurred by its blur radius. The caller paints the surface on top.
void paintDropShadow(QPainter& painter, const QRectF& rect, qreal radius, const QList<OstrelShadow>& layers);

// How far the layers reach past the rectangle on each side: the room a widget keeps around a
// surface that casts them.
[[nodiscard]] QMargins dropShadowMargins(const QList<OstrelShadow>& layers);

} // namespace ostrel
