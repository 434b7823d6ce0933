#pragma once
// One piece of inline text as the markup parser finds it: what it is, where it sits in the text
// that was parsed, and what it shows.

#include "roster.h"

#include <QString>
#include <QStringView>

namespace ostrel {

// What a run is, and so how it is drawn.
enum class InlineKind : quint8 {
    plain,     // ordinary text
    emoji,     // a known shortcode between colons, shown as its glyph
    mention,   // "<@member-id>"; the text range is the member id
    broadcast, // "<!here>", "<!channel>" or "<!everyone>"; the text range is the word
    link,      // "<target|label>"; the text range is the label, the target range the address
    bareLink,  // "<http://…>" or "<https://…>"; both ranges are the address as written
    bold,      // "*inner*"
    italic,    // "_inner_"
    strike,    // "~inner~"
    code,      // "`inner`", shown as written
    colorCode, // "#rgb" or "#rrggbb" not followed by another hex digit, shown as written
    mark,      // a search-hit highlight, "<mark>inner</mark>"
};

// Positions are UTF-16 offsets into the text that was parsed. The runs of one text cover it end to
// end, in order, without gaps, so the text as written is always recoverable from them.
struct InlineRun
{
    InlineKind kind = InlineKind::plain;
    // The shown characters have "&lt;", "&gt;" and "&amp;" decoded; otherwise they are shown as written.
    bool decoded = false;
    // Emoji: the entry's index in emojiShortcodes().
    qint16 emoji = -1;
    // A search hit's match falls on this run (one of another kind than `mark`): drawn highlighted.
    bool marked = false;
    // Colour code: the colour of its square, 0xAARRGGBB.
    quint32 color = 0;
    // The whole run as written, markers and brackets included.
    qint32 start = 0;
    qint32 end = 0;
    // The characters the run shows (before decoding): inner text, label, member id or word.
    qint32 textStart = 0;
    qint32 textEnd = 0;
    // Links and bare links: the address.
    qint32 targetStart = 0;
    qint32 targetEnd = 0;

    [[nodiscard]] bool isLink() const { return kind == InlineKind::link || kind == InlineKind::bareLink; }

    bool operator==(const InlineRun&) const = default;
};

// The text `run` of `text` shows: "@" and the member's display name ("unknown" for a member not in
// `roster`) for a mention; "@" and the word for a broadcast; the glyph for an emoji; otherwise its
// text range, entity-decoded when the run says so.
[[nodiscard]] QString inlineRunText(QStringView text, const InlineRun& run, const Roster& roster = Roster());

// The run's text range as written (the member id of a mention, the label of a link, …).
[[nodiscard]] inline QStringView inlineRunSource(QStringView text, const InlineRun& run)
{
    return text.sliced(run.textStart, run.textEnd - run.textStart);
}

// A link run's address as written.
[[nodiscard]] inline QStringView inlineRunTarget(QStringView text, const InlineRun& run)
{
    return text.sliced(run.targetStart, run.targetEnd - run.targetStart);
}

} // namespace ostrel
