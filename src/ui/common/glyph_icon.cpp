#include "common/glyph_icon.h"

#include "theme/fonts.h"
#include "theme/text_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace ostrel {

QPixmap glyphPixmap(char16_t codePoint, int pixelSize, const QColor& ink, bool outlined,
                    qreal devicePixelRatio)
{
    // Drawn once per look: panels and rows paint the same few pictures over and over, and shaping
    // the glyph into a path each time costs more than the rest of a button's paint.
    const QString key = QStringLiteral("ostrel-glyph/%1/%2/%3/%4/%5")
                            .arg(int(codePoint))
                            .arg(pixelSize)
                            .arg(ink.rgba())
                            .arg(outlined ? 1 : 0)
                            .arg(devicePixelRatio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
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
    p.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace ostrel
