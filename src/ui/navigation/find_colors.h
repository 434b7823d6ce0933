#pragma once
// The few fixed colours of the finding views, the same in every palette.

#include <QRgb>

namespace ostrel {

// The secondary text of the highlighted quick-switcher row, on the selection colour.
inline constexpr QRgb kFindHighlightedSecondary = 0xFFCFE3F3;
// The star of a saved search.
inline constexpr QRgb kSavedSearchStar = 0xFFECB22E;

} // namespace ostrel
