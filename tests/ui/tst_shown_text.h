#pragma once
// What a one-line label shows of its text: a label that elides says so through its "shownText"
// property; any other label paints its whole text and lets the edge clip it.

#include <QLabel>
#include <QVariant>

namespace ostrel::test {

inline QString shownText(const QLabel* label)
{
    const QVariant shown = label->property("shownText");
    return shown.isValid() ? shown.toString() : label->text();
}

// True when what the label shows fits its width, so nothing is cut mid-letter.
inline bool shownTextFits(const QLabel* label)
{
    return label->fontMetrics().horizontalAdvance(shownText(label)) <= label->contentsRect().width();
}

} // namespace ostrel::test
