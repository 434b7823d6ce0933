#pragma once
// The size class of the primary view, which narrower views consult to drop optional parts.

#include <QString>

namespace ostrel {

// Fixed widths of the workspace screen's columns, in logical pixels.
inline constexpr int kRailWidth = 68;
inline constexpr int kSecondaryViewWidth = 400;
inline constexpr int kSidebarResizeHandleWidth = 9;

// Ordered: views compare classes (the composer's toolbar, for one, shows only above xs).
enum class PrimaryViewSize { xs, small, medium, large };

[[nodiscard]] QString primaryViewSizeName(PrimaryViewSize size);

// The primary view's width: the total minus the rail, the sidebar (with its handle, as the caller
// passes it) and the secondary view when open, floored at 0.
[[nodiscard]] double primaryViewWidth(bool secondaryOpen, double sidebarWidth, double totalWidth);

// >= 1024 large, >= 768 medium, >= 480 small, else xs.
[[nodiscard]] PrimaryViewSize primaryViewSizeIn(bool secondaryOpen, double sidebarWidth, double totalWidth);

} // namespace ostrel
