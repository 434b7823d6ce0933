#include "common/plain_text.h"

#include <QLabel>
#include <QTextDocument>

namespace ostrel {

void setPlainLabelText(QLabel* label, const QString& text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Escaped and wrapped as rich text, so the tooltip shows the characters as they are.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void setPlainToolTip(QWidget* widget, const QString& text)
{
    widget->setToolTip(plainToolTip(text));
}

} // namespace ostrel
