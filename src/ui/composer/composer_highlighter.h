#pragma once
// Live markup in the composer field: the typed markers dimmed and the text between them styled, as
// the message will render. The whole text is split into spans once per edit (the spans may cross
// line breaks); each paragraph then takes its slice, so typing restyles only what changed.

#include "composer_text.h"
#include "spell_words.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QSyntaxHighlighter>

class QTextDocument;

namespace ostrel {

class SpellChecker;

class ComposerHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit ComposerHighlighter(QTextDocument* document);

    // The spans of the document's text as last parsed.
    [[nodiscard]] const QList<ComposerSpan>& spans();

    // Underlines misspelt words with `checker`'s verdicts (none: no underlines).
    void setSpellChecker(SpellChecker* checker);
    // The word the caret ends is still being typed and is not underlined; `position` is the caret's.
    void setCaretPosition(qsizetype position);
    // The misspelt word covering document position `position`, if any.
    [[nodiscard]] std::optional<WordRange> misspeltWordAt(qsizetype position);

protected:
    void highlightBlock(const QString& text) override;

private:
    void reparse();
    void underlineMisspelt(qsizetype blockStart, qsizetype blockEnd);
    [[nodiscard]] bool isMisspelt(const WordRange& word);
    // The word ending at the caret, which is not judged while it is typed.
    [[nodiscard]] bool isWordAtCaret(const WordRange& word) const;
    void restyleSoon();

    QList<ComposerSpan> m_spans;
    QList<WordRange> m_words;
    QPointer<SpellChecker> m_spellChecker;
    qsizetype m_caret = -1;
    // The marked spans that cross a line break, as (start, end): when they change, paragraphs other
    // than the edited one need restyling.
    QList<QPair<qsizetype, qsizetype>> m_multiline;
    bool m_dirty = true;
    bool m_restylePending = false;
};

} // namespace ostrel
