#pragma once
// The sidebar: the workspace header with the sidebar controls and the member's status button, then
// the painted list of sections. It holds no data of its own and follows the store.

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace ostrel {

class AppState;
class ChangeSet;

class ElidedLabel;
class SidebarList;
class KavroAvatar;

class SidebarView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 49;

    explicit SidebarView(AppState* state, QWidget* parent = nullptr);

    [[nodiscard]] SidebarList* list() const { return m_list; }
    // How many times the header was brought up to date, so tests can see a store change skipped.
    [[nodiscard]] int syncCount() const { return m_syncs; }
    // Opens the "Manage my sidebar" menu under its button and runs the choice.
    void openManageMenu();
    // Opens the section order dialog (modal to the window, not waited for).
    void openSectionOrderDialog();

signals:
    void addChannelsRequested();
    void newMessageRequested();
    void statusRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // Brings the header up to date when the change touches something it shows.
    void storeChanged(const ChangeSet& what);
    void sync();
    // Styles the header for the current palette; runs when the palette changes, not on store changes.
    void applyLooks();
    // Styles the active-only switch for its state, when that state differs from the styled one.
    void styleActiveOnly(bool on);
    // The colour of the header's name and icons in the current palette.
    [[nodiscard]] QColor headerInk() const;

    QPointer<AppState> m_state;
    ElidedLabel* m_name;
    QToolButton* m_activeOnly;
    QWidget* m_activeOnlyMarker;
    QToolButton* m_manage;
    QToolButton* m_status;
    KavroAvatar* m_avatar = nullptr;
    QLabel* m_statusEmoji;
    int m_syncs = 0;
    std::optional<bool> m_styledActiveOnly;
    SidebarList* m_list;
};

} // namespace ostrel
