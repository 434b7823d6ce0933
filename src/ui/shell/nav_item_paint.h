#pragma once
// The picture the rail's navigation buttons share: an icon with an optional label under it.

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;

namespace ostrel {

// The rail's highlight tile behind a navigation button.
inline constexpr int kNavTileSize = 40;

// Paints an icon with an optional label under it, centred in `rect`.
void paintNavItem(QPainter& p, const QRect& rect, char16_t icon, const QString& label, bool showLabel,
                  const QColor& colour);

} // namespace ostrel
