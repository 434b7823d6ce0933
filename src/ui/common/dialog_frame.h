#pragma once
// The frame the small modal dialogs share: the palette's dialog surface, one column with the
// standard margins, plain-text word-wrapped labels, and a closing button at the right.

#include <QString>

class QColor;
class QDialog;
class QFont;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ostrel {

// Makes dialog modal on the dialog surface and gives it its column (spacing between the rows).
QVBoxLayout* frameDialog(QDialog* dialog, const QString& title, int spacing);

// A word-wrapped label that shows text literally, in the font and colour given.
[[nodiscard]] QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color);

// Adds button at the right of a last row of column; it accepts the dialog.
void addClosingButton(QDialog* dialog, QVBoxLayout* column, QPushButton* button);

} // namespace ostrel
