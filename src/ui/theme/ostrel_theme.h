#pragma once
// The palette record every view paints with: colour tokens, text styles and shadows.

#include "code_language.h"
#include "theme_modes.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPalette>
#include <QPointF>
#include <QString>
#include <optional>

class QWidget;

namespace ostrel {

// A text style: Lato at a pixel size and weight, in one colour; lineHeight is a multiple of the
// font size, used by views that lay text out themselves.
struct OstrelTextStyle
{
    QColor color;
    int pixelSize = 15;
    int weight = QFont::Normal;
    std::optional<qreal> lineHeight;

    [[nodiscard]] QFont font() const;
};

// One layer of a drop shadow.
struct OstrelShadow
{
    QColor color;
    QPointF offset;
    qreal blur = 0;
};

struct OstrelTheme
{
    QString name;
    bool isDark = false; // brightness of the content area

    QColor brand;
    QColor sidebarBackground;
    QColor sidebarHover;
    QColor selection;
    QColor sidebarText;
    QColor sidebarTextUnread;
    QColor sidebarSectionHeader;
    QColor sidebarDivider;
    QColor accent;
    QColor presenceAway;
    QColor surface;
    QColor dialogSurface;
    QColor composerSurface;
    QColor popoverSurface;
    QColor mutedSurface;
    QColor text;
    QColor textMuted;
    QColor border;
    QColor borderSubtle;
    QColor hover;
    QColor inputBorder;
    QColor unreadDivider;

    OstrelTextStyle messageBody;
    OstrelTextStyle channelTitle;
    OstrelTextStyle timestamp;
    OstrelTextStyle senderName;
    OstrelTextStyle sidebarItemUnread;
    OstrelTextStyle sidebarItemSelected;
    OstrelTextStyle sectionHeader;

    QList<OstrelShadow> shadowResting; // cards, the composer box, the enabled send button
    QList<OstrelShadow> shadowPopover; // popups

    // One of the three fixed palettes.
    [[nodiscard]] static const OstrelTheme& forPalette(OstrelPalette palette);
    // The palette the application currently paints with (see ThemeScope).
    [[nodiscard]] static const OstrelTheme& of(const QWidget* view);
};

// Fixed colours that carry meaning whatever the palette.
inline constexpr QRgb kConfirmGreen = 0xFF007A5A;
inline constexpr QRgb kAlertRed = 0xFFE01E5A;
// Keyboard focus: the composer's border, the resize bar while active, the focused region's ring.
inline constexpr QRgb kFocusBlue = 0xFF1D9BD1;
// The surface of the notices at the bottom of the window.
inline constexpr QRgb kNoticeSurface = 0xFF1D1C1D;
// Ink on filled colours: the brand bars, green and red buttons, the blue banner, the notices.
inline constexpr QRgb kInkOnFill = 0xFFFFFFFF;
// The green buttons' hover and pressed shades.
inline constexpr QRgb kConfirmGreenHover = 0xFF00694D;
inline constexpr QRgb kConfirmGreenPressed = 0xFF005A42;
// The announcement banner: amber with dark ink for a warning, blue for information.
inline constexpr QRgb kWarningAmber = 0xFFF2C744;
inline constexpr QRgb kInkOnWarning = 0xFF1D1C1D;
inline constexpr QRgb kInfoBlue = 0xFF1264A3;
// The navigation strip's ink for tabs that are not selected.
inline constexpr QRgb kNavMutedInk = 0xFFD8C8DF;
// The dark veil behind modal dialogs and under a video's play sign.
inline constexpr QRgb kVeil = 0xFF000000;
// Darkens a pressed block button, whatever its colours.
inline constexpr QRgb kPressShade = 0x26000000;
// Code and marks in messages look the same in every palette.
inline constexpr QRgb kInlineCodeText = 0xFFC0341D;
inline constexpr QRgb kInlineCodeFill = 0xFFF4F4F4;
// On a dark surface inline code keeps its warm ink, lightened, in a box that does not glare.
inline constexpr QRgb kInlineCodeTextDark = 0xFFE8912D;
inline constexpr QRgb kInlineCodeFillDark = 0xFF2C2E33;
inline constexpr QRgb kCodeFill = 0xFFF6F6F6;
inline constexpr QRgb kCodeBorder = 0xFFE0E0E0;
// On a dark surface a code block is a slightly raised dark box, so that light text reads in it and
// the box does not glare.
inline constexpr QRgb kCodeFillDark = 0xFF222529;
inline constexpr QRgb kCodeBorderDark = 0xFF383B40;
// Dark ink on the fixed light highlight of a search hit's marked words.
inline constexpr QRgb kCodeText = 0xFF1D1C1D;
inline constexpr QRgb kMentionFill = 0x1A1264A3;
inline constexpr QRgb kMarkFill = 0xFFFFF3C4;
// A message just opened at (a search hit), for a moment; see-through so it reads on any surface.
inline constexpr QRgb kOpenedMessageFill = 0x66F2C744;
// A message that mentions the member: a faint gold over the row, a gold bar at its left edge. The
// tint is translucent so it reads on light and dark surfaces alike.
inline constexpr QRgb kMentionedTint = 0x26ECB22E;
inline constexpr QRgb kMentionedBar = 0xFFECB22E;
// Reaction chips and quick-reaction buttons: the member's own reaction, and anyone else's.
inline constexpr QRgb kReactedFill = 0xFFE8F5FA;
inline constexpr QRgb kReactionFill = 0xFFF2F2F2;
// The jump-to-latest pill and its soft shadow.
inline constexpr QRgb kPillFill = 0xFF1264A3;
inline constexpr QRgb kPillShadow = 0x33000000;
// The composer's dimmed formatting markers (the asterisks, underscores, tildes and backticks typed).
inline constexpr QRgb kMarkupMarker = 0xFF9B9B9B;
// The send button while there is nothing to send.
inline constexpr QRgb kSendDisabledFill = 0xFFF2F2F2;

// The conversation header's star while starred, and the huddle bar's dark strip and green.
inline constexpr QRgb kStarGold = 0xFFECB22E;
inline constexpr QRgb kHuddleFill = 0xFF1A0A1B;
inline constexpr QRgb kHuddleGreen = 0xFF2BAC76;

// Inline code's ink and box in this palette.
[[nodiscard]] QColor inlineCodeInk(const OstrelTheme& theme);
[[nodiscard]] QColor inlineCodeFill(const OstrelTheme& theme);
// A code block's box and border in this palette.
[[nodiscard]] QColor codeBlockFill(const OstrelTheme& theme);
[[nodiscard]] QColor codeBlockBorder(const OstrelTheme& theme);
// A highlighted token's ink in a code block of this palette: the fixed colours on the light box,
// lightened to read on the dark one.
[[nodiscard]] QColor codeTokenInk(const OstrelTheme& theme, CodeTokenKind kind);
// Quote bars, icons and marks drawn in the brand colour: the link colour where the brand colour
// would vanish into a dark surface.
[[nodiscard]] QColor brandInk(const OstrelTheme& theme);

// A reaction chip's fill: the member's own reaction, or anyone else's. On a dark surface the pale
// fills would glare under light text, so the link colour is tinted in or the raised surface used.
[[nodiscard]] QColor reactionFill(const OstrelTheme& theme, bool reacted);

// A fixed colour as given, or at another alpha from 0 to 255.
[[nodiscard]] QColor fixedColor(QRgb rgba);
[[nodiscard]] QColor fixedColor(QRgb rgba, int alpha);

// The widget toolkit's own palette derived from a theme: dark or light base by brightness,
// brand as highlight, surface as window and base, text in the theme's text colour.
[[nodiscard]] QPalette toolkitPalette(const OstrelTheme& theme);

// A "#AARRGGBB"-free CSS colour for style sheets: rgba(r, g, b, a).
[[nodiscard]] QString cssColor(const QColor& color);
// The colour at an opacity from 0 to 1 for style sheets: rgba(r, g, b, opacity).
[[nodiscard]] QString cssColorAt(const QColor& color, double opacity);

// Threads and activity: the "Resolved" badge and reaction items, and the unread dot.
inline constexpr QRgb kResolvedGreen = 0xFF2EB67D;
inline constexpr QRgb kUnreadDot = 0xFFE01E5A;
// The selected activity filter chip.
inline constexpr QRgb kChipSelectedFill = 0xFFE8F5FA;

} // namespace ostrel
