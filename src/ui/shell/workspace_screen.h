#pragma once
// The screen a signed-in member works in, built around the member's one
// AppState: the top bar above the workspace rail, the sidebar with its resize
// handle, the primary view and the optional secondary pane. It owns which
// primary view shows, the top-bar search state, one keyboard focus region per
// area and the screen's keyboard shortcuts.

#include "shell_region.h"
#include "shell_size.h"
#include "shortcut_table.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>

namespace ostrel {

class AppState;
class ChangeSet;
class Conversation;

class AnnouncementBanner;
class NavTabStrip;
class PrimaryViewSizeScope;
class RegionFocusRing;
class SidebarResizeHandle;
class SidebarView;
class TopBar;
class WorkspaceRail;

class WorkspaceScreen : public QWidget
{
    Q_OBJECT
public:
    // The primary view, in this order.
    enum class View { home, threads, activity };

    explicit WorkspaceScreen(AppState* state, QWidget* parent = nullptr);

    [[nodiscard]] AppState* state() const;
    [[nodiscard]] View view() const { return m_view; }
    [[nodiscard]] bool isSearchOpen() const { return m_searchOpen; }
    [[nodiscard]] const QString& searchQuery() const { return m_searchQuery; }
    [[nodiscard]] PrimaryViewSize primaryViewSize() const;
    [[nodiscard]] const ShortcutBindings& shortcutBindings() const { return m_bindings; }
    // The focus node of a region (the widget that takes focus for it).
    [[nodiscard]] QWidget* regionNode(ShellRegion region) const { return m_regionNodes.value(region); }
    // Whether the secondary pane is shown: home view, search closed, a thread or
    // profile open.
    [[nodiscard]] bool isSecondaryShown() const;
    // In a narrow window: whether the secondary pane lies over the conversation instead of beside it,
    // whether the sidebar is a drawer opened from the rail, and whether that drawer is open.
    [[nodiscard]] bool isSecondaryOverlaying() const { return m_fit.secondaryOverlays && isSecondaryShown(); }
    [[nodiscard]] bool isSidebarInDrawer() const { return m_fit.sidebarInDrawer; }
    [[nodiscard]] bool isDrawerOpen() const { return m_drawerOpen; }
    void setDrawerOpen(bool open);
    // How many times the panes were rebuilt, so tests can see a store change skipped.
    [[nodiscard]] int rebuildCount() const { return m_rebuilds; }

    // Screen operations, run from the rail, the top bar, the shortcuts and child
    // views.
    void focusSearch();
    void showShortcutsHelp();
    void showPreferences();
    // Runs the search of the top bar: a non-empty trimmed text opens the search
    // panel.
    void submitSearch(const QString& text);
    void closeSearch();

    // The text of the notice at the bottom of the window while it shows, else
    // empty.
    [[nodiscard]] QString noticeText() const;
    // The region the focus ring shows (after F6 or Shift+F6, until focus leaves it), else null.
    [[nodiscard]] QWidget* ringedRegion() const;

signals:
    // Views of the navigation and dialogs that open over the screen.
    void quickSwitchRequested();
    void shortcutsHelpRequested();
    void preferencesRequested();
    void addChannelsRequested();
    // The member chose "Sign out" in the workspace menu (the workspace tile at the top of the rail).
    void signOutRequested();
    // The member pressed the quit chord; the application ends the run as its tray "Quit" does.
    void quitRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Screen operations behind the rail, the top bar, the shortcuts and child views.
    void _go(View view);
    void _switchToTab(int n);
    void _stepUnread(int direction);
    void _stepConversation(int direction);
    // The conversation rows the sidebar draws, top to bottom, and where the selected one is among
    // them (-1 when it is not drawn).
    [[nodiscard]] QList<Conversation> drawnConversations() const;
    [[nodiscard]] qsizetype selectedIndexIn(const QList<Conversation>& drawn) const;
    void _markCurrentRead();
    QCoro::Task<> _markAllRead();
    void _quickSwitch();
    [[nodiscard]] QSet<ShellRegion> _presentRegions() const;
    [[nodiscard]] std::optional<ShellRegion> _currentRegion() const;
    void _rotateRegion(bool backwards);
    // Asks for a better display name (the server made the current one up) and saves a valid answer.
    void _askDisplayName();

    // Rebuilds the panes when the change touches something they are laid out from.
    void storeChanged(const ChangeSet& what);
    void rebuild();
    void layoutPanes();
    // Escape not used where the focus is closes the pane lying over the conversation (the drawer
    // first); false when there is none.
    bool closeOverlay();
    void syncPrimary();
    void syncSecondary();
    // Gives the keyboard to the open conversation's composer; false when none shows.
    bool focusComposer();
    void showNotice(const QString& text);
    void chooseNavItem(const QString& id);
    // Whether a key arriving at `target` is the screen's to route: inside the screen, with no modal
    // dialog or menu open over it.
    [[nodiscard]] bool routesKeysOf(const QWidget* target) const;
    QCoro::Task<> saveDisplayName(QString name);

    QPointer<AppState> m_state;
    View m_view = View::home;
    bool m_searchOpen = false;
    QString m_searchQuery;

    AnnouncementBanner* m_banner;
    TopBar* m_topBar;
    WorkspaceRail* m_rail;
    SidebarView* m_sidebar;
    SidebarResizeHandle* m_handle;
    PrimaryViewSizeScope* m_primary;
    QWidget* m_primaryContent = nullptr;
    QString m_primaryKind;
    QWidget* m_secondary;
    QWidget* m_secondaryContent = nullptr;
    QWidget* m_secondaryEdge;
    QWidget* m_drawerEdge;
    int m_secondaryKind = 0;
    QWidget* m_controlStrip;
    RegionFocusRing* m_ring;
    QHash<ShellRegion, QWidget*> m_regionNodes;
    ShortcutBindings m_bindings;
    bool m_focusedOnce = false;
    bool m_paintedOnce = false;
    int m_rebuilds = 0;
    PaneFit m_fit;
    bool m_drawerOpen = false;
};

} // namespace ostrel
