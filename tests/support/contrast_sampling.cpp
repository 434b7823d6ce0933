/*
 * Measures how readable drawn text is by comparing pixel colours in a rendered window. A widget's
 * rectangle is mapped to window coordinates, the window is drawn at double size, and the judging
 * step scales the rectangle to match before reading pixels. The background is taken to be the most
 * frequent colour, and ink is whatever contrasts with it. The verdict is a message naming the
 * sample, or an empty string for a pass.
 */
#include "support/contrast_sampling.h"

#include <QHash>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace ostrel::test {

double luminance(const QColor& c)
{
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Returns 0 when no pixel was counted, and a tie goes to whichever colour the hash yields first.
// `area` must lie inside the image.
QRgb commonest(const QImage& image, const QRect& area, QRgb except, bool skip)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb px = image.pixel(x, y);
            if (!skip || px != except)
                ++counts[px];
        }
    }
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return best;
}

// Takes the peak, not an average, because anti-aliased edges blend into the background and would
// pull down the figure for solid strokes. An empty area gives 1, meaning no contrast.
double inkContrast(const QImage& image, const QRect& area, QRgb background)
{
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, contrast(QColor(image.pixel(x, y)), QColor(background)));
    }
    return best;
}

QList<Band> inkBands(const QImage& image, const QRect& area)
{
    const QRgb background = commonest(image, area);
    QList<Band> bands;
    std::optional<Band> open;
    // The extra pass below the area reads no pixels and so counts as blank, which closes a band
    // touching the bottom edge. With rows 0 to 9 and ink on 7 to 9, the band is stored at y = 10.
    for (int y = area.top(); y <= area.bottom() + 1; ++y) {
        bool ink = false;
        for (int x = area.left(); y <= area.bottom() && x <= area.right() && !ink; ++x)
            ink = image.pixel(x, y) != background;
        if (ink && !open)
            open = Band{y, y, 1};
        if (ink)
            open->bottom = y;
        if (!ink && open) {
            open->contrast = inkContrast(
                image, QRect(area.left(), open->top, area.width(), open->bottom - open->top + 1), background);
            bands.append(*open);
            open.reset();
        }
    }
    return bands;
}

QRect inWindow(const QWidget* widget, const QRect& local)
{
    return QRect(widget->mapTo(widget->window(), local.topLeft()), local.size());
}

QRect inWindow(const QWidget* widget)
{
    return inWindow(widget, widget->rect());
}

QImage picture(QWidget* window)
{
    QImage image(window->size() * 2, QImage::Format_RGB32);
    image.setDevicePixelRatio(2);
    image.fill(Qt::black);
    window->render(&image);
    return image;
}

QString judge(const QImage& image, const Sample& s, const QColor& surface)
{
    // Clipping keeps pixel reads in bounds, so a partly visible sample is judged on its visible
    // part.
    const QRect area = QRect(s.rect.topLeft() * 2, s.rect.size() * 2).intersected(image.rect());
    if (area.isEmpty())
        return s.label + QStringLiteral(": not on screen");
    switch (s.kind) {
    case Sample::Kind::text: {
        const double c = inkContrast(image, area, commonest(image, area));
        return c >= 4.5 ? QString() : QStringLiteral("%1: contrast %2").arg(s.label).arg(c, 0, 'f', 2);
    }
    case Sample::Kind::lines: {
        const QList<Band> bands = inkBands(image, area);
        if (bands.size() < s.minLines)
            return QStringLiteral("%1: %2 lines of text seen, %3 expected")
                .arg(s.label)
                .arg(bands.size())
                .arg(s.minLines);
        // Each band must pass by itself; one peak over the whole area would let a strong line hide
        // a faint one.
        for (const Band& b : bands) {
            if (b.contrast < 4.5)
                return QStringLiteral("%1: the line at y %2 has contrast %3")
                    .arg(s.label)
                    .arg(b.top)
                    .arg(b.contrast, 0, 'f', 2);
        }
        return {};
    }
    case Sample::Kind::rule: {
        // Measured against the given surface, since a hairline may fill its own rectangle and be
        // the commonest colour there. Here the limit is an upper one.
        const double c = inkContrast(image, area, surface.rgb());
        return c <= 3 ? QString() : QStringLiteral("%1: line contrast %2").arg(s.label).arg(c, 0, 'f', 2);
    }
    case Sample::Kind::codeBox: {
        // The box is the commonest colour that is not the surface; its ink must read on it, and
        // the box must not glare on the surface around it.
        const QRgb box = commonest(image, area, surface.rgb(), true);
        // Bounding the box's pixels keeps the surrounding surface from counting as ink. If only
        // surface is seen, this stays empty, the ink contrast is 1 and the sample fails.
        QRect boxArea;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (image.pixel(x, y) == box)
                    boxArea |= QRect(x, y, 1, 1);
            }
        }
        const double ink = inkContrast(image, boxArea, box);
        const double glare = contrast(QColor(box), surface);
        if (ink < 4.5)
            return QStringLiteral("%1: code ink contrast %2").arg(s.label).arg(ink, 0, 'f', 2);
        if (glare > 3)
            return QStringLiteral("%1: box %2 on surface %3 (contrast %4)")
                .arg(s.label, QColor(box).name(), surface.name())
                .arg(glare, 0, 'f', 2);
        return {};
    }
    }
    return {};
}

} // namespace ostrel::test
