#pragma once
// The fonts and character formats message content is drawn in, derived once per palette.

#include <QColor>
#include <QFont>
#include <QTextCharFormat>

namespace ostrel {

struct OstrelTheme;

struct ContentStyles
{
    // The message body: Lato 15 in the text colour, line height 1.46.
    QFont bodyFont;
    qreal bodyLineHeight = 0;
    QTextCharFormat body;
    QTextCharFormat bold;
    QTextCharFormat italic;
    QTextCharFormat strike;
    // A message of a few emoji alone: the body at twice its size.
    QTextCharFormat jumboEmoji;
    // Inline code, and the fixed colours it keeps in every palette.
    QTextCharFormat code;
    // Member and broadcast mentions in message text: link colour, bold, on a faint blue.
    QTextCharFormat mention;
    // Mentions in block-layout rich text: link colour, bold, no background.
    QTextCharFormat richMention;
    QTextCharFormat link;
    QTextCharFormat edited;
    // A search hit's marked words.
    QTextCharFormat mark;
    QTextCharFormat senderName;
    QTextCharFormat statusGlyph;

    // Fenced code: a light box with dark text, or a dark box with light text in the dark palette.
    QFont codeFont;
    qreal codeLineHeight = 0;
    QTextCharFormat codeBase;
    QFont codeLangFont;
    QTextCharFormat codeLang;
    QColor codeFill;
    QColor codeBorder;

    // Quote bars, file kind icons and the transcript line: the brand colour, or the link colour
    // where the brand colour would vanish into a dark surface.
    QColor brandInk;

    // Block layout pieces.
    QFont headerFont;
    QFont buttonFont;
    QFont smallFont; // 12: context texts, captions, file details
    QTextCharFormat small;
    QFont placeholderFont; // 13
    QFont preformattedFont;
    QTextCharFormat preformatted;

    // The text font without optional shaping: Latin text is laid out without kerning pairs or
    // ligatures, which makes up most of a message's layout cost (scripts that need shaping keep
    // it). Emoji are shaped on their own (see EmojiGlyphs).
    [[nodiscard]] static QFont font(int pixelSize, int weight = QFont::Normal);

    // The styles of `theme`, made once per palette.
    [[nodiscard]] static const ContentStyles& of(const OstrelTheme& theme);
};

// `format` with the given colour.
// A format that sets every font property and the text colour.
[[nodiscard]] QTextCharFormat formatOf(const QFont& font, const QColor& color);

[[nodiscard]] QTextCharFormat withColor(QTextCharFormat format, const QColor& color);

} // namespace ostrel
