#include "window_placement.h"

#include <algorithm>

namespace ostrel {
namespace {

// The part of the window's top edge that a screen shows.
QRect visibleTopStrip(const QRect& window, const QRect& screen)
{
    const QRect strip(window.topLeft(), QSize(window.width(), std::min(kPlacementGrip, window.height())));
    return strip.intersected(screen);
}

bool showsTopStrip(const QRect& window, const QRect& screen)
{
    const QRect seen = visibleTopStrip(window, screen);
    const int needWidth = std::min(kPlacementGrip, window.width());
    const int needHeight = std::min(kPlacementGrip, window.height());
    return !seen.isEmpty() && seen.width() >= needWidth && seen.height() >= needHeight;
}

QRect centredDefault(QSize size, const QRect& screen)
{
    const QSize fitted = size.boundedTo(screen.size());
    QRect placed(QPoint(), fitted);
    placed.moveCenter(screen.center());
    return placed;
}

} // namespace

WindowPlacement restoredWindowPlacement(const std::optional<WindowPlacement>& saved,
                                        const QList<QRect>& screens, QSize defaultSize)
{
    const bool usable = saved && saved->geometry.width() > 0 && saved->geometry.height() > 0;
    if (screens.isEmpty())
        return usable ? *saved : WindowPlacement{QRect(QPoint(), defaultSize), false};
    if (usable) {
        for (const QRect& screen : screens) {
            if (!showsTopStrip(saved->geometry, screen))
                continue;
            QRect kept = saved->geometry;
            kept.setSize(kept.size().boundedTo(screen.size()));
            return {kept, saved->maximized};
        }
    }
    // Nothing shows the old place (or there is none): the default size, centred; a window the
    // member left maximised opens maximised again.
    return {centredDefault(defaultSize, screens.constFirst()), usable && saved->maximized};
}

} // namespace ostrel
