/*
 * Works out which focus regions are present, sorts them and steps from one to the next with
 * wrap-around. The declaration order of ShellRegion is the rotation order, so moving an enumerator
 * changes the keyboard path.
 */
#include "shell_region.h"

#include <algorithm>

namespace ostrel {

QString shellRegionName(ShellRegion region)
{
    switch (region) {
    case ShellRegion::historyAndSearchToolbar:
        return QStringLiteral("historyAndSearchToolbar");
    case ShellRegion::tablist:
        return QStringLiteral("tablist");
    case ShellRegion::workspacesTablist:
        return QStringLiteral("workspacesTablist");
    case ShellRegion::navigationArea:
        return QStringLiteral("navigationArea");
    case ShellRegion::primaryView:
        return QStringLiteral("primaryView");
    case ShellRegion::secondaryView:
        return QStringLiteral("secondaryView");
    // Leaves the switch for the shared return below, which also gives values outside the
    // enumerators a name.
    case ShellRegion::controlStrip:
        break;
    }
    return QStringLiteral("controlStrip");
}

QSet<ShellRegion> presentShellRegions(bool sidebarShown, bool secondaryShown)
{
    QSet<ShellRegion> present{ShellRegion::historyAndSearchToolbar, ShellRegion::tablist,
                              ShellRegion::workspacesTablist, ShellRegion::primaryView};
    if (sidebarShown)
        present.insert(ShellRegion::navigationArea);
    if (secondaryShown)
        present.insert(ShellRegion::secondaryView);
    return present;
}

QList<ShellRegion> orderedRegions(const QSet<ShellRegion>& present)
{
    QList<ShellRegion> out(present.cbegin(), present.cend());
    // A QSet has no defined order; comparing enum values restores the declared one.
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<ShellRegion> rotateRegion(bool backwards, std::optional<ShellRegion> current,
                                        const QSet<ShellRegion>& present)
{
    const QList<ShellRegion> order = orderedRegions(present);
    if (order.isEmpty())
        return std::nullopt;
    // indexOf() gives -1 for an absent region, so absent and none take the same path.
    const qsizetype i = current ? order.indexOf(*current) : -1;
    if (i < 0)
        return backwards ? order.last() : order.first();
    const qsizetype n = order.size();
    // Adding n keeps the left side from going negative: with 4 regions, backwards from 0 is (0 + 4
    // - 1) % 4 = 3, and forwards from 3 is 8 % 4 = 0. A single region leads back to itself.
    return order[(i + n + (backwards ? -1 : 1)) % n];
}

} // namespace ostrel
