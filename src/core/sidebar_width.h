#pragma once
// The clamping rule for the sidebar's width.

#include <optional>

namespace ostrel {

inline constexpr double kDefaultSidebarWidth = 260.0;
inline constexpr double kMinSidebarWidth = 180.0;
inline constexpr double kMaxSidebarWidth = 520.0;

// The width to use: 260 for a width that is not a number, else clamped to [180, bound] where the
// bound is 40 % of a finite viewport capped at 520 (520 without one) and never below 180.
[[nodiscard]] double resolveSidebarWidth(double width, std::optional<double> viewport);

} // namespace ostrel
