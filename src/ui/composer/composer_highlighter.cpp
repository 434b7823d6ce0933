#include "composer_highlighter.h"

#include "theme/ostrel_theme.h"

#include <QFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

#include <algorithm>

namespace ostrel {
namespace {

// Inline code is set at 13.5 px whatever the field's size.
constexpr qreal kCodePixelSize = 13.5;

QTextCharFormat markerFormat()
{
    QTextCharFormat f;
    f.setForeground(fixedColor(kMarkupMarker));
    return f;
}

QTextCharFormat innerFormat(const ComposerSpan& span)
{
    QTextCharFormat f;
    if (span.bold())
        f.setFontWeight(QFont::Bold);
    else if (span.italic())
        f.setFontItalic(true);
    else if (span.strike())
        f.setFontStrikeOut(true);
    else if (span.code()) {
        f.setFontFamilies(QStringList{QStringLiteral("monospace")});
        f.setFontPointSize(kCodePixelSize * 72.0 / 96.0);
        f.setForeground(fixedColor(kInlineCodeText));
        f.setBackground(fixedColor(kInlineCodeFill));
    }
    return f;
}

} // namespace

ComposerHighlighter::ComposerHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(static_cast<QObject*>(nullptr))
{
    // Connected before the highlighter attaches to the document, so the spans are marked stale before
    // the document's change is restyled.
    connect(document, &QTextDocument::contentsChange, this, [this] { m_dirty = true; });
    setParent(document);
    setDocument(document);
}

const QList<ComposerSpan>& ComposerHighlighter::spans()
{
    if (m_dirty)
        reparse();
    return m_spans;
}

void ComposerHighlighter::reparse()
{
    m_dirty = false;
    QString text = document()->toPlainText();
    m_spans = parseComposerSpans(text);
    QList<QPair<qsizetype, qsizetype>> multiline;
    for (const ComposerSpan& span : std::as_const(m_spans))
        if (!span.isPlain() && span.text.contains(u'\n'))
            multiline.append({span.start, span.start + span.length()});
    if (multiline == m_multiline)
        return;
    m_multiline = multiline;
    // A marker that opens or closes a span across lines restyles paragraphs the edit did not touch;
    // that is done once the current pass has finished.
    if (!m_restylePending) {
        m_restylePending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_restylePending = false;
                rehighlight();
            },
            Qt::QueuedConnection);
    }
}

void ComposerHighlighter::highlightBlock(const QString& text)
{
    const QList<ComposerSpan>& all = spans();
    const qsizetype blockStart = currentBlock().position();
    const qsizetype blockEnd = blockStart + text.size();
    // The first span that ends after the paragraph's start.
    auto it =
        std::upper_bound(all.cbegin(), all.cend(), blockStart,
                         [](qsizetype pos, const ComposerSpan& s) { return pos < s.start + s.length(); });
    static const QTextCharFormat marker = markerFormat();
    auto apply = [&](qsizetype from, qsizetype to, const QTextCharFormat& format) {
        from = std::max(from, blockStart);
        to = std::min(to, blockEnd);
        if (from < to)
            setFormat(int(from - blockStart), int(to - from), format);
    };
    for (; it != all.cend() && it->start < blockEnd; ++it) {
        if (it->isPlain())
            continue;
        const qsizetype m = it->marker.size();
        const qsizetype innerStart = it->start + m;
        const qsizetype innerEnd = innerStart + it->text.size();
        apply(it->start, innerStart, marker);
        apply(innerStart, innerEnd, innerFormat(*it));
        apply(innerEnd, innerEnd + m, marker);
    }
}

} // namespace ostrel
