/*
 * Splits a message into lines and makes one forward pass, in which the code, quote, paragraph or
 * list builder takes a run of lines and returns the index of the first line it did not use. Blocks
 * and items hold offsets instead of text, pointing into the kept source or, for quotes and decoded
 * code, into a second derived string. Inline runs share one list and are addressed by first index
 * and count. The lists grow in scratch storage and are copied into the result at the end; the
 * accessors then turn offsets into views and spans.
 */
#include "rich_text.h"

#include "entity_decoding.h"
#include "inline_markup.h"

#include <QVarLengthArray>

#include <optional>

namespace ostrel {
namespace {

// White space as trimming sees it: Unicode white space and the byte-order mark.
constexpr bool isTrimSpace(char16_t c)
{
    // Two early range tests settle the ASCII characters without reaching the long comparison
    // below.
    if (c <= 0x20)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    if (c < 0x85)
        return false;
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// White space as the list patterns see it: the same, except the next-line control U+0085.
constexpr bool isPatternSpace(char16_t c)
{
    // A line that starts with U+0085 followed by "- a" is therefore no list item, although
    // trimmedStart() skips that character.
    return c != 0x85 && isTrimSpace(c);
}

// The characters a pattern's "." does not match.
constexpr bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

// Half-open offsets into the source; an empty line has equal bounds. A "\r" before the "\n" stays
// part of the line.
struct Line
{
    qsizetype start;
    qsizetype end; // before its "\n"
};

// A line that is a list item: its digits (none for a bullet) and where its text starts.
struct ItemMatch
{
    // Equal bounds mean a bullet: the item's number length becomes 0 and isNumbered() answers
    // false.
    qsizetype numberStart = 0;
    qsizetype numberEnd = 0;
    qsizetype textStart = 0;
};

} // namespace

// Serves a single parse: the constructor empties the scratch lists and splits the lines, then
// run() fills the lists and hands them to the result. Both the result and the scratch are held by
// reference and must outlive it.
class RichTextParser
{
public:
    // The lists are built in per-thread scratch space that keeps its capacity, then copied out at
    // their final size: one allocation each instead of a series of regrowths for every message.
    struct Scratch
    {
        QList<RichBlock> blocks;
        QList<RichListItem> items;
        QList<InlineRun> runs;
        QList<RichText::Segment> segments;
    };

    // The result's m_source must be set before this and stay unchanged until run() returns,
    // because m_s points straight at its characters.
    RichTextParser(RichText& out, Scratch& scratch)
        : m_out(out)
        , m_blocks(scratch.blocks)
        , m_items(scratch.items)
        , m_runs(scratch.runs)
        , m_segments(scratch.segments)
        , m_s(QStringView(out.m_source).utf16())
    {
        // Drops what the previous parse on this thread left behind, which would otherwise show up
        // in this result.
        m_blocks.clear();
        m_items.clear();
        m_runs.clear();
        m_segments.clear();
        const QStringView text(out.m_source);
        qsizetype start = 0;
        for (qsizetype nl = text.indexOf(u'\n'); nl >= 0; nl = text.indexOf(u'\n', start)) {
            m_lines.append({start, nl});
            start = nl + 1;
        }
        // The rest after the last "\n" is a line even when empty, so m_lines has at least one
        // entry: "a\n" gives {0, 1} and {2, 2}, and an empty text gives {0, 0}.
        m_lines.append({start, text.size()});
    }

    void run()
    {
        parseLines();
        m_out.m_blocks = copied(m_blocks);
        m_out.m_items = copied(m_items);
        m_out.m_runs = copied(m_runs);
        m_out.m_segments = copied(m_segments);
    }

private:
    // Copying through iterators makes a separate buffer. A plain QList copy would share the
    // scratch buffer, and the next parse would have to allocate a new one before writing.
    template <typename T> static QList<T> copied(const QList<T>& scratch)
    {
        return scratch.isEmpty() ? QList<T>() : QList<T>(scratch.cbegin(), scratch.cend());
    }

    void parseLines()
    {
        qsizetype i = 0;
        const qsizetype count = m_lines.size();
        // The loop ends because the builders use at least the line they are given. The blank test
        // has to come before m_s[t] is read, since on a blank line t is already the line's end.
        while (i < count) {
            const Line& line = m_lines[i];
            const qsizetype t = trimmedStart(line);
            if (isFence(t, line))
                i = code(i, t);
            else if (t == line.end)
                ++i;
            else if (m_s[t] == u'>')
                i = quote(i);
            else if (!listItem(line))
                i = paragraph(i);
            else
                i = list(i);
        }
    }

    // Returns line.end for a blank line, which callers use as the blank test.
    qsizetype trimmedStart(const Line& line) const
    {
        qsizetype t = line.start;
        while (t < line.end && isTrimSpace(m_s[t]))
            ++t;
        return t;
    }

    bool isFence(qsizetype t, const Line& line) const
    {
        // The length test keeps the three reads inside the line. Whatever follows is not looked
        // at, so "```js" counts as a fence, and inside an open code block it closes it.
        return line.end - t >= 3 && m_s[t] == u'`' && m_s[t + 1] == u'`' && m_s[t + 2] == u'`';
    }

    // "white space, digits, '.' or ')', white space, text" is tried before "white space, '-' or '*',
    // white space, text". The text runs to the end of the line and may not hold a line-break
    // character other than the "\n" the lines were split on.
    std::optional<ItemMatch> listItem(const Line& line) const
    {
        // For "12. x" at offset 0 the digits are 0 to 2, the marker is at 2 and the text starts at
        // 4.
        qsizetype k = line.start;
        while (k < line.end && isPatternSpace(m_s[k]))
            ++k;
        if (k == line.end)
            return std::nullopt;
        ItemMatch m;
        qsizetype marker = k;
        if (m_s[k] >= u'0' && m_s[k] <= u'9') {
            qsizetype d = k;
            while (d < line.end && m_s[d] >= u'0' && m_s[d] <= u'9')
                ++d;
            if (d == line.end || (m_s[d] != u'.' && m_s[d] != u')'))
                return std::nullopt;
            m.numberStart = k;
            m.numberEnd = d;
            marker = d;
        } else if (m_s[k] != u'-' && m_s[k] != u'*') {
            return std::nullopt;
        }
        qsizetype w = marker + 1;
        while (w < line.end && isPatternSpace(m_s[w]))
            ++w;
        // At least one white space must follow the marker, so "-x" and "1.5" are not items, while
        // "- " is an item with empty text.
        if (w == marker + 1)
            return std::nullopt;
        // Line-break characters in the white space before the text were already skipped above;
        // only those within the text rule the line out.
        for (qsizetype c = w; c < line.end; ++c) {
            if (isLineBreak(m_s[c]))
                return std::nullopt;
        }
        m.textStart = w;
        return m;
    }

    // The returned reference points into m_blocks, so callers must finish filling the block before
    // another is added. Ordinals count per kind: a paragraph, a quote and a second paragraph get
    // 0, 0 and 1.
    RichBlock& addBlock(RichBlockKind kind, qsizetype sourceStart, qsizetype sourceEnd)
    {
        RichBlock block;
        block.m_kind = kind;
        block.m_ordinal = m_ordinals[int(kind)]++;
        block.m_sourceStart = qint32(sourceStart);
        block.m_sourceEnd = qint32(sourceEnd);
        m_blocks.append(block);
        return m_blocks.last();
    }

    // Parses `text` and records where its runs are.
    void addRuns(qint32& first, qint32& count, QStringView text)
    {
        // The size before and after the parse marks off the runs it appended. `first` and `count`
        // may be fields of a block in m_blocks, which stays untouched meanwhile.
        first = qint32(m_runs.size());
        InlineMarkup::parse(text, m_runs);
        count = qint32(m_runs.size()) - first;
    }

    // `textPos` counts from the start of the block's own text, not of m_derived; `sourcePos`
    // counts from the start of the message.
    void addSegment(qsizetype textPos, qsizetype sourcePos)
    {
        m_segments.append({qint32(textPos), qint32(sourcePos)});
    }

    // A fence, the lines up to the next fence as they are, and that fence if there is one.
    qsizetype code(qsizetype i, qsizetype t)
    {
        const Line& open = m_lines[i];
        // For "``` cpp " the two trims leave "cpp". With nothing after the fence the bounds meet
        // and the tag is empty.
        qsizetype langStart = t + 3;
        qsizetype langEnd = open.end;
        while (langStart < langEnd && isTrimSpace(m_s[langStart]))
            ++langStart;
        while (langEnd > langStart && isTrimSpace(m_s[langEnd - 1]))
            --langEnd;

        // Lines in between are only tested for being a fence, so quotes, lists and blank lines
        // stay part of the body. Without a closing fence j runs to the end of the message.
        qsizetype j = i + 1;
        while (j < m_lines.size() && !isFence(trimmedStart(m_lines[j]), m_lines[j]))
            ++j;
        const bool closed = j < m_lines.size();
        // In "```\na\nb\n```" the body runs from 4 to 7, "a\nb", without the break before the
        // closing fence. Two adjacent fences, or an opening fence on the last line, give an empty
        // body.
        const qsizetype bodyStart = i + 1 < m_lines.size() ? m_lines[i + 1].start : open.end;
        const qsizetype bodyEnd = j > i + 1 ? m_lines[j - 1].end : bodyStart;

        RichBlock& block =
            addBlock(RichBlockKind::code, open.start, closed ? m_lines[j].end : m_lines[j - 1].end);
        block.m_langStart = qint32(langStart);
        block.m_langLength = qint32(langEnd - langStart);
        const QStringView body = QStringView(m_out.m_source).sliced(bodyStart, bodyEnd - bodyStart);
        // Only a body with "&" can hold entities, so others point into the source and need no
        // copy. The derived start is the size before appending, because earlier blocks' texts may
        // already be there.
        if (body.contains(u'&')) {
            block.m_textDerived = true;
            block.m_textStart = qint32(m_out.m_derived.size());
            appendDecodedEntities(m_out.m_derived, body);
            block.m_textLength = qint32(m_out.m_derived.size()) - block.m_textStart;
        } else {
            block.m_textStart = qint32(bodyStart);
            block.m_textLength = qint32(body.size());
        }
        // One segment is enough, as the body is a single stretch of the source; sourceOffset()
        // needs at least one.
        block.m_firstSegment = qint32(m_segments.size());
        block.m_segmentCount = 1;
        addSegment(0, bodyStart);
        return closed ? j + 1 : j;
    }

    // Lines starting with ">", each without its ">" and one space after it.
    qsizetype quote(qsizetype i)
    {
        // "> a\n>b" adds "a\nb" to m_derived, with the segments {0, 2} and {2, 5}.
        const qsizetype textStart = m_out.m_derived.size();
        const qint32 firstSegment = qint32(m_segments.size());
        qsizetype j = i;
        for (; j < m_lines.size(); ++j) {
            const Line& line = m_lines[j];
            qsizetype c = trimmedStart(line);
            if (c == line.end || m_s[c] != u'>')
                break;
            ++c;
            // Just one space is dropped, so ">  a" keeps a leading space.
            if (c < line.end && m_s[c] == u' ')
                ++c;
            // The break goes in before the segment is recorded, so the segment starts at the
            // line's first character and not at the break.
            if (j > i)
                m_out.m_derived.append(u'\n');
            addSegment(m_out.m_derived.size() - textStart, c);
            m_out.m_derived.append(QStringView(m_out.m_source).sliced(c, line.end - c));
        }
        RichBlock& block = addBlock(RichBlockKind::quote, m_lines[i].start, m_lines[j - 1].end);
        block.m_textDerived = true;
        block.m_textStart = qint32(textStart);
        block.m_textLength = qint32(m_out.m_derived.size() - textStart);
        block.m_firstSegment = firstSegment;
        block.m_segmentCount = qint32(j - i);
        // Taken only after the last append, since growing m_derived can move its characters and
        // leave an earlier view dangling.
        const QStringView text = QStringView(m_out.m_derived).sliced(textStart);
        addRuns(block.m_first, block.m_count, text);
        return j;
    }

    // Ordinary lines up to a blank line, a fence, a quote line or a list line.
    qsizetype paragraph(qsizetype i)
    {
        // Line i was already sorted out by parseLines(), so the tests start at the next one. They
        // must match the tests there: a line that would open another block has to end the
        // paragraph.
        qsizetype j = i + 1;
        for (; j < m_lines.size(); ++j) {
            const Line& line = m_lines[j];
            const qsizetype t = trimmedStart(line);
            if (t == line.end || isFence(t, line) || m_s[t] == u'>' || listItem(line))
                break;
        }
        // The lines are adjacent in the source, so one slice holds them with their breaks, and
        // mapping a position back needs no segments.
        const qsizetype start = m_lines[i].start;
        const qsizetype end = m_lines[j - 1].end;
        RichBlock& block = addBlock(RichBlockKind::paragraph, start, end);
        block.m_textStart = qint32(start);
        block.m_textLength = qint32(end - start);
        addRuns(block.m_first, block.m_count, QStringView(m_out.m_source).sliced(start, end - start));
        return j;
    }

    // Consecutive list lines, numbered and bulleted mixed.
    qsizetype list(qsizetype i)
    {
        // Items gather in the shared list first; the block then records the stretch added here. A
        // blank line ends the list, so items after it form a new block.
        const qint32 firstItem = qint32(m_items.size());
        qsizetype j = i;
        for (; j < m_lines.size(); ++j) {
            const Line& line = m_lines[j];
            const std::optional<ItemMatch> m = listItem(line);
            if (!m)
                break;
            RichListItem item;
            item.m_numberStart = qint32(m->numberStart);
            item.m_numberLength = qint32(m->numberEnd - m->numberStart);
            item.m_textStart = qint32(m->textStart);
            item.m_textLength = qint32(line.end - m->textStart);
            addRuns(item.m_firstRun, item.m_runCount,
                    QStringView(m_out.m_source).sliced(m->textStart, line.end - m->textStart));
            m_items.append(item);
        }
        RichBlock& block = addBlock(RichBlockKind::list, m_lines[i].start, m_lines[j - 1].end);
        // For a list these two fields index m_items, while for paragraphs and quotes they index
        // m_runs.
        block.m_first = firstItem;
        block.m_count = qint32(m_items.size()) - firstItem;
        return j;
    }

    RichText& m_out;
    QList<RichBlock>& m_blocks;
    QList<RichListItem>& m_items;
    QList<InlineRun>& m_runs;
    QList<RichText::Segment>& m_segments;
    // Characters of the result's m_source; compare an index with its line's end before reading.
    const char16_t* m_s;
    // Up to 32 lines are held without a heap allocation.
    QVarLengthArray<Line, 32> m_lines;
    // Next ordinal per kind, indexed by the value of RichBlockKind; a further kind needs a further
    // slot.
    qint32 m_ordinals[4] = {};
};

RichText RichText::parse(const QString& text)
{
    RichText out;
    out.m_source = text;
    // One scratch per thread, so parses on different threads share nothing and need no lock.
    thread_local RichTextParser::Scratch scratch;
    RichTextParser(out, scratch).run();
    return out;
}

// A list block has start and length 0 and so gives an empty view.
QStringView RichText::text(const RichBlock& block) const
{
    return QStringView(block.m_textDerived ? m_derived : m_source)
        .sliced(block.m_textStart, block.m_textLength);
}

std::span<const InlineRun> RichText::runs(const RichBlock& block) const
{
    // The kind test matters for lists, whose first index and count refer to items and would pick
    // unrelated runs.
    if (block.m_kind != RichBlockKind::paragraph && block.m_kind != RichBlockKind::quote)
        return {};
    return {m_runs.constData() + block.m_first, size_t(block.m_count)};
}

QStringView RichText::language(const RichBlock& block) const
{
    // Blocks other than code keep start and length 0, which gives an empty view.
    return QStringView(m_source).sliced(block.m_langStart, block.m_langLength);
}

std::span<const RichListItem> RichText::items(const RichBlock& block) const
{
    if (block.m_kind != RichBlockKind::list)
        return {};
    return {m_items.constData() + block.m_first, size_t(block.m_count)};
}

QStringView RichText::text(const RichListItem& item) const
{
    return QStringView(m_source).sliced(item.m_textStart, item.m_textLength);
}

QStringView RichText::number(const RichListItem& item) const
{
    return QStringView(m_source).sliced(item.m_numberStart, item.m_numberLength);
}

std::span<const InlineRun> RichText::runs(const RichListItem& item) const
{
    return {m_runs.constData() + item.m_firstRun, size_t(item.m_runCount)};
}

qsizetype RichText::sourceOffset(const RichBlock& block, qsizetype pos) const
{
    switch (block.m_kind) {
    case RichBlockKind::paragraph:
        return block.m_textStart + pos;
    case RichBlockKind::list:
        return block.m_sourceStart;
    case RichBlockKind::quote:
    case RichBlockKind::code:
        break;
    }
    // Finds the last segment starting at or before `pos`. With "> a\n>b", position 2 falls in {2,
    // 5} and gives 5, the "b"; position 1, the break, stays in {0, 2} and gives 3.
    const Segment* segment = m_segments.constData() + block.m_firstSegment;
    const Segment* last = segment + block.m_segmentCount - 1;
    while (segment < last && (segment + 1)->textPos <= pos)
        ++segment;
    return segment->sourcePos + (pos - segment->textPos);
}

qsizetype RichText::sourceOffset(const RichListItem& item, qsizetype pos) const
{
    return item.m_textStart + pos;
}

} // namespace ostrel
