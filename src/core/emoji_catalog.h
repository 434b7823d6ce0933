#pragma once
// The emoji picker's catalogue over the shortcode table: each emoji's group, its skin-tone forms,
// its keywords, and the search over names, aliases and keywords.

#include "emoji_shortcodes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ostrel {

// No tone (the yellow default), then light to dark.
enum class SkinTone { none, light, mediumLight, medium, mediumDark, dark };
inline constexpr int kSkinToneCount = 6;

// "none", "light", "medium-light", "medium", "medium-dark", "dark".
[[nodiscard]] QString skinToneName(SkinTone tone);
[[nodiscard]] std::optional<SkinTone> skinToneFromName(const QString& name);

// The emoji groups in their standard order ("Smileys & Emotion" … "Flags").
[[nodiscard]] const QStringList& emojiGroupNames();
// The group of a glyph (with or without the emoji presentation selector), or "" when unknown.
[[nodiscard]] QString emojiGroupOf(const QString& glyph);
// One entry per glyph of a group that has a shortcode, in the standard order; its name is the
// glyph's first name in the shortcode table.
[[nodiscard]] QList<EmojiEntry> emojiInGroup(int group);

// Whether the glyph has skin-tone forms.
[[nodiscard]] bool emojiHasTones(const QString& glyph);
// The glyph in the given tone where it has tones; otherwise (or for SkinTone::none) unchanged.
[[nodiscard]] QString emojiWithTone(const QString& glyph, SkinTone tone);

// The glyph's English keywords ("bowl", "noodle", "ramen", "steaming"), or none.
[[nodiscard]] QStringList emojiKeywords(const QString& glyph);

// One entry per glyph, at most `limit`: names starting with the query, then names containing it,
// then emoji with a keyword starting with it. The query is matched case-insensitively, without
// colons and surrounding space; an empty one finds nothing.
[[nodiscard]] QList<EmojiEntry> searchEmoji(const QString& query, qsizetype limit);

} // namespace ostrel
