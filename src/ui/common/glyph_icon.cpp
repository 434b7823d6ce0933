#include "common/glyph_icon.h"

#include "theme/fonts.h"
#include "theme/text_style.h"

#include <QPainter>
#include <QPainterPath>

namespace ostrel {

QPixmap glyphPixmap(char16_t codePoint, int pixelSize, const QColor& ink, bool outlined,
                    qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(pixelSize, pixelSize) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);

    QPainterPath path;
    path.addText(0, 0, TextStyle::icon.at(pixelSize).font(), QString(QChar(codePoint)));
    // Centre the picture's own bounds in the square: icon-font glyphs sit on a baseline.
    const QRectF bounds = path.boundingRect();
    path.translate(QPointF(pixelSize, pixelSize) / 2 - bounds.center());

    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (outlined) {
        p.setPen(QPen(ink, std::max(1.0, pixelSize / 15.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
    }
    p.drawPath(path);
    return pixmap;
}

} // namespace ostrel
