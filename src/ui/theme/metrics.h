#pragma once
// The named measures the views lay out with: corner radii, control heights, paddings, gaps and
// icon sizes, in device-independent pixels. They are the same in every palette.

#include <QMargins>

namespace ostrel::metrics {

// Corner radii.
inline constexpr int radiusSmall = 4;  // key caps, small badges, the status emoji's backing
inline constexpr int radius = 6;       // buttons, fields, tiles
inline constexpr int radiusLarge = 12; // cards

// Controls.
inline constexpr int buttonHeight = 34;      // dialog buttons
inline constexpr int largeButtonHeight = 44; // the sign-in buttons and code field
inline constexpr int headerButton = 28;      // square icon buttons in headers
inline constexpr int statusButton = 32;      // the member's status button
inline constexpr int fieldHeight = 28;       // the top bar's search field

// Icon sizes of glyphs drawn as pictures.
inline constexpr int iconSmall = 16;
inline constexpr int icon = 18;

// Paddings and gaps.
inline constexpr QMargins dialogMargins{24, 22, 24, 20};
inline constexpr int dialogGap = 10;     // between the rows of a small dialog
inline constexpr int dialogGapWide = 12; // between the rows of a dialog with a scrolling body
inline constexpr int fieldPadding = 8;   // inner left/right padding of a field
inline constexpr int gap = 8;

} // namespace ostrel::metrics
