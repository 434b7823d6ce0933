#pragma once
// The look every action menu shares (message "More actions", "Add channels", the workspace menu):
// entries in the label type, 36 pixels high.

class QMenu;
class QPoint;
class QWidget;

namespace ostrel {

void styleActionMenu(QMenu* menu);

// Opens `menu` with its top-left corner at `globalPos`, moved as little as needed to stay inside
// the window of `anchor` (left or up when it would run past the right or bottom edge).
void popupInWindow(QMenu* menu, const QPoint& globalPos, const QWidget* anchor);

} // namespace ostrel
