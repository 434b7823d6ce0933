#pragma once
// The workspace screen's keyboard focus regions and the F6 / Shift+F6 rotation between them.

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace ostrel {

// The regions in rotation order. No area is bound to controlStrip, so it is never present.
enum class ShellRegion {
    historyAndSearchToolbar, // the top bar
    tablist,                 // the navigation strip
    workspacesTablist,       // the workspace tile and name
    navigationArea,          // the sidebar
    primaryView,
    secondaryView, // thread or profile panel
    controlStrip,
};

[[nodiscard]] QString shellRegionName(ShellRegion region);

// The regions on screen: the top bar, both tab lists and the primary view always; the sidebar in
// the home view; the secondary view only while one is shown.
[[nodiscard]] QSet<ShellRegion> presentShellRegions(bool sidebarShown, bool secondaryShown);

// The present regions in rotation order.
[[nodiscard]] QList<ShellRegion> orderedRegions(const QSet<ShellRegion>& present);

// The region to focus after `current`, wrapping around. A current region that is none or absent
// gives the first present region going forwards and the last going backwards; none when no region
// is present.
[[nodiscard]] std::optional<ShellRegion> rotateRegion(bool backwards, std::optional<ShellRegion> current,
                                                      const QSet<ShellRegion>& present);

} // namespace ostrel
