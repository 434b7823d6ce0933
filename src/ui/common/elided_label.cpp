/*
 * Fits a label's text onto one line by cutting it to the width inside the frame and margin.
 * Painting, the elision test and the tooltip each work from text() and the current geometry when
 * called, so no cut string is stored that could go stale after a resize.
 */
#include "common/elided_label.h"

#include "common/plain_text.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace ostrel {

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // An ignored width lets a layout squeeze the label below its text's width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString ElidedLabel::oneLineText() const
{
    // Line breaks in member text would otherwise end the one line early.
    QString line = text();
    // Works on a copy and swaps one character for one: "a\r\nb" becomes "a", two spaces, "b".
    for (QChar& c : line) {
        if (c.isSpace() && c != u' ')
            c = u' ';
    }
    return line;
}

QRect ElidedLabel::textRect() const
{
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(oneLineText(), Qt::ElideRight, textRect().width());
}

bool ElidedLabel::isElided() const
{
    // Compared with the one-line form, not text(), so a replaced line break alone does not count
    // as a cut.
    return shownText() != oneLineText();
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize base = QLabel::minimumSizeHint();
    const QMargins frame = contentsMargins();
    const int ellipsis = fontMetrics().horizontalAdvance(QStringLiteral("…"));
    return {ellipsis + frame.left() + frame.right() + 2 * margin(), base.height()};
}

bool ElidedLabel::event(QEvent* event)
{
    // A cut text shows itself whole on hover, unless the label was given a tooltip of its own.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (isElided())
            QToolTip::showText(help->globalPos(), plainToolTip(text()), this, rect());
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    drawFrame(&p);
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    style()->drawItemText(&p, textRect(), int(align), palette(), isEnabled(), shownText(), foregroundRole());
}

} // namespace ostrel
