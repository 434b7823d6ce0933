#pragma once
// The composer's formatting commands: each changes the plain text by adding or removing markers
// (around the selection) or prefixes (at the start of each selected line), and toggles: applied
// twice to the same selection it takes back what it added. Also which key presses trigger them.

#include <QString>
#include <qnamespace.h>

#include <optional>

namespace ostrel {

enum class FormatChord { bold, italic, strike, code, codeBlock, bulletList, numberedList, blockquote };

// A text and its selection. base and extent are offsets in UTF-16 units; a negative one means no
// selection, which counts as the end of the text.
struct ComposerValue
{
    QString text;
    qsizetype base = -1;
    qsizetype extent = -1;

    [[nodiscard]] qsizetype start() const;
    [[nodiscard]] qsizetype end() const;

    bool operator==(const ComposerValue&) const = default;
};

// The value after `chord`; the result's selection always runs forwards (base <= extent).
[[nodiscard]] ComposerValue applyFormat(const ComposerValue& value, FormatChord chord);
// Wraps the selection in `opening` and `closing`, or unwraps it when it already is wrapped (markers
// inside the selection, or right around it).
[[nodiscard]] ComposerValue wrapSelection(const ComposerValue& value, const QString& opening,
                                          const QString& closing);
// Adds the chord's prefix to each selected line, or removes it when every non-blank selected line
// has one already.
[[nodiscard]] ComposerValue prefixLines(const ComposerValue& value, FormatChord chord);

// The chord of a key press, or none. `primary` is Control or Command held. `key` is the logical key as
// delivered; a shifted US-layout digit symbol (Shift+8 arrives as "*") counts as its digit.
[[nodiscard]] std::optional<FormatChord> formatChordFor(bool alt, int key, bool primary, bool shift);
// The same for a key event's key and modifiers: Control and Meta (Command) both count as primary.
[[nodiscard]] std::optional<FormatChord> formatChordForEvent(int key, Qt::KeyboardModifiers modifiers);

} // namespace ostrel
