#pragma once
// The look every action menu shares (message "More actions", "Add channels", the workspace menu):
// entries in the label type, 36 pixels high.

class QMenu;

namespace ostrel {

void styleActionMenu(QMenu* menu);

} // namespace ostrel
