#pragma once
// Whether a message is nothing but a few emoji, which the message list draws large.

class QStringView;

namespace ostrel {

class RichText;

// The most emoji a message may hold and still be drawn large.
inline constexpr int kJumboEmojiMost = 3;

// True when the text's only block is a paragraph of one to kJumboEmojiMost emoji (shortcodes the
// table knows, or emoji typed as characters), with nothing but white space between them.
[[nodiscard]] bool isJumboEmoji(const RichText& rich);

// True when `cluster` (one grapheme) shows as an emoji: a pictograph in emoji presentation, a flag,
// a keycap, or a pictograph with its emoji selector.
[[nodiscard]] bool isEmojiCluster(QStringView cluster);

} // namespace ostrel
