/*
 * Splits a window's width into column widths and names the size class of what remains, by plain
 * arithmetic with no state kept between calls. fitPanes settles the sidebar first and the
 * secondary view from the rest, so opening a thread never sends the sidebar to the drawer.
 */
#include "shell_size.h"

#include <algorithm>

namespace ostrel {

QString primaryViewSizeName(PrimaryViewSize size)
{
    switch (size) {
    case PrimaryViewSize::xs:
        return QStringLiteral("xs");
    case PrimaryViewSize::small:
        return QStringLiteral("small");
    case PrimaryViewSize::medium:
        return QStringLiteral("medium");
    case PrimaryViewSize::large:
        break;
    }
    return QStringLiteral("large");
}

double primaryViewWidth(bool secondaryOpen, double sidebarWidth, double totalWidth)
{
    const double taken = sidebarWidth + kRailWidth + (secondaryOpen ? kSecondaryViewWidth : 0);
    return std::max(0.0, totalWidth - taken);
}

PrimaryViewSize primaryViewSizeIn(bool secondaryOpen, double sidebarWidth, double totalWidth)
{
    return primaryViewSizeOf(primaryViewWidth(secondaryOpen, sidebarWidth, totalWidth));
}

PrimaryViewSize primaryViewSizeOf(double width)
{
    if (width >= 1024)
        return PrimaryViewSize::large;
    if (width >= 768)
        return PrimaryViewSize::medium;
    if (width >= 480)
        return PrimaryViewSize::small;
    return PrimaryViewSize::xs;
}

PaneFit fitPanes(bool home, bool secondaryOpen, double sidebarWidth, double totalWidth)
{
    PaneFit fit;
    const double beside = home ? sidebarWidth : 0;
    fit.sidebarInDrawer = home && totalWidth - kRailWidth - beside < kMinPrimaryWidth;
    const double rest = std::max(0.0, totalWidth - kRailWidth - (fit.sidebarInDrawer ? 0 : beside));
    // Judged on what the sidebar left over. With home, a sidebar of 300 and a total of 1000, rest
    // is 632; 632 - 400 = 232 is below 420, so the secondary view overlays and the primary view
    // keeps 632.
    fit.secondaryOverlays = secondaryOpen && rest - kSecondaryViewWidth < kMinPrimaryWidth;
    fit.primaryWidth = secondaryOpen && !fit.secondaryOverlays ? rest - kSecondaryViewWidth : rest;
    fit.secondaryWidth = secondaryOpen ? std::min<double>(kSecondaryViewWidth, rest) : 0;
    return fit;
}

} // namespace ostrel
