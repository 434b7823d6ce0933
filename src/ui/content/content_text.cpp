#include "content/content_text.h"

#include "content/emoji_glyphs.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>
#include <QTextOption>

#include <algorithm>

namespace ostrel {
namespace {

constexpr QChar kLineBreak = QChar::LineSeparator; // QTextLayout breaks lines only at this
constexpr QChar kNoBreakSpace = QChar(0x00A0);

} // namespace

ContentText::ContentText(const QFont& base, qreal lineHeight)
    : m_base(base)
    , m_lineHeight(lineHeight)
{
    m_layout.setFont(base);
    // Shaped glyphs are kept between draws, so repainting the same text does not shape it again.
    m_layout.setCacheEnabled(true);
}

// Splits the text into plain runs and emoji clusters; clusterEnd() returning i means no cluster
// starts there. For "a", a two-unit emoji and "b", i = 1 gives end = 3: "a" is flushed, the emoji
// becomes one space, and the rest starts at 3, leaving three positions for four units. With a line
// limit the text stays whole, because eliding measures in the base font and would miss the widened
// spaces.
void ContentText::append(QStringView text, const QTextCharFormat& format)
{
    if (m_maxLines > 0)
        return appendRun(text, format);
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype end = EmojiGlyphs::clusterEnd(text, i);
        if (end == i)
            continue;
        appendRun(text.sliced(from, i - from), format);
        appendEmoji(text.sliced(i, end - i), format);
        from = end;
        i = end - 1;
    }
    appendRun(text.sliced(from), format);
}

void ContentText::appendEmoji(QStringView cluster, const QTextCharFormat& format)
{
    const QFont font = format.font().resolve(m_base);
    // A font sized in points reports a pixel size of -1, so the base font's size stands in.
    const int pixelSize = font.pixelSize() > 0 ? font.pixelSize() : m_base.pixelSize();
    const EmojiGlyphs::Glyph& glyph = EmojiGlyphs::of(cluster.toString(), pixelSize);
    // The position is noted before the gap is appended, so it is the index of the space that the
    // glyph is painted over.
    m_emoji.append({qint32(m_text.size()), pixelSize, cluster.toString(), format.foreground().color()});
    appendGap(glyph.advance, format);
}

QString ContentText::shownText() const
{
    return shownText(0, length());
}

// Copies plain stretches and swaps in clusters on the way. With an emoji at position 1 of three,
// copy(1) gives the first character, the cluster follows, and copy(3) gives the last. Both side
// lists are in ascending position because pieces are only ever appended, which the binary searches
// rely on.
QString ContentText::shownText(int from, int to) const
{
    from = std::clamp(from, 0, length());
    to = std::clamp(to, from, length());
    QString out;
    out.reserve(to - from);
    qsizetype copied = from;
    const auto copy = [&](qsizetype upTo) { out.append(QStringView(m_text).sliced(copied, upTo - copied)); };
    // An emoji is laid out as one space and shown as its cluster; a colour square shows nothing.
    auto emoji = std::lower_bound(m_emoji.cbegin(), m_emoji.cend(), from,
                                  [](const Emoji& e, int pos) { return e.pos < pos; });
    auto swatch = std::lower_bound(m_swatches.cbegin(), m_swatches.cend(), from,
                                   [](const Swatch& s, int pos) { return s.pos < pos; });
    for (qsizetype i = from; i < to; ++i) {
        const bool isEmoji = emoji != m_emoji.cend() && emoji->pos == i;
        const bool isSwatch = swatch != m_swatches.cend() && swatch->pos == i;
        if (!isEmoji && !isSwatch)
            continue;
        copy(i);
        if (isEmoji)
            out.append((emoji++)->cluster);
        else
            ++swatch;
        copied = i + 1;
    }
    copy(to);
    return out.replace(kLineBreak, u'\n');
}

int ContentText::positionAt(QPointF point, bool onCharacter) const
{
    const int lines = m_layout.lineCount();
    if (lines == 0)
        return 0;
    // The line whose slot holds the point; above the first or below the last, that line.
    int i = 0;
    while (i + 1 < lines && point.y() >= m_slotTops.value(i) + m_slotHeights.value(i))
        ++i;
    const QTextLine line = m_layout.lineAt(i);
    int pos = line.xToCursor(point.x(),
                             onCharacter ? QTextLine::CursorOnCharacter : QTextLine::CursorBetweenCharacters);
    // A point past the end of a line that the text breaks stays before the break.
    const int lineEnd = line.textStart() + line.textLength();
    // In "ab\ncd" the first line ends at 3, which is also where "c" starts, so 3 becomes 2. The
    // layout's own text is read here because after eliding it differs from m_text.
    if (pos >= lineEnd && lineEnd > line.textStart() && m_layout.text().at(lineEnd - 1) == kLineBreak)
        pos = lineEnd - 1;
    return std::clamp(pos, 0, length());
}

QList<QRectF> ContentText::rangeRects(int from, int to, QPointF origin) const
{
    QList<QRectF> out;
    from = std::clamp(from, 0, length());
    to = std::clamp(to, from, length());
    if (from == to)
        return out;
    for (int i = 0; i < m_layout.lineCount(); ++i) {
        const QTextLine line = m_layout.lineAt(i);
        const int lineStart = line.textStart();
        const int lineEnd = lineStart + line.textLength();
        if (lineEnd <= from || lineStart >= to)
            continue;
        const qreal x1 = line.cursorToX(std::max(from, lineStart));
        qreal x2 = line.cursorToX(std::min(to, lineEnd));
        // A range that runs on past this line shows a little of the break it takes with it.
        if (to > lineEnd || (to == lineEnd && m_layout.text().at(lineEnd - 1) == kLineBreak))
            x2 = std::max(x2, x1) + QFontMetricsF(m_base).averageCharWidth() / 2;
        const QRectF slot = slotOf(line);
        out.append(
            QRectF(origin.x() + std::min(x1, x2), origin.y() + slot.top(), std::abs(x2 - x1), slot.height()));
    }
    return out;
}

// Starting the backward search at pos + 1 lets a boundary at pos itself count as the start. In "hi
// you" with pos 3, going back from 4 gives 3 and going on from 3 gives 6, so the result is [3, 6).
std::pair<int, int> ContentText::wordAt(int pos) const
{
    if (m_text.isEmpty())
        return {0, 0};
    pos = std::clamp(pos, 0, length() - 1);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, m_text);
    // The last boundary at or before the character and the first after it.
    words.setPosition(pos + 1);
    const qsizetype start = std::max<qsizetype>(0, words.toPreviousBoundary());
    words.setPosition(pos);
    qsizetype end = words.toNextBoundary();
    if (end <= pos)
        end = length();
    return {int(start), int(end)};
}

void ContentText::appendRun(QStringView text, const QTextCharFormat& format)
{
    if (text.isEmpty())
        return;
    const qsizetype start = m_text.size();
    m_text.append(text);
    // One character replaces another, so the lengths and positions recorded for this run still
    // hold.
    for (qsizetype i = start; i < m_text.size(); ++i) {
        if (m_text.at(i) == u'\n')
            m_text[i] = kLineBreak;
    }
    if (!m_formats.isEmpty()) {
        QTextLayout::FormatRange& last = m_formats.last();
        // Adjacent pieces of equal format share one range. Both ways out mark the text as changed
        // and reset the width, or layout() would return the old height.
        if (last.start + last.length == start && last.format == format) {
            last.length += int(text.size());
            m_laidOutWidth = -1;
            m_textChanged = true;
            return;
        }
    }
    m_formats.append({int(start), int(text.size()), format});
    m_laidOutWidth = -1;
    m_textChanged = true;
}

void ContentText::appendKeyed(QStringView text, const QTextCharFormat& format, const QString& key,
                              ContentAction action, const QString& target, const QString& toolTip)
{
    // The range is measured in m_text, not by text.size(), since an emoji of several units shrinks
    // to one position. Empty text makes no element.
    const auto start = qint32(m_text.size());
    append(text, format);
    if (m_text.size() > start)
        m_keyed.append({start, qint32(m_text.size()), key, action, target, toolTip});
}

void ContentText::appendGap(qreal width, const QTextCharFormat& format)
{
    // A no-break space widened by letter spacing to the exact width.
    QTextCharFormat gap = format;
    const QFont font = gap.font().resolve(m_base);
    gap.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    // Letter spacing is added to the character's own advance, so only the difference is set: for a
    // 15-pixel gap and a 4-pixel space it is 11.
    gap.setFontLetterSpacing(width - QFontMetricsF(font).horizontalAdvance(kNoBreakSpace));
    append(QStringView(&kNoBreakSpace, 1), gap);
}

void ContentText::appendSwatch(const QColor& color, const QColor& border, const QString& key, qreal side,
                               qreal gap)
{
    m_swatches.append({qint32(m_text.size()), side, color, border, key});
    // Square and gap are a single no-break space, 12 + 3 = 15 pixels by default, so no line can
    // end between the square and what follows.
    appendGap(side + gap, QTextCharFormat());
}

qreal ContentText::layout(qreal width)
{
    if (width == m_laidOutWidth)
        return m_height;
    // Lines that were broken only where the text breaks them stay as they are at any width that
    // holds the widest: the text need not be shaped again.
    if (m_laidOutWidth >= 0 && !m_wrapped && m_maxLines == 0 && width >= m_naturalWidth &&
        (m_alignment & Qt::AlignHorizontal_Mask) == Qt::AlignLeft) {
        // Text laid out at 400 with its widest line at 250 is kept at 300 but laid out anew at
        // 200. Other alignments move lines with the width, and a line limit may show more text
        // when wider, so neither may take this way. The new width is still stored because slotOf()
        // uses it.
        m_laidOutWidth = width;
        return m_height;
    }
    doLayout(width);
    return m_height;
}

void ContentText::doLayout(qreal width)
{
    m_laidOutWidth = width;
    // Without a text change only the line breaking is redone, and the layout keeps its text and
    // formats.
    if (m_textChanged || m_layout.text().size() != m_text.size()) {
        m_layout.setText(m_text);
        m_layout.setFormats(m_formats);
        m_textChanged = false;
    }
    QTextOption option(m_alignment);
    option.setWrapMode(m_wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    m_layout.setTextOption(option);

    m_slotTops.clear();
    m_slotHeights.clear();
    m_naturalWidth = 0;
    qreal y = 0;
    m_layout.beginLayout();
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
        line.setLineWidth(width);
        const qreal slot = std::max(line.height(), m_lineHeight);
        // The line is centred in its slot: 18 pixels high in a 21.9-pixel slot, it starts 1.95
        // lower. Slots follow each other without gaps, so range rectangles of neighbouring lines
        // touch.
        line.setPosition(QPointF(0, y + (slot - line.height()) / 2));
        m_slotTops.append(y);
        m_slotHeights.append(slot);
        y += slot;
        m_naturalWidth = std::max(m_naturalWidth, line.naturalTextWidth());
    }
    m_layout.endLayout();
    m_height = y;
    m_wrapped = false;
    for (int i = 0; i + 1 < m_layout.lineCount() && !m_wrapped; ++i) {
        const QTextLine line = m_layout.lineAt(i);
        // A line other than the last that does not end in a break character was broken by the
        // width, which rules out the shortcut in layout().
        m_wrapped = m_text.at(line.textStart() + line.textLength() - 1) != kLineBreak;
    }
    if (m_maxLines > 0 && m_layout.lineCount() > m_maxLines)
        elideLastLine(width);
}

// Cuts the text after the last allowed line's start to what fits on that line with an ellipsis. The
// whole text is kept, so a later, wider layout starts from it again.
void ContentText::elideLastLine(qreal width)
{
    const QString whole = m_text;
    const QList<QTextLayout::FormatRange> wholeFormats = m_formats;
    const int start = m_layout.lineAt(m_maxLines - 1).textStart();
    QString rest = m_text.mid(start);
    // Breaks become spaces so that the remainder is measured and cut as a single line.
    rest.replace(kLineBreak, u' ');
    m_text = m_text.left(start) + QFontMetricsF(m_base).elidedText(rest, Qt::ElideRight, width);
    // Ranges are trimmed to the shortened text: cut at 40, a range from 30 to 60 keeps 10, and one
    // starting at 50 gets 0 instead of a negative length.
    for (QTextLayout::FormatRange& range : m_formats)
        range.length = std::max(0, std::min(range.start + range.length, int(m_text.size())) - range.start);
    const int maxLines = m_maxLines;
    // The limit is lifted during the inner doLayout(), so that it cannot elide again. The text is
    // set by hand because doLayout() skips that when the size happens to match and no change is
    // marked.
    m_maxLines = 0;
    m_layout.setText(m_text);
    m_layout.setFormats(m_formats);
    doLayout(width);
    m_maxLines = maxLines;
    // Keep what is shown, but remember the whole text for the next width.
    m_text = whole;
    // Marks the layout's cut text as stale, so the next doLayout() loads the whole text even if
    // the sizes agree.
    m_textChanged = true;
    m_formats = wholeFormats;
    m_laidOutWidth = width;
}

// The slot spans the whole laid-out width, not just the text, and is relative to the text's
// origin.
QRectF ContentText::slotOf(const QTextLine& line) const
{
    const int i = line.lineNumber();
    return {0, m_slotTops.value(i), m_laidOutWidth, m_slotHeights.value(i)};
}

void ContentText::paint(QPainter* painter, QPointF origin) const
{
    m_layout.draw(painter, origin);
    if (!m_emoji.isEmpty())
        painter->save();
    for (const Emoji& e : m_emoji) {
        const QTextLine line = m_layout.lineForTextPosition(e.pos);
        if (!line.isValid())
            continue;
        const EmojiGlyphs::Glyph& glyph = EmojiGlyphs::of(e.cluster, e.pixelSize);
        const qreal baseline = line.y() + line.ascent();
        painter->setPen(e.color);
        painter->setFont(glyph.font);
        painter->drawStaticText(origin + QPointF(line.cursorToX(e.pos), baseline - glyph.ascent), glyph.text);
    }
    if (!m_emoji.isEmpty())
        painter->restore();
    if (m_swatches.isEmpty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (const Swatch& s : m_swatches) {
        const QTextLine line = m_layout.lineForTextPosition(s.pos);
        if (!line.isValid())
            continue;
        const QRectF slot = slotOf(line);
        const QRectF square(origin.x() + line.cursorToX(s.pos),
                            origin.y() + slot.top() + (slot.height() - s.side) / 2, s.side, s.side);
        painter->fillRect(square, s.color);
        painter->setPen(QPen(s.border, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(square.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    painter->restore();
}

void ContentText::forEachElement(QPointF origin,
                                 const std::function<void(const ContentElement&)>& visit) const
{
    for (const Keyed& k : m_keyed) {
        for (int i = 0; i < m_layout.lineCount(); ++i) {
            const QTextLine line = m_layout.lineAt(i);
            const int lineStart = line.textStart();
            const int lineEnd = lineStart + line.textLength();
            if (lineEnd <= k.start || lineStart >= k.end)
                continue;
            const qreal x1 = line.cursorToX(std::max(k.start, lineStart));
            const qreal x2 = line.cursorToX(std::min(k.end, lineEnd));
            const QRectF slot = slotOf(line);
            ContentElement e;
            e.key = k.key;
            e.action = k.action;
            e.target = k.target;
            e.toolTip = k.toolTip;
            e.text = m_text
                         .mid(std::max(k.start, lineStart),
                              std::min(k.end, lineEnd) - std::max(k.start, lineStart))
                         .trimmed();
            e.rect = QRectF(origin.x() + std::min(x1, x2), origin.y() + slot.top(), std::abs(x2 - x1),
                            slot.height());
            visit(e);
        }
    }
    for (const Swatch& s : m_swatches) {
        const QTextLine line = m_layout.lineForTextPosition(s.pos);
        if (!line.isValid())
            continue;
        const QRectF slot = slotOf(line);
        ContentElement e;
        e.key = s.key;
        e.rect = QRectF(origin.x() + line.cursorToX(s.pos),
                        origin.y() + slot.top() + (slot.height() - s.side) / 2, s.side, s.side);
        visit(e);
    }
}

} // namespace ostrel
