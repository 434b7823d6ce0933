#pragma once
// The size class of the primary view, which narrower views consult to drop optional parts.

#include <QString>

namespace ostrel {

// Fixed widths of the workspace screen's columns, in logical pixels.
inline constexpr int kRailWidth = 68;
inline constexpr int kSecondaryViewWidth = 400;
inline constexpr int kSidebarResizeHandleWidth = 9;
// The conversation (the primary view) never gets narrower than this while anything else fits.
inline constexpr int kMinPrimaryWidth = 420;

// Ordered: views compare classes (the composer's toolbar, for one, shows only above xs).
enum class PrimaryViewSize { xs, small, medium, large };

[[nodiscard]] QString primaryViewSizeName(PrimaryViewSize size);

// The primary view's width: the total minus the rail, the sidebar (with its handle, as the caller
// passes it) and the secondary view when open, floored at 0.
[[nodiscard]] double primaryViewWidth(bool secondaryOpen, double sidebarWidth, double totalWidth);

// >= 1024 large, >= 768 medium, >= 480 small, else xs.
[[nodiscard]] PrimaryViewSize primaryViewSizeIn(bool secondaryOpen, double sidebarWidth, double totalWidth);

// The size class of a primary view this wide.
[[nodiscard]] PrimaryViewSize primaryViewSizeOf(double width);

// How the screen's columns share a window. The secondary view (thread or profile) splits the row
// only when the primary view keeps kMinPrimaryWidth beside it, else it lies over the primary view's
// right edge; the sidebar sits beside the primary view only when the primary view keeps
// kMinPrimaryWidth beside it, else it becomes a drawer opened from the rail.
struct PaneFit
{
    bool sidebarInDrawer = false;
    bool secondaryOverlays = false;
    double primaryWidth = 0;
    // The secondary view's width: its own, or the primary view's when that is narrower.
    double secondaryWidth = 0;
};
// `sidebarWidth` includes the resize handle; `home` is whether the sidebar belongs to the view.
[[nodiscard]] PaneFit fitPanes(bool home, bool secondaryOpen, double sidebarWidth, double totalWidth);

} // namespace ostrel
