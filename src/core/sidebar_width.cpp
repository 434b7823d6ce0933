/*
 * Clamps a sidebar width between a fixed floor and a ceiling that can shrink with the viewport.
 */
#include "sidebar_width.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

double resolveSidebarWidth(double width, std::optional<double> viewport)
{
    if (std::isnan(width))
        return kDefaultSidebarWidth;
    double upper = kMaxSidebarWidth;
    if (viewport && std::isfinite(*viewport))
        upper = std::min(*viewport * 0.4, kMaxSidebarWidth);
    // A viewport of 400 gives 160, and std::clamp needs low <= high.
    upper = std::max(upper, kMinSidebarWidth);
    return std::clamp(width, kMinSidebarWidth, upper);
}

} // namespace ostrel
