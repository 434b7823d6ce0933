/*
 * Turns key presses into formatting chords, and chords into edits of a text and its selection. A
 * key event passes through formatChordForEvent to formatChordFor; applyFormat then sends the
 * marker chords to wrapSelection and the three line chords to prefixLines. Both edits read the
 * selection through start() and end(), so a reversed, unset or out-of-range one is normalised
 * before any offset is used. They return a new value and leave their input alone; the only state
 * kept between calls is the constant prefix patterns.
 */
#include "format_commands.h"

#include "shortcut_table.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace ostrel {
namespace {

// Leading white space is part of each match, so an indented line counts as prefixed. A bullet or
// number needs white space after it, while a quote does not: ">a" is already quoted, "-a" is not a
// list item.
const QRegularExpression& prefixPattern(FormatChord chord)
{
    static const QRegularExpression bullet(QStringLiteral("^\\s*[-*]\\s+"));
    static const QRegularExpression number(QStringLiteral("^\\s*\\d+[.)]\\s+"));
    static const QRegularExpression quote(QStringLiteral("^\\s*>\\s?"));
    switch (chord) {
    case FormatChord::bulletList:
        return bullet;
    case FormatChord::numberedList:
        return number;
    default:
        return quote;
    }
}

// A line's prefix pattern may match across the line break through "\s"; each line is matched alone.
bool hasPrefix(const QString& line, FormatChord chord)
{
    return prefixPattern(chord).match(line).hasMatch();
}

} // namespace

qsizetype ComposerValue::start() const
{
    // One negative offset is enough to discard both, which puts the caret at the end of the text.
    if (base < 0 || extent < 0)
        return text.size();
    return std::clamp(std::min(base, extent), qsizetype(0), text.size());
}

qsizetype ComposerValue::end() const
{
    if (base < 0 || extent < 0)
        return text.size();
    return std::clamp(std::max(base, extent), qsizetype(0), text.size());
}

ComposerValue wrapSelection(const ComposerValue& value, const QString& opening, const QString& closing)
{
    const qsizetype s = value.start();
    const qsizetype e = value.end();
    const QString& text = value.text;
    const QString selected = text.mid(s, e - s);
    const qsizetype o = opening.size();
    const qsizetype c = closing.size();

    // The markers are inside the selection. The length test keeps a lone selected "*" from serving
    // as both opening and closing marker.
    if (selected.size() >= o + c && selected.startsWith(opening) && selected.endsWith(closing)) {
        const QString inner = selected.mid(o, selected.size() - o - c);
        return {text.left(s) + inner + text.mid(e), s, s + inner.size()};
    }
    // The markers lie just outside the selection. An empty pair with the caret between them
    // matches too, so a second press removes what the first one inserted.
    if (s >= o && e + c <= text.size() && QStringView(text).mid(s - o, o) == opening &&
        QStringView(text).mid(e, c) == closing) {
        QString out = text;
        // The closing marker goes first, because removing the opening one would shift e. With "a
        // *bo* c" and 3 to 5 selected, the result is "a bo c" with 2 to 4 selected.
        out.remove(e, c);
        out.remove(s - o, o);
        return {out, s - o, e - o};
    }
    // A caret at the end of a span being typed ("*bo|*"): the chord ends the span, stepping over
    // its closing marker, instead of opening another one inside it.
    if (s == e && s >= o && e + c <= text.size() && QStringView(text).mid(e, c) == closing) {
        // Only an opening marker on the caret's own line counts, with at least one character after
        // it. In "*bo*" with the caret at 3, the marker is found at 0 and the caret moves to 4,
        // the text unchanged.
        const qsizetype lineStart = text.lastIndexOf(u'\n', s - 1) + 1;
        const qsizetype open = text.lastIndexOf(opening, s - 1);
        if (open >= lineStart && open + o < s)
            return {text, e + c, e + c};
    }
    return {text.left(s) + opening + selected + closing + text.mid(e), s + o, s + o + selected.size()};
}

ComposerValue prefixLines(const ComposerValue& value, FormatChord chord)
{
    const qsizetype selStart = value.start();
    const qsizetype selEnd = value.end();
    QStringList lines = value.text.split(u'\n');
    QList<qsizetype> starts;
    qsizetype offset = 0;
    for (const QString& line : lines) {
        starts.append(offset);
        offset += line.size() + 1;
    }
    // The last line that starts at or before the position; starts[0] is 0, so there always is one.
    auto lineAt = [&](qsizetype pos) {
        qsizetype index = 0;
        for (qsizetype i = 0; i < starts.size(); ++i)
            if (starts[i] <= pos)
                index = i;
        return index;
    };
    const qsizetype first = lineAt(selStart);
    qsizetype last = lineAt(selEnd);
    // A selection that ends right at the start of a line holds none of its characters, so that
    // line is left out.
    if (last > first && selEnd == starts[last])
        --last;

    bool anyFilled = false;
    bool allPrefixed = true;
    for (qsizetype i = first; i <= last; ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        anyFilled = true;
        allPrefixed = allPrefixed && hasPrefix(lines[i], chord);
    }
    // Blank lines have no say, and a selection of blank lines alone adds prefixes.
    const bool removing = anyFilled && allPrefixed;
    const bool single = first == last;

    const qsizetype firstOldLength = lines[first].size();
    qsizetype totalChange = 0;
    int counter = 1;
    for (qsizetype i = first; i <= last; ++i) {
        QString& line = lines[i];
        const qsizetype before = line.size();
        if (removing) {
            const QRegularExpressionMatch m = prefixPattern(chord).match(line);
            if (m.hasMatch())
                line.remove(m.capturedStart(), m.capturedLength());
        } else if (hasPrefix(line, chord)) {
            // A line already numbered keeps its number but uses up a count: "a", "5. b", "c"
            // become "1. a", "5. b", "3. c".
            if (chord == FormatChord::numberedList)
                ++counter;
        } else if (!single && line.trimmed().isEmpty()) {
            // Blank lines between selected lines stay blank.
        } else if (chord == FormatChord::numberedList) {
            line.prepend(QString::number(counter++) + QStringLiteral(". "));
        } else {
            line.prepend(chord == FormatChord::bulletList ? QStringLiteral("- ") : QStringLiteral("> "));
        }
        totalChange += line.size() - before;
    }

    ComposerValue out;
    out.text = lines.join(u'\n');
    const qsizetype firstChange = lines[first].size() - firstOldLength;
    const qsizetype firstStart = starts[first];
    // Lines before the first are unchanged, so its start offset still holds. The clamp keeps a
    // caret that stood inside a removed prefix on its line.
    const qsizetype newStart =
        std::clamp(selStart + firstChange, firstStart, firstStart + lines[first].size());
    out.base = newStart;
    // Selecting all of "a\nb" (0 to 3) for bullets gives "- a\n- b" with 2 to 7 selected: the
    // start moves by the first line's change, the end by the total.
    out.extent = selStart == selEnd ? newStart : std::max(newStart, selEnd + totalChange);
    return out;
}

ComposerValue applyFormat(const ComposerValue& value, FormatChord chord)
{
    switch (chord) {
    case FormatChord::bold:
        return wrapSelection(value, QStringLiteral("*"), QStringLiteral("*"));
    case FormatChord::italic:
        return wrapSelection(value, QStringLiteral("_"), QStringLiteral("_"));
    case FormatChord::strike:
        return wrapSelection(value, QStringLiteral("~"), QStringLiteral("~"));
    case FormatChord::code:
        return wrapSelection(value, QStringLiteral("`"), QStringLiteral("`"));
    case FormatChord::codeBlock:
        // The line breaks belong to the markers, so unwrapping takes them out as well.
        return wrapSelection(value, QStringLiteral("```\n"), QStringLiteral("\n```"));
    case FormatChord::bulletList:
    case FormatChord::numberedList:
    case FormatChord::blockquote:
        return prefixLines(value, chord);
    }
    return value;
}

std::optional<FormatChord> formatChordFor(bool alt, int key, bool primary, bool shift)
{
    if (!primary)
        return std::nullopt;
    KeyChord pressed;
    pressed.key = static_cast<Qt::Key>(key);
    pressed.shift = shift;
    const int k = pressed.unshifted().key;
    if (!shift && !alt) {
        if (k == Qt::Key_B)
            return FormatChord::bold;
        if (k == Qt::Key_I)
            return FormatChord::italic;
        return std::nullopt;
    }
    // Control or Command with Alt but no Shift ends here without a chord.
    if (!shift)
        return std::nullopt;
    if (k == Qt::Key_C)
        return alt ? FormatChord::codeBlock : FormatChord::code;
    if (alt)
        return std::nullopt;
    switch (k) {
    case Qt::Key_X:
        return FormatChord::strike;
    case Qt::Key_8:
        return FormatChord::bulletList;
    case Qt::Key_7:
        return FormatChord::numberedList;
    case Qt::Key_9:
        return FormatChord::blockquote;
    default:
        return std::nullopt;
    }
}

std::optional<FormatChord> formatChordForEvent(int key, Qt::KeyboardModifiers modifiers)
{
    const KeyChord chord = KeyChord::fromEvent(key, modifiers);
    // The key is passed on as delivered, since formatChordFor does the unshifting itself.
    return formatChordFor(chord.alt, key, chord.control || chord.command, chord.shift);
}

} // namespace ostrel
