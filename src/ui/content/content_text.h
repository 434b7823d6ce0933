#pragma once
// One flowing text of a painted message: styled pieces appended one by one (never parsed as markup),
// laid out with QTextLayout at a width, painted at an offset, and able to say where its keyed pieces
// (links, mentions, colour squares) landed.

#include "content/content_element.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringView>
#include <QTextLayout>

#include <functional>
#include <utility>

class QPainter;
class QTextCharFormat;

namespace ostrel {

class ContentText
{
public:
    // `lineHeight`: the least height of a line in pixels (a style's line height times its size);
    // taller lines (a large emoji) get their own height.
    explicit ContentText(const QFont& base, qreal lineHeight = 0);
    ContentText(const ContentText&) = delete;
    ContentText& operator=(const ContentText&) = delete;

    // Appends `text` as it is in `format`; a line break stays a line break. Emoji are laid out as
    // spaces of their width and painted from glyphs shaped once (see EmojiGlyphs), except in text
    // with a line limit.
    void append(QStringView text, const QTextCharFormat& format);
    // The same, as an element of its own (a link, a mention).
    void appendKeyed(QStringView text, const QTextCharFormat& format, const QString& key,
                     ContentAction action, const QString& target, const QString& toolTip = {});
    // A square of `side` pixels in `color`, bordered in `border`, then `gap` pixels of space, centred
    // on its line and keyed; it never parts from the text that follows it.
    void appendSwatch(const QColor& color, const QColor& border, const QString& key, qreal side = 12,
                      qreal gap = 3);
    // Fixed space that keeps to the text around it.
    void appendGap(qreal width, const QTextCharFormat& format);

    // Wrapped at the width (the default), or one line per line break, however wide (code).
    void setWrap(bool wrap) { m_wrap = wrap; }
    // At most this many lines, the last cut with an ellipsis; 0 for no limit. For single-style text.
    void setMaxLines(int lines) { m_maxLines = lines; }
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }

    [[nodiscard]] bool isEmpty() const { return m_text.isEmpty(); }
    // The shown characters, emoji included, a line break as "\n".
    [[nodiscard]] QString shownText() const;

    // Lays out at `width` (again only when the width changed) and gives the height.
    qreal layout(qreal width);
    // The widest line after layout(): what a shrink-wrapped piece takes.
    [[nodiscard]] qreal naturalWidth() const { return m_naturalWidth; }
    [[nodiscard]] qreal height() const { return m_height; }

    // Text positions run from 0 to length(), between the characters it lays out; an emoji or a
    // colour square is one position wide. They do not depend on the width.
    [[nodiscard]] int length() const { return int(m_text.size()); }
    // After layout(): the position nearest `point` (relative to the text's origin): between two
    // characters, or before the character under the point when `onCharacter`.
    [[nodiscard]] int positionAt(QPointF point, bool onCharacter = false) const;
    // After layout(): the rectangles covering [from, to) at `origin`, one per line it meets.
    [[nodiscard]] QList<QRectF> rangeRects(int from, int to, QPointF origin) const;
    // The shown characters of [from, to), as shownText() gives them.
    [[nodiscard]] QString shownText(int from, int to) const;
    // The word, or run of spaces or punctuation, holding the character at `pos`: [first, second).
    [[nodiscard]] std::pair<int, int> wordAt(int pos) const;

    void paint(QPainter* painter, QPointF origin) const;
    // Every keyed piece with its rectangle at `origin`, once per line it covers.
    void forEachElement(QPointF origin, const std::function<void(const ContentElement&)>& visit) const;

private:
    struct Keyed
    {
        qint32 start = 0;
        qint32 end = 0;
        QString key;
        ContentAction action = ContentAction::none;
        QString target;
        QString toolTip;
    };
    struct Swatch
    {
        qint32 pos = 0;
        qreal side = 12;
        QColor color;
        QColor border;
        QString key;
    };

    struct Emoji
    {
        qint32 pos = 0;
        int pixelSize = 15;
        QString cluster;
        QColor color; // for a pictograph the font draws as text
    };

    void appendRun(QStringView text, const QTextCharFormat& format);
    void appendEmoji(QStringView cluster, const QTextCharFormat& format);
    void doLayout(qreal width);
    void elideLastLine(qreal width);
    [[nodiscard]] QRectF slotOf(const QTextLine& line) const;

    QFont m_base;
    qreal m_lineHeight = 0;
    QString m_text;
    QList<QTextLayout::FormatRange> m_formats;
    QList<Keyed> m_keyed;
    QList<Swatch> m_swatches;
    QList<Emoji> m_emoji;
    QList<qreal> m_slotTops; // per line: the top of its slot (lines are centred in their slot)
    QList<qreal> m_slotHeights;
    QTextLayout m_layout;
    bool m_wrap = true;
    int m_maxLines = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_textChanged = false;
    bool m_wrapped = false; // some line was broken by the width, not by the text
    qreal m_laidOutWidth = -1;
    qreal m_naturalWidth = 0;
    qreal m_height = 0;
};

} // namespace ostrel
