#pragma once
// Which words of a composer's text are worth spell checking: the prose a member types, not the code,
// links, addresses, mentions, channel names or emoji shortcodes between it.

#include <QList>
#include <QStringView>

#include "composer_text.h"

namespace ostrel {

// A word's place in the text, in UTF-16 units.
struct WordRange
{
    qsizetype start = 0;
    qsizetype length = 0;

    [[nodiscard]] qsizetype end() const { return start + length; }
    bool operator==(const WordRange&) const = default;
};

// The words of `text` to check, in order. A word is a run of letters that may hold apostrophes
// between letters ("don't"). Skipped: text inside code spans and fenced code blocks, and every
// whitespace-separated token that is a link ("://", "www.", "mailto:"), an address or mention (holds
// an "@"), a channel name or colour code (starts with "#"), an emoji shortcode (":name:"), or a word
// holding digits or underscores ("v2", "snake_case"). Formatting markers around a word are not part
// of it.
[[nodiscard]] QList<WordRange> spellCheckWords(QStringView text);
// The same with the text's composer spans already at hand (they give the code spans).
[[nodiscard]] QList<WordRange> spellCheckWords(QStringView text, const QList<ComposerSpan>& spans);

} // namespace ostrel
