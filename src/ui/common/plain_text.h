#pragma once
// Member text (names, status texts, topics, announcements) is shown as plain text only: never
// parsed as markup by a label or a tooltip.

#include <QString>

class QLabel;
class QWidget;

namespace ostrel {

// Sets `text` on the label with the plain-text format.
void setPlainLabelText(QLabel* label, const QString& text);

// A tooltip that shows `text` literally: Qt would otherwise guess that text with tags is rich text.
[[nodiscard]] QString plainToolTip(const QString& text);
void setPlainToolTip(QWidget* widget, const QString& text);

} // namespace ostrel
