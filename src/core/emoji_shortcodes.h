#pragma once
// The emoji shortcode table, its lookup, and the short list of quick emoji that reactions, activity
// items, the emoji picker and the composer offer.

#include <QList>
#include <QString>

namespace ostrel {

// A shortcode name and its glyph.
struct EmojiEntry
{
    QString name;
    QString glyph;
};

// Every shortcode the lookup knows, names matched exactly (case-sensitive): the client's own 56 first,
// in their order and with their glyphs, then the other standard names (about 1,800 with aliases).
[[nodiscard]] const QList<EmojiEntry>& emojiShortcodes();

// The 16 quick emoji, in the order they are offered. Its heart is U+2764 alone (no variation
// selector), unlike the shortcode table's.
[[nodiscard]] const QList<EmojiEntry>& quickEmoji();
// The quick emoji's glyph for `name`, or the empty string.
[[nodiscard]] QString quickEmojiGlyph(const QString& name);

// The default fallback of emojiGlyph: a speech balloon.
[[nodiscard]] QString defaultEmojiFallback();

// The glyph for a shortcode, written with or without colons and surrounding white space: every
// ":" is removed after trimming. An empty name gives the empty string (never the fallback); an
// unknown name gives `fallback`.
[[nodiscard]] QString emojiGlyph(const QString& code, const QString& fallback = defaultEmojiFallback());

} // namespace ostrel
