/*
 * Works out how much width the other columns leave for the primary view and sorts that remainder
 * into a size class, so opening the secondary view can lower the class at an unchanged total.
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
    // With a total of 1440 and a sidebar of 260, 1112 remains (large); opening the secondary view
    // leaves 712 (small).
    const double width = primaryViewWidth(secondaryOpen, sidebarWidth, totalWidth);
    if (width >= 1024)
        return PrimaryViewSize::large;
    if (width >= 768)
        return PrimaryViewSize::medium;
    if (width >= 480)
        return PrimaryViewSize::small;
    return PrimaryViewSize::xs;
}

} // namespace ostrel
