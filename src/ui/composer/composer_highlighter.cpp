/*
 * Styles the text paragraph by paragraph from one cached parse of the whole document. An edit, a
 * new checker or a batch of verdicts marks the cache stale; the next paragraph to be styled
 * reparses, and those after it reuse the result. Spans and words are kept as document offsets, so
 * each paragraph subtracts its own start before setting formats. Changes that reach beyond the
 * edited paragraph go through one queued restyle of everything.
 */
#include "composer_highlighter.h"

#include "spell_checker.h"
#include "theme/ostrel_theme.h"
#include "theme/theme_scope.h"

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

// The first matching style wins, so a span gets one style here, and a plain span would get an
// empty format.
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
        // Converts pixels to points at 96 dpi: 13.5 * 72 / 96 = 10.125 pt.
        f.setFontPointSize(kCodePixelSize * 72.0 / 96.0);
        f.setForeground(inlineCodeInk(ThemeScope::instance().theme()));
        f.setBackground(inlineCodeFill(ThemeScope::instance().theme()));
    }
    return f;
}

} // namespace

ComposerHighlighter::ComposerHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(static_cast<QObject*>(nullptr))
{
    // Connected before the highlighter attaches to the document, so the spans are marked stale before
    // the document's change is restyled.
    // The edit's end is where the caret stands while typing, so the word being typed is left alone.
    connect(document, &QTextDocument::contentsChange, this, [this](int from, int, int added) {
        m_dirty = true;
        // One character typed at position 4 gives from 4 and added 1, so the caret is taken to be
        // at 5.
        m_caret = from + added;
    });
    setParent(document);
    setDocument(document);
    // The spans stay valid on a theme change; the restyle is needed because innerFormat reads the
    // theme's colours each time it runs.
    connect(&ThemeScope::instance(), &ThemeScope::changed, this, &QSyntaxHighlighter::rehighlight);
}

const QList<ComposerSpan>& ComposerHighlighter::spans()
{
    if (m_dirty)
        reparse();
    return m_spans;
}

// Rebuilds spans and words together, since the words are picked with the help of the spans.
// m_words stays empty without an available checker, which also switches the underlining off.
void ComposerHighlighter::reparse()
{
    m_dirty = false;
    // toPlainText gives one '\n' per paragraph break, so offsets in this string equal document
    // positions.
    QString text = document()->toPlainText();
    m_spans = parseComposerSpans(text);
    m_words.clear();
    if (m_spellChecker && m_spellChecker->isAvailable())
        m_words = spellCheckWords(text, m_spans);
    QList<QPair<qsizetype, qsizetype>> multiline;
    for (const ComposerSpan& span : std::as_const(m_spans))
        if (!span.isPlain() && span.text.contains(u'\n'))
            multiline.append({span.start, span.start + span.length()});
    // Positions are compared too: a span at 3 to 9 pushed to 4 to 10 by a character typed before
    // it counts as a change and causes a full restyle.
    if (multiline == m_multiline)
        return;
    m_multiline = multiline;
    // A marker that opens or closes a span across lines restyles paragraphs the edit did not touch;
    // that is done once the current pass has finished.
    restyleSoon();
}

// Any number of calls before the event loop runs end in one rehighlight. It is queued because
// reparse can run inside highlightBlock, where a direct rehighlight would re-enter the pass.
void ComposerHighlighter::restyleSoon()
{
    if (m_restylePending)
        return;
    m_restylePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_restylePending = false;
            rehighlight();
        },
        Qt::QueuedConnection);
}

void ComposerHighlighter::setSpellChecker(SpellChecker* checker)
{
    if (m_spellChecker == checker)
        return;
    // Without this, batches from the previous checker would go on triggering restyles here.
    if (m_spellChecker)
        disconnect(m_spellChecker, nullptr, this, nullptr);
    m_spellChecker = checker;
    if (checker)
        // Verdicts arrive in batches after the words were first seen: restyle once per batch.
        connect(checker, &SpellChecker::checked, this, [this] {
            m_dirty = true;
            restyleSoon();
        });
    m_dirty = true;
    restyleSoon();
}

// Restyles the paragraph of the word the caret has just left. With a word ending at 9, a move from
// 9 to 12 restyles it, and isWordAtCaret no longer shields the word.
void ComposerHighlighter::setCaretPosition(qsizetype position)
{
    if (position == m_caret)
        return;
    const qsizetype old = m_caret;
    m_caret = position;
    // The word the caret left is judged now.
    for (const WordRange& word : std::as_const(m_words))
        if (word.end() == old) {
            rehighlightBlock(document()->findBlock(int(old)));
            return;
        }
}

bool ComposerHighlighter::isWordAtCaret(const WordRange& word) const
{
    return word.end() == m_caret;
}

bool ComposerHighlighter::isMisspelt(const WordRange& word)
{
    if (!m_spellChecker)
        return false;
    const QString text = document()->toPlainText().mid(word.start, word.length);
    // Just a verdict equal to false counts as misspelt; underlineMisspelt applies the same test,
    // so the menu and the underlines agree.
    return m_spellChecker->isCorrect(text) == false;
}

std::optional<WordRange> ComposerHighlighter::misspeltWordAt(qsizetype position)
{
    (void)spans();
    for (const WordRange& word : std::as_const(m_words))
        if (position >= word.start && position <= word.end())
            return isMisspelt(word) ? std::optional(word) : std::nullopt;
    return std::nullopt;
}

// Needs a non-null checker, which highlightBlock tests first, and m_words in ascending order for
// the binary search. Words ending at or before the paragraph's start are skipped.
void ComposerHighlighter::underlineMisspelt(qsizetype blockStart, qsizetype blockEnd)
{
    auto it = std::lower_bound(m_words.cbegin(), m_words.cend(), blockStart,
                               [](const WordRange& w, qsizetype pos) { return w.end() <= pos; });
    const QString block = currentBlock().text();
    for (; it != m_words.cend() && it->start < blockEnd; ++it) {
        if (isWordAtCaret(*it))
            continue;
        const QString word = block.mid(it->start - blockStart, it->length);
        if (m_spellChecker->isCorrect(word) != false)
            continue;
        // Keep the markup's formats and add the wavy line to each character.
        for (qsizetype pos = it->start; pos < it->end(); ++pos) {
            // Reads the format already set in this pass, character by character, because one word
            // may cover several markup styles.
            QTextCharFormat f = format(int(pos - blockStart));
            f.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
            f.setUnderlineColor(fixedColor(kAlertRed));
            setFormat(int(pos - blockStart), 1, f);
        }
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
    // Built once and kept across theme changes, so it must not depend on a theme colour.
    static const QTextCharFormat marker = markerFormat();
    // Clips a document range to this paragraph. For a paragraph at 10 to 20, the range 6 to 14
    // becomes 10 to 14, that is, four characters from offset 0.
    auto apply = [&](qsizetype from, qsizetype to, const QTextCharFormat& format) {
        from = std::max(from, blockStart);
        to = std::min(to, blockEnd);
        if (from < to)
            setFormat(int(from - blockStart), int(to - from), format);
    };
    for (; it != all.cend() && it->start < blockEnd; ++it) {
        if (it->isPlain())
            continue;
        // The same marker stands on both sides. With a one-character marker and two characters of
        // text starting at 4, the pieces are 4 to 5, 5 to 7 and 7 to 8.
        const qsizetype m = it->marker.size();
        const qsizetype innerStart = it->start + m;
        const qsizetype innerEnd = innerStart + it->text.size();
        apply(it->start, innerStart, marker);
        apply(innerStart, innerEnd, innerFormat(*it));
        apply(innerEnd, innerEnd + m, marker);
    }
    // Must come after the markup loop, whose formats it extends; run earlier, the underlines would
    // be overwritten inside marked spans.
    if (m_spellChecker && !m_words.isEmpty())
        underlineMisspelt(blockStart, blockEnd);
}

} // namespace ostrel
