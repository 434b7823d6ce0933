#pragma once
// Emoji in painted text. Shaping a colour emoji makes the font engine decode the glyph's picture
// every time a text is laid out, which would make up most of a message's layout cost; so message
// text lays an emoji out as a space of its width and paints it from a glyph shaped once per process.

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>
#include <QStringView>

namespace ostrel {

class EmojiGlyphs
{
public:
    struct Glyph
    {
        QStaticText text;
        // The font it was shaped in: the painter draws a static text in the painter's font, so it
        // sets this one first.
        QFont font;
        qreal advance = 0;
        qreal ascent = 0;
    };

    // The emoji `cluster` in the text font at `pixelSize`, shaped the first time it is asked for.
    [[nodiscard]] static const Glyph& of(const QString& cluster, int pixelSize);

    // Where the emoji sequence starting at `at` ends (a base pictograph with its variation selector,
    // skin tone, keycap or tags, joined sequences, or a pair of regional indicators); `at` when no
    // emoji starts there.
    [[nodiscard]] static qsizetype clusterEnd(QStringView text, qsizetype at);
};

} // namespace ostrel
