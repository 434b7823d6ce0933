#pragma once
// The named text styles every view draws its words and icons with. A style fixes the family, the
// pixel size and the weight; its colour comes from the palette (OstrelTheme).

#include <QFont>

namespace ostrel {

struct TextStyle
{
    // Lato with the emoji fallback, or the Material Icons font.
    enum class Family { text, icon };

    Family family = Family::text;
    int pixelSize = 14;
    int weight = QFont::Normal;

    [[nodiscard]] QFont font() const;
    // The same family and weight at another pixel size (for text that scales with its box).
    [[nodiscard]] constexpr TextStyle at(int size) const { return {family, size, weight}; }

    // Words, largest first.
    static const TextStyle display;       // the sign-in wordmark
    static const TextStyle titleLarge;    // dialog titles of the larger sheets, the rail's tile letter
    static const TextStyle title;         // dialog titles, the workspace name
    static const TextStyle titleSmall;    // compact dialog titles
    static const TextStyle heading;       // the top bar's wordmark
    static const TextStyle emojiLarge;    // the chosen status emoji
    static const TextStyle emoji;         // status emoji tiles
    static const TextStyle fieldStrong;   // the sign-in code, the banner's dismiss cross, sidebar marks
    static const TextStyle bodyLarge;     // the quick switcher's field, the sign-in subtitle
    static const TextStyle body;          // fields, empty-state and dialog text
    static const TextStyle bodyStrong;    // large buttons
    static const TextStyle label;         // menu items, radios, switches, plain dialog text
    static const TextStyle labelStrong;   // buttons, banners, notices
    static const TextStyle caption;       // help lines, the top bar's search field
    static const TextStyle captionStrong; // the private channel's lock
    static const TextStyle small;         // hints, secondary lines
    static const TextStyle smallStrong;   // group labels, key caps
    static const TextStyle overline;      // upper-case section labels
    static const TextStyle badge;         // counts, tab labels, the rail's workspace name
    static const TextStyle tiny;          // small marks in the sidebar
    static const TextStyle tinyStrong;    // small bold marks in the sidebar
    static const TextStyle micro;         // the emoji on the member's status button
    static const TextStyle initials;      // avatar initials, scaled to the avatar with at()

    // Icons of the Material Icons font.
    static const TextStyle iconSmall;  // header and dialog buttons, banner icon
    static const TextStyle icon;       // navigation tabs, dialog and search icons
    static const TextStyle iconMedium; // the preferences dialog's icon
    static const TextStyle iconLarge;  // the rail's add button
    static const TextStyle iconHuge;   // file placeholders in blocks
};

inline constexpr TextStyle TextStyle::display{Family::text, 44, QFont::Black};
inline constexpr TextStyle TextStyle::titleLarge{Family::text, 20, QFont::Black};
inline constexpr TextStyle TextStyle::title{Family::text, 18, QFont::Black};
inline constexpr TextStyle TextStyle::titleSmall{Family::text, 16, QFont::Black};
inline constexpr TextStyle TextStyle::heading{Family::text, 15, QFont::Black};
inline constexpr TextStyle TextStyle::emojiLarge{Family::text, 20, QFont::Normal};
inline constexpr TextStyle TextStyle::emoji{Family::text, 18, QFont::Normal};
inline constexpr TextStyle TextStyle::fieldStrong{Family::text, 18, QFont::Bold};
inline constexpr TextStyle TextStyle::bodyLarge{Family::text, 17, QFont::Normal};
inline constexpr TextStyle TextStyle::body{Family::text, 15, QFont::Normal};
inline constexpr TextStyle TextStyle::bodyStrong{Family::text, 15, QFont::Bold};
inline constexpr TextStyle TextStyle::label{Family::text, 14, QFont::Normal};
inline constexpr TextStyle TextStyle::labelStrong{Family::text, 14, QFont::Bold};
inline constexpr TextStyle TextStyle::caption{Family::text, 13, QFont::Normal};
inline constexpr TextStyle TextStyle::captionStrong{Family::text, 13, QFont::Bold};
inline constexpr TextStyle TextStyle::small{Family::text, 12, QFont::Normal};
inline constexpr TextStyle TextStyle::smallStrong{Family::text, 12, QFont::Bold};
inline constexpr TextStyle TextStyle::overline{Family::text, 11, QFont::Black};
inline constexpr TextStyle TextStyle::badge{Family::text, 11, QFont::Bold};
inline constexpr TextStyle TextStyle::tiny{Family::text, 10, QFont::Normal};
inline constexpr TextStyle TextStyle::tinyStrong{Family::text, 10, QFont::Bold};
inline constexpr TextStyle TextStyle::micro{Family::text, 14, QFont::Normal};
inline constexpr TextStyle TextStyle::initials{Family::text, 18, QFont::Black};

inline constexpr TextStyle TextStyle::iconSmall{Family::icon, 18, QFont::Normal};
inline constexpr TextStyle TextStyle::icon{Family::icon, 20, QFont::Normal};
inline constexpr TextStyle TextStyle::iconMedium{Family::icon, 22, QFont::Normal};
inline constexpr TextStyle TextStyle::iconLarge{Family::icon, 24, QFont::Normal};
inline constexpr TextStyle TextStyle::iconHuge{Family::icon, 48, QFont::Normal};

} // namespace ostrel
