#pragma once
// The dimming barrier behind a modal dialog: a black veil over the dialog's window that lives
// exactly as long as the dialog is open, and follows the window's size.

class QDialog;

namespace ostrel {

// Dims the window under `dialog` (its parent's window) while the dialog is open. `opacity` is the
// veil's black, 0 to 1. Nothing happens for a dialog without a parent.
void dimBehind(QDialog* dialog, double opacity = 0.54);

} // namespace ostrel
