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

// The message list and its rows.
namespace timeline {
inline constexpr int listInset = 12;    // above the first row and below the last
inline constexpr int rowInset = 20;     // left and right of every row, the divider and typing line
inline constexpr int authorColumn = 36; // the avatar or the gutter time
inline constexpr int authorGap = 8;     // between the author column and the content
inline constexpr int gutterTimeHeight = 20;
inline constexpr int authorLineHeight = 22;
inline constexpr int statusGap = 6;   // around the status glyph on the author line
inline constexpr int chipHeight = 24; // a reaction chip
inline constexpr int chipPadding = 8; // inside a chip, left and right
inline constexpr int chipGap = 4;     // between chips and above the run of chips
inline constexpr int summaryGap = 4;  // above the thread summary
inline constexpr int summaryHeight = 26;
inline constexpr int summaryAvatar = 20;
inline constexpr int dividerPad = 8; // above and below the unread divider's line
inline constexpr int dividerHeight = 34;
inline constexpr int dayDividerHeight = 36; // the date above a day's first message
inline constexpr int dayPillPadding = 12;   // inside the date's pill, left and right
inline constexpr int dayPillHeight = 24;
inline constexpr int mentionedBarWidth = 3;  // the bar at the left of a message that names the member
inline constexpr int atBottomTolerance = 40; // "at the bottom" within this many pixels of the end
inline constexpr int pillBottom = 12;        // the jump pill above the list's bottom edge
inline constexpr int pillHeight = 32;
inline constexpr int hoverBarButton = 30; // a button of the hover action bar
inline constexpr int menuItemHeight = 36;
inline constexpr int typingLineHeight = 24;
inline constexpr int editBoxButtonsHeight = 40;
inline constexpr int failureRowHeight = 36; // "Couldn't load earlier messages. Retry"
// "This is the very beginning of …", the channel's purpose under it, and the gap before the rows.
inline constexpr int introTitleHeight = 28;
inline constexpr int introPurposeHeight = 22;
inline constexpr int introGap = 14;
inline constexpr int laidOutMargin = 600; // rows within this many pixels of the viewport are laid out
inline constexpr int keptLayouts = 400;   // content layouts kept for rows that left the viewport
inline constexpr int jumpAnimationMs = 200;
inline constexpr int historySpinner = 28;
inline constexpr int spinnerDelayMs = 150; // a history load shows its spinner only after this long
inline constexpr int openedFlashMs = 2000; // how long an opened message (a search hit) stays tinted
} // namespace timeline

// Text selection in painted message text.
namespace selection {
inline constexpr int highlightAlpha = 80; // the selection colour over the selected characters
} // namespace selection

// The conversation header and tabs, the bars above the messages, the dialogs around them and the
// profile panel.
namespace header {
inline constexpr int rowHeight = 49;
inline constexpr int sideMargin = 20;
inline constexpr int sideMarginXs = 12;
inline constexpr int tabBarHeight = 36;
inline constexpr int tabPadding = 12; // left and right of a tab's label
inline constexpr int tabUnderline = 2;
inline constexpr int denseRowHeight = 44; // a files or pins row with two lines
inline constexpr int denseRowSingle = 32; // a row with one line
inline constexpr int denseIcon = 20;
inline constexpr int spinner = 24;
inline constexpr int spinnerSmall = 14;
inline constexpr int pinsDialogWidth = 480;
inline constexpr int summaryDialogWidth = 460;
inline constexpr int pinAvatar = 28;
inline constexpr int pinLines = 3;
inline constexpr int bookmarksBarHeight = 34;
inline constexpr int bookmarkPillHeight = 24;
inline constexpr int addBookmarkWidth = 360;
inline constexpr int huddleAvatar = 26;
inline constexpr int huddleAvatarGap = 3;
inline constexpr int huddleShown = 6;   // avatars shown before "+n"
inline constexpr int huddleMicOff = 11; // the muted sign over an avatar
inline constexpr int huddlePillHeight = 26;
inline constexpr int huddleBarHeight = 42;
inline constexpr int profileWidth = 400;
inline constexpr int profileAvatar = 96;
inline constexpr int canvasTitleSize = 22;
} // namespace header

// Threads, activity and the thread panel.
namespace threads {
inline constexpr int headerHeight = 49; // the header of the thread panel and both lists
inline constexpr int headerInset = 16;  // left and right inside those headers
inline constexpr int rowInset = 16;     // left and right inside a list row
inline constexpr int rowPad = 10;       // above and below a row's content
inline constexpr int focusBar = 3;      // the focused row's bar on its left edge
inline constexpr int unreadDot = 8;
inline constexpr int gapForDot = 6; // between the unread dot and the text beside it
inline constexpr int avatar = 30;
inline constexpr int replyAvatar = 20;
inline constexpr int replyAvatars = 5; // reply avatars shown on a thread row
inline constexpr int kindIcon = 16;    // an activity row's kind icon
inline constexpr int columnGap = 10;   // between an avatar and the text beside it
inline constexpr int lineGap = 4;      // between the lines of a row
inline constexpr int chipHeight = 28;  // an activity filter chip
inline constexpr int chipPadding = 12;
inline constexpr int filterBarHeight = 48;
inline constexpr int badgeHeight = 22; // the "Resolved" badge
inline constexpr int emptyIcon = 40;   // the icon of an empty list
} // namespace threads

// Finding views: the quick switcher, the channel browser and the search panel.
namespace find {
inline constexpr int chipHeight = 24; // saved-search and filter chips
inline constexpr int authorGap = 8;   // between a hit's avatar and its text
} // namespace find

} // namespace ostrel::metrics
