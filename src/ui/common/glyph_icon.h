#pragma once
// Icon-font pictures as pixmaps, filled or outlined. The installed icon font has the filled
// pictures only; an outlined one is the filled picture's outline, stroked.

#include <QColor>
#include <QPixmap>

namespace ostrel {

// The picture at `codePoint` of the icon font, `pixelSize` square, in `ink`: filled, or only its
// outline stroked. `devicePixelRatio` is the screen's, so the picture stays sharp.
[[nodiscard]] QPixmap glyphPixmap(char16_t codePoint, int pixelSize, const QColor& ink, bool outlined,
                                  qreal devicePixelRatio = 1.0);

} // namespace ostrel
