#pragma once
// The "Manage my sidebar" menu (sort modes and filters) and the section order dialog.

#include <QDialog>
#include <QPointer>
#include <QString>

class QListWidget;
class QMenu;

namespace ostrel {

class AppState;

// The menu as it stands now (it is rebuilt each time it opens). Each entry's action carries the
// value the menu returns ("sort:recent", "filter:active-only", "sections", ...) as its data and
// the entry's key as its object name.
[[nodiscard]] QMenu* buildManageSidebarMenu(const AppState& state, QWidget* parent);

// Runs the choice the menu returned: a sort mode, a filter toggle; "sections" is the caller's.
void applySidebarMenuChoice(AppState& state, const QString& choice);

// "Reorder sections": one tile per section with a drag handle; each drop saves the new order.
class SectionOrderDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SectionOrderDialog(AppState* state, QWidget* parent = nullptr);

    [[nodiscard]] QListWidget* list() const { return m_list; }

private:
    void rebuild();

    QPointer<AppState> m_state;
    QListWidget* m_list;
    bool m_rebuilding = false;
};

} // namespace ostrel
