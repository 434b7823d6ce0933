#pragma once
// The buttons that confirm a small dialog: green for "Save", alert red for "Delete"; the same look
// in every palette.

class QPushButton;

namespace ostrel {

void styleConfirmButton(QPushButton* button);
// The alert-red button of an answer that cannot be taken back ("Delete").
void styleDangerButton(QPushButton* button);

} // namespace ostrel
