#pragma once
// The dimming barrier behind a modal dialog: a black veil over the dialog's window that lives
// exactly as long as the dialog is open, and follows the window's size.

class QDialog;

namespace ostrel {

// What a click on the veil does.
enum class BarrierClick {
    // Nothing reaches it: the dialog is opened window-modal and the window takes no clicks.
    blocked,
    // The click dismisses the dialog (rejects it). The veil takes every click meant for the window
    // under it, so the dialog is shown without window modality and the veil keeps the mouse away.
    dismisses,
};

// Dims the window under `dialog` (its parent's window) while the dialog is open. `opacity` is the
// veil's black, 0 to 1. While it is open the dialog stays centred over the window when the window
// moves or changes size. Nothing happens for a dialog without a parent.
void dimBehind(QDialog* dialog, double opacity = 0.54, BarrierClick click = BarrierClick::blocked);

} // namespace ostrel
