#pragma once
// The green button that confirms a small dialog ("Save"): the same look in every palette.

class QPushButton;

namespace ostrel {

void styleConfirmButton(QPushButton* button);

} // namespace ostrel
