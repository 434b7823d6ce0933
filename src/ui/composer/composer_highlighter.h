#pragma once
// Live markup in the composer field: the typed markers dimmed and the text between them styled, as
// the message will render. The whole text is split into spans once per edit (the spans may cross
// line breaks); each paragraph then takes its slice, so typing restyles only what changed.

#include "composer_text.h"

#include <QList>
#include <QPair>
#include <QSyntaxHighlighter>

class QTextDocument;

namespace ostrel {

class ComposerHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit ComposerHighlighter(QTextDocument* document);

    // The spans of the document's text as last parsed.
    [[nodiscard]] const QList<ComposerSpan>& spans();

protected:
    void highlightBlock(const QString& text) override;

private:
    void reparse();

    QList<ComposerSpan> m_spans;
    // The marked spans that cross a line break, as (start, end): when they change, paragraphs other
    // than the edited one need restyling.
    QList<QPair<qsizetype, qsizetype>> m_multiline;
    bool m_dirty = true;
    bool m_restylePending = false;
};

} // namespace ostrel
