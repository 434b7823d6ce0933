#pragma once
// Message text parsed into blocks (paragraphs, quotes, fenced code, lists) and their inline runs.

#include "inline_run.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <span>

namespace ostrel {

enum class RichBlockKind : quint8 {
    paragraph, // consecutive ordinary lines, as written
    quote,     // consecutive lines starting with ">", without the marker and one space after it
    code,      // a fenced region, entity-decoded, with the tag after the opening fence
    list,      // consecutive bullet ("-" or "*") and numbered ("12." or "12)") lines, mixed freely
};

// One line of a list; its parts are read through the RichText that holds it.
class RichListItem
{
public:
    // A numbered item; a bullet item has no number.
    [[nodiscard]] bool isNumbered() const { return m_numberLength > 0; }

private:
    friend class RichText;
    friend class RichTextParser;
    qint32 m_numberStart = 0;
    qint32 m_numberLength = 0;
    qint32 m_textStart = 0;
    qint32 m_textLength = 0;
    qint32 m_firstRun = 0;
    qint32 m_runCount = 0;
};

// One block of a message; its parts are read through the RichText that holds it.
class RichBlock
{
public:
    [[nodiscard]] RichBlockKind kind() const { return m_kind; }
    // How many blocks of the same kind come before this one: the n of the keys "blockquote-{n}",
    // "md-list-{n}" and "code-block-{n}" (the first of each kind, 0, is keyed without a number) and
    // the list index of "list-item-{list}-{item}".
    [[nodiscard]] qsizetype ordinal() const { return m_ordinal; }
    // The lines the block was made from in the message text, fences and markers included, without
    // the line break after the last one.
    [[nodiscard]] qsizetype sourceStart() const { return m_sourceStart; }
    [[nodiscard]] qsizetype sourceEnd() const { return m_sourceEnd; }

private:
    friend class RichText;
    friend class RichTextParser;
    RichBlockKind m_kind = RichBlockKind::paragraph;
    bool m_textDerived = false; // the text lives in the parsed copy, not in the message text
    qint32 m_ordinal = 0;
    qint32 m_sourceStart = 0;
    qint32 m_sourceEnd = 0;
    qint32 m_textStart = 0;
    qint32 m_textLength = 0;
    qint32 m_first = 0; // first run, or first item of a list
    qint32 m_count = 0;
    qint32 m_langStart = 0;
    qint32 m_langLength = 0;
    qint32 m_firstSegment = 0; // quote lines, for mapping positions back to the message text
    qint32 m_segmentCount = 0;
};

// A message text's blocks in order, each with its inline runs. Views and spans it hands out stay
// valid as long as this object (or a copy of it) lives; blocks and items must come from this object.
class RichText
{
public:
    RichText() = default;

    // Never fails: text that fits no rule is a paragraph, and markup that does not match is shown as
    // written. Empty and blank lines separate blocks and are dropped.
    [[nodiscard]] static RichText parse(const QString& text);

    [[nodiscard]] const QString& source() const { return m_source; }
    [[nodiscard]] const QList<RichBlock>& blocks() const { return m_blocks; }

    // Paragraph: its lines as written, joined by "\n". Quote: its lines without their markers.
    // Code: the body, entity-decoded. List: empty (its items hold the text).
    [[nodiscard]] QStringView text(const RichBlock& block) const;
    // The inline runs of a paragraph's or quote's text; empty for code and lists.
    [[nodiscard]] std::span<const InlineRun> runs(const RichBlock& block) const;
    // A code block's tag after the opening fence, trimmed, as typed (compare it lower-cased).
    [[nodiscard]] QStringView language(const RichBlock& block) const;
    // A list's items in order; empty for other blocks.
    [[nodiscard]] std::span<const RichListItem> items(const RichBlock& block) const;

    [[nodiscard]] QStringView text(const RichListItem& item) const;
    // The digits as typed ("007" stays "007"); empty for a bullet item.
    [[nodiscard]] QStringView number(const RichListItem& item) const;
    [[nodiscard]] std::span<const InlineRun> runs(const RichListItem& item) const;

    // Where a position in text(block) or text(item) sits in the message text; a list block answers
    // its start. In a code block whose entities were decoded the answer is off by what they shrank.
    [[nodiscard]] qsizetype sourceOffset(const RichBlock& block, qsizetype pos) const;
    [[nodiscard]] qsizetype sourceOffset(const RichListItem& item, qsizetype pos) const;

private:
    struct Segment
    {
        qint32 textPos;   // where a quote line starts in the block's text
        qint32 sourcePos; // and where that text starts in the message text
    };
    friend class RichTextParser;

    QString m_source;
    QString m_derived; // quote texts and decoded code bodies, back to back
    QList<RichBlock> m_blocks;
    QList<RichListItem> m_items;
    QList<InlineRun> m_runs;
    QList<Segment> m_segments;
};

} // namespace ostrel
