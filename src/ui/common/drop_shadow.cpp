/*
 * Renders each shadow layer to an image and draws it where the surface will stand. A rounded
 * rectangle becomes an 8-bit mask, repeated box blurs soften it towards a Gaussian, and the mask
 * then shapes a fill of the layer's colour. Results stay in a static cache without a lock, so
 * painting has to keep to one thread. Images are padded by three standard deviations, while the
 * margins reserve two, where the shadow has almost faded.
 */
#include "common/drop_shadow.h"

#include "theme/ostrel_theme.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ostrel {
namespace {

// A blur radius as a Gaussian's standard deviation (the usual 1/sqrt(3) convention).
qreal sigmaOf(qreal blur)
{
    // A blur of 12 gives about 7.43.
    return blur > 0 ? blur * 0.57735 + 0.5 : 0;
}

// One pass of a box blur of half-width r along rows (horizontal) or columns of an 8-bit mask.
void boxBlur(QImage& mask, int r, bool horizontal)
{
    const int w = mask.width();
    const int h = mask.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const int window = 2 * r + 1;
    // The mask is overwritten in place, while the running sum still needs the old values.
    QList<uchar> line(length);
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) -> uchar& {
            return horizontal ? mask.scanLine(l)[i] : mask.scanLine(i)[l];
        };
        for (int i = 0; i < length; ++i)
            line[i] = at(i);
        int sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += (i >= 0 && i < length) ? line[i] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = static_cast<uchar>(sum / window);
            const int out = i - r;
            const int in = i + r + 1;
            sum -= (out >= 0) ? line[out] : 0;
            sum += (in < length) ? line[in] : 0;
        }
    }
}

// The blurred shape of one layer, with `pad` pixels of room on every side.
QImage shadowImage(const QSizeF& size, qreal radius, const OstrelShadow& layer, int pad)
{
    // The pad is left out, since it follows from the blur.
    const QString key = QStringLiteral("%1x%2 r%3 b%4 c%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(layer.blur)
                            .arg(layer.color.rgba());
    static QCache<QString, QImage> cache(64);
    if (const QImage* hit = cache.object(key))
        return *hit;

    const QSize full(qCeil(size.width()) + 2 * pad, qCeil(size.height()) + 2 * pad);
    QImage mask(full, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(pad, pad), size), radius, radius);
        p.fillPath(path, Qt::black);
    }
    const int r = std::max(1, qRound(sigmaOf(layer.blur)));
    if (layer.blur > 0) {
        // For a blur of 12, r is 7 and three passes spread 21 pixels, within the pad of 24.
        for (int pass = 0; pass < 3; ++pass) {
            boxBlur(mask, r, true);
            boxBlur(mask, r, false);
        }
    }
    QImage out(full, QImage::Format_ARGB32_Premultiplied);
    out.fill(layer.color);
    {
        QPainter p(&out);
        // Keeps the fill only as far as the mask is opaque, multiplying the two alphas.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
    }
    // The cache owns this copy and may delete it later; the returned image shares its pixels and
    // stays valid.
    cache.insert(key, new QImage(out));
    return out;
}

int padFor(const OstrelShadow& layer)
{
    return qCeil(sigmaOf(layer.blur) * 3) + 1;
}

} // namespace

void paintDropShadow(QPainter& painter, const QRectF& rect, qreal radius, const QList<OstrelShadow>& layers)
{
    for (const OstrelShadow& layer : layers) {
        const int pad = padFor(layer);
        const QImage image = shadowImage(rect.size(), radius, layer, pad);
        painter.drawImage(rect.topLeft() + layer.offset - QPointF(pad, pad), image);
    }
}

QMargins dropShadowMargins(const QList<OstrelShadow>& layers)
{
    QMargins m;
    for (const OstrelShadow& layer : layers) {
        const int reach = qCeil(sigmaOf(layer.blur) * 2);
        // With a blur of 12 the reach is 15, so a layer moved down by 4 needs 11 above and 19
        // below. Starting from zero, no side turns negative.
        m.setLeft(std::max(m.left(), reach - qFloor(layer.offset.x())));
        m.setRight(std::max(m.right(), reach + qCeil(layer.offset.x())));
        m.setTop(std::max(m.top(), reach - qFloor(layer.offset.y())));
        m.setBottom(std::max(m.bottom(), reach + qCeil(layer.offset.y())));
    }
    return m;
}

} // namespace ostrel
