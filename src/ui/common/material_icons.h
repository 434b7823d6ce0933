#pragma once
// Code points of the Material Icons font (see iconFont()) that the views draw, named after the
// picture. The installed font is the filled style; where an outlined picture exists in it (bell,
// speech bubble, circled plus) that one is used.

#include <QChar>
#include <QString>

namespace ostrel::icons {

inline constexpr char16_t house = 0xE88A;               // home
inline constexpr char16_t speechBubbles = 0xE0BF;       // forum
inline constexpr char16_t speechBubbleOutline = 0xE0CB; // chat_bubble_outline
inline constexpr char16_t bellOutline = 0xE7F5;         // notifications_none
inline constexpr char16_t dashboard = 0xE871;
inline constexpr char16_t document = 0xE873; // description
inline constexpr char16_t lightningBolt = 0xEA0B;
inline constexpr char16_t flash = 0xE3E7; // flash_on: a broad bolt that still reads as an outline
inline constexpr char16_t threeDotsHorizontal = 0xE5D3;
inline constexpr char16_t circledPlus = 0xE148; // add_circle_outline
inline constexpr char16_t search = 0xE8B6;
inline constexpr char16_t keyboard = 0xE312;
inline constexpr char16_t tune = 0xE429;
inline constexpr char16_t close = 0xE5CD;
inline constexpr char16_t hamburger = 0xE5D2; // menu
inline constexpr char16_t pencil = 0xE3C9;    // edit
// Message content: file kinds, images, clips.
inline constexpr char16_t brokenImage = 0xE3AD;
inline constexpr char16_t image = 0xE3F4;
inline constexpr char16_t videoCamera = 0xE04B; // videocam
inline constexpr char16_t screenShare = 0xE0E2;
inline constexpr char16_t soundWave = 0xE1B8; // graphic_eq
inline constexpr char16_t download = 0xF090;
inline constexpr char16_t eyeCrossed = 0xE8F5; // visibility_off
inline constexpr char16_t subtitles = 0xE048;
inline constexpr char16_t subtitlesOff = 0xEF72;
inline constexpr char16_t playCircle = 0xE038; // play_circle_filled
// Finding: saved searches and the empty search.
inline constexpr char16_t starOutline = 0xE83A; // star_border
inline constexpr char16_t searchOff = 0xEA76;

[[nodiscard]] inline QString glyph(char16_t codePoint)
{
    return QString(QChar(codePoint));
}

// The navigation item's icon; an unknown id gets the house, like its label.
[[nodiscard]] inline char16_t navIcon(const QString& id)
{
    if (id == u"threads")
        return speechBubbles;
    if (id == u"activity")
        return bellOutline;
    if (id == u"canvases")
        return dashboard;
    if (id == u"files")
        return document;
    if (id == u"automations")
        return lightningBolt;
    return house;
}

// The conversation header, its tabs, the bookmarks bar, the huddle bar and the profile panel.
inline constexpr char16_t person = 0xE7FD;
inline constexpr char16_t star = 0xE838;
inline constexpr char16_t starBorder = 0xE83A;
inline constexpr char16_t headset = 0xE310;
inline constexpr char16_t pushPin = 0xF10D;
inline constexpr char16_t sparkle = 0xE65F; // auto_awesome
inline constexpr char16_t chevronDown = 0xE5CF;
inline constexpr char16_t fileIcon = 0xE24D; // insert_drive_file
inline constexpr char16_t bookmark = 0xE866;
inline constexpr char16_t bookmarkBorder = 0xE867;
inline constexpr char16_t plus = 0xE145;
inline constexpr char16_t openInNew = 0xE89E;
inline constexpr char16_t deleteOutline = 0xE92E;
inline constexpr char16_t lockOutline = 0xE899;
inline constexpr char16_t tag = 0xE9EF;
inline constexpr char16_t microphone = 0xE029;
inline constexpr char16_t microphoneOff = 0xE02B;
inline constexpr char16_t hangUp = 0xE0B1; // call_end
inline constexpr char16_t atSign = 0xE0E6; // alternate_email
inline constexpr char16_t briefcase = 0xE8F9;
inline constexpr char16_t badge = 0xEA67;
inline constexpr char16_t clock = 0xE8B5; // schedule
inline constexpr char16_t history = 0xE889;
inline constexpr char16_t telephone = 0xE0CD;

// Threads and activity.
inline constexpr char16_t checkCircle = 0xE86C;        // check_circle
inline constexpr char16_t checkCircleOutline = 0xE92D; // check_circle_outline
inline constexpr char16_t replay = 0xE042;
inline constexpr char16_t addReaction = 0xE1D3; // add_reaction
inline constexpr char16_t doubleCheck = 0xE877; // done_all
inline constexpr char16_t refresh = 0xE5D5;

} // namespace ostrel::icons
