/*
 * Shows one line of small, italic, muted text and collapses to no height when that text is empty.
 * The constructor builds the label once; setNames then changes text and height together, and ink
 * recolours the label whenever this widget's palette changes.
 */
#include "timeline/typing_line.h"

#include "common/element_keys.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"
#include "timeline_rules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace ostrel {

TypingLine::TypingLine(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(metrics::timeline::rowInset, 0, metrics::timeline::rowInset, 0);
    m_label = new QLabel(this);
    m_label->setObjectName(keys::typingLine);
    m_label->setTextFormat(Qt::PlainText);
    QFont font = TextStyle::small.font();
    font.setItalic(true);
    m_label->setFont(font);
    m_label->setForegroundRole(QPalette::WindowText);
    ink();
    row->addWidget(m_label);
    setFixedHeight(0);
}

// Changes a copy of the label's palette and sets it on the label alone, so this widget gets no new
// PaletteChange and changeEvent does not loop.
void TypingLine::ink()
{
    QPalette p = m_label->palette();
    p.setColor(QPalette::WindowText, OstrelTheme::of(this).textMuted);
    m_label->setPalette(p);
}

void TypingLine::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A colour-mode switch re-inks the line in the new muted colour.
    if (event->type() == QEvent::PaletteChange)
        ink();
}

void TypingLine::setNames(const QStringList& names)
{
    const QString text = typingLineText(names);
    m_label->setText(text);
    setFixedHeight(text.isEmpty() ? 0 : metrics::timeline::typingLineHeight);
}

QString TypingLine::text() const
{
    return m_label->text();
}

} // namespace ostrel
