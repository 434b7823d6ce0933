/*
 * Arranges the bar, rail, sidebar, conversation and side panel, and swaps their contents as the
 * view, the search or the store changes. Navigation, search and store changes meet in rebuild,
 * which updates the strip, replaces the primary or secondary content if its kind changed, then
 * calls layoutPanes. That method places every pane by hand, including the drawer and side panel
 * when they lie over the conversation. Shortcuts come in through an application-wide filter and
 * keyPressEvent, sharing one binding table. Work on the store is started detached, so coroutines
 * that touch the screen afterwards must check that it still exists.
 */
#include "shell/workspace_screen.h"

#include "api_error.h"
#include "app_controllers.h"
#include "app_state.h"
#include "common/element_keys.h"
#include "common/modal_barrier.h"
#include "common/notices.h"
#include "common/ui_log.h"
#include "composer/composer.h"
#include "conversation/conversation_area.h"
#include "conversation/profile_panel.h"
#include "conversation/thread_panel.h"
#include "detached.h"
#include "dialogs/display_name_prompt.h"
#include "dialogs/preferences_dialog.h"
#include "dialogs/shortcuts_help_dialog.h"
#include "dialogs/status_dialog.h"
#include "display_name.h"
#include "kavro_api.h"
#include "navigation/activity_view.h"
#include "navigation/channel_browser.h"
#include "navigation/quick_switcher.h"
#include "navigation/search_panel.h"
#include "navigation/threads_view.h"
#include "shell/announcement_banner.h"
#include "shell/nav_tab_strip.h"
#include "shell/primary_view_size_scope.h"
#include "shell/region_focus_ring.h"
#include "shell/sidebar_resize_handle.h"
#include "shell/top_bar.h"
#include "shell/workspace_rail.h"
#include "sidebar/sidebar_list.h"
#include "sidebar/sidebar_rows.h"
#include "sidebar/sidebar_view.h"
#include "sidebar_order.h"
#include "sidebar_width_controller.h"
#include "store_changes.h"
#include "theme/fonts.h"
#include "theme/ostrel_theme.h"
#include "timeline/message_pane.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace ostrel {
namespace {

// The inverse of chooseNavItem: both use the same strings, so a new view has to be added to both.
// Any value without its own case highlights "home".
QString viewNavId(WorkspaceScreen::View view)
{
    switch (view) {
    case WorkspaceScreen::View::threads:
        return QStringLiteral("threads");
    case WorkspaceScreen::View::activity:
        return QStringLiteral("activity");
    case WorkspaceScreen::View::home:
        break;
    }
    return QStringLiteral("home");
}

// Removes a view whose own button may be running the change that replaced it: hidden and
// unnamed now, deleted once control is back in the event loop.
void retire(QWidget* view)
{
    // Null is accepted because a pane may have had no content yet.
    if (!view)
        return;
    view->hide();
    // The old view lives on until the event loop runs, so without this a lookup by object name
    // could find it in place of its successor.
    view->setObjectName(QString());
    view->deleteLater();
}

// Hands Escape pressed anywhere inside `area` and not used by what has focus there to `close`,
// which says whether it closed something (else the key goes on).
class EscapeCloser : public QObject
{
public:
    // The filter sits on the area itself. Qt offers a key to the focused widget first and then to
    // its parents, so the area sees Escape after its children have ignored it. The area owns this
    // object, which is why callers keep no pointer.
    EscapeCloser(QWidget* area, std::function<bool()> close)
        : QObject(area)
        , m_close(std::move(close))
    {
        area->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Escape with any modifier is left alone, so Shift+Escape does not close anything.
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape ||
            static_cast<QKeyEvent*>(event)->modifiers() != Qt::NoModifier)
            return false;
        return m_close();
    }

private:
    std::function<bool()> m_close;
};

// Runs `pressed` on a mouse press anywhere inside `area` (the press goes on to where it was aimed).
class PressWatcher : public QObject
{
public:
    PressWatcher(QWidget* area, std::function<void()> pressed)
        : QObject(area)
        , m_area(area)
        , m_pressed(std::move(pressed))
    {
        // Watches the whole application, since a press that a child accepts would never reach a
        // filter on the area.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An application filter also sees events for objects that are not widgets, such as
        // windows, so the type is checked before the cast.
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
            auto* target = static_cast<QWidget*>(watched);
            // A press that a child ignores is offered to its parents too, and each offer passes
            // here. The callback can therefore run several times for one press and has to tolerate
            // repeats.
            if (target == m_area || m_area->isAncestorOf(target))
                m_pressed();
        }
        return false;
    }

private:
    QWidget* m_area;
    std::function<void()> m_pressed;
};

// The soft shade a pane lying over the conversation casts on it, left of the pane.
class OverlayEdge : public QWidget
{
public:
    static constexpr int kWidth = 12;

    explicit OverlayEdge(QWidget* parent)
        : QWidget(parent)
    {
        // The strip lies over the conversation, so presses must pass through to what is beneath
        // it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient shade(QPointF(0, 0), QPointF(width(), 0));
        // Read at each paint because the property is set after construction; when unset it counts
        // as false. With it set, the shade runs from alpha 46 at x 0 to clear at x 12, for a pane
        // lying on the left; otherwise it runs the other way.
        const bool leftToRight = property("fromLeft").toBool();
        shade.setColorAt(leftToRight ? 1 : 0, fixedColor(kVeil, 0));
        shade.setColorAt(leftToRight ? 0 : 1, fixedColor(kVeil, 46));
        p.fillRect(rect(), shade);
    }
};

// A plain holder that keeps its one child filling it.
class Holder : public QWidget
{
public:
    Holder(const QString& key, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(key);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // The layout does not remove earlier content. The caller retires that first; being hidden, it
    // takes no room while it waits for deletion.
    void setContent(QWidget* content) { layout()->addWidget(content); }
};

} // namespace

// The panes get no common layout, since some overlap; layoutPanes sets their geometry. A null
// state is allowed: the store connection is skipped and later methods test for it.
WorkspaceScreen::WorkspaceScreen(AppState* state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_banner(new AnnouncementBanner(state, this))
    , m_topBar(new TopBar(this))
    , m_rail(new WorkspaceRail(this))
    , m_sidebar(new SidebarView(state, this))
    , m_handle(new SidebarResizeHandle(this))
    , m_primary(new PrimaryViewSizeScope(this))
    , m_secondary(new Holder(keys::secondaryView, this))
    , m_controlStrip(new QWidget(this))
    , m_ring(new RegionFocusRing(this))
{
    setObjectName(keys::workspaceScreen);
    // The screen holds focus when nothing in it does, so its keys work; Tab never stops on it,
    // since nothing would show where focus went.
    setFocusPolicy(Qt::ClickFocus);
    m_primary->setObjectName(keys::primaryView);
    auto* primaryLayout = new QVBoxLayout(m_primary);
    primaryLayout->setContentsMargins(0, 0, 0, 0);
    m_secondary->setFixedWidth(kSecondaryViewWidth);
    m_controlStrip->hide();
    m_secondaryEdge = new OverlayEdge(this);
    m_drawerEdge = new OverlayEdge(this);
    m_drawerEdge->setProperty("fromLeft", true);
    // Escape closes one overlay at a time; closeOverlay returns false when there is none, and the
    // key then goes on to keyPressEvent.
    new EscapeCloser(this, [this] { return closeOverlay(); });
    // A click on the conversation beside the open drawer puts the drawer away.
    new PressWatcher(m_primary, [this] { setDrawerOpen(false); });

    // The widget for each region that F6 can visit. _currentRegion searches it and _rotateRegion
    // focuses the entry it picks, so each region that can be present needs one.
    m_regionNodes = {
        {ShellRegion::historyAndSearchToolbar, m_topBar},
        {ShellRegion::tablist, m_rail->strip()},
        {ShellRegion::workspacesTablist, m_rail->workspaceTab()},
        {ShellRegion::navigationArea, m_sidebar},
        {ShellRegion::primaryView, m_primary},
        {ShellRegion::secondaryView, m_secondary},
        {ShellRegion::controlStrip, m_controlStrip},
    };
    // F6 focuses the region itself; a screen reader names the region it lands on.
    const QList<std::pair<ShellRegion, QString>> regionNames{
        {ShellRegion::historyAndSearchToolbar, QStringLiteral("History and search toolbar")},
        {ShellRegion::tablist, QStringLiteral("Navigation tabs")},
        {ShellRegion::navigationArea, QStringLiteral("Sidebar")},
        {ShellRegion::primaryView, QStringLiteral("Main view")},
        {ShellRegion::secondaryView, QStringLiteral("Side panel")},
    };
    for (const auto& [region, name] : regionNames) {
        // A name the widget gave itself is kept; these are fallbacks.
        if (m_regionNodes.value(region)->accessibleName().isEmpty())
            m_regionNodes.value(region)->setAccessibleName(name);
    }

    connect(m_topBar, &TopBar::searchSubmitted, this, &WorkspaceScreen::submitSearch);
    connect(m_topBar, &TopBar::helpRequested, this, &WorkspaceScreen::showShortcutsHelp);
    connect(m_topBar, &TopBar::preferencesRequested, this, &WorkspaceScreen::showPreferences);
    connect(m_rail->strip(), &NavTabStrip::itemSelected, this, &WorkspaceScreen::chooseNavItem);
    connect(m_rail, &WorkspaceRail::signOutRequested, this, &WorkspaceScreen::signOutRequested);
    connect(m_rail, &WorkspaceRail::drawerToggled, this, [this] { setDrawerOpen(!m_drawerOpen); });
    connect(m_sidebar, &SidebarView::addChannelsRequested, this, [this] {
        // Just under the "Channels" title's "+" button, left edges together.
        SidebarList* list = m_sidebar->list();
        // The rectangle is in viewport coordinates and is null when the button is not drawn; the
        // menu then opens at the list's top left corner.
        const QRect plus = list->elementRect(keys::newChannelButton);
        const QPoint at = plus.isNull() ? list->mapToGlobal(QPoint(0, 0))
                                        : list->viewport()->mapToGlobal(plus.bottomLeft() + QPoint(0, 2));
        showAddChannelsMenu(this, m_state, at);
        emit addChannelsRequested();
    });
    connect(m_sidebar, &SidebarView::newMessageRequested, this, &WorkspaceScreen::_quickSwitch);
    connect(m_sidebar, &SidebarView::statusRequested, this, [this] { showStatusSheet(m_state, this); });
    // The handle moves nothing itself. It passes each step to the shared width controller, whose
    // changed signal runs layoutPanes, so a width change from another source lays the panes out in
    // the same way.
    connect(m_handle, &SidebarResizeHandle::nudge, this,
            [](double delta) { appSidebarWidth().nudge(delta); });
    connect(m_handle, &SidebarResizeHandle::commit, this, [] { appSidebarWidth().commit(); });
    connect(&appSidebarWidth(), &SidebarWidthController::changed, this, &WorkspaceScreen::layoutPanes);
    if (state)
        connect(state, &AppState::changed, this, &WorkspaceScreen::storeChanged);

    using A = ShortcutAction;
    // One entry for each shortcut action. They call the same methods as the buttons and the strip
    // where one exists, so both routes behave alike.
    const QHash<ShortcutAction, std::function<void()>> callbacks{
        {A::quickSwitch, [this] { _quickSwitch(); }},
        {A::threads, [this] { _go(View::threads); }},
        {A::activity, [this] { _go(View::activity); }},
        {A::nextChannel, [this] { _stepConversation(1); }},
        {A::prevChannel, [this] { _stepConversation(-1); }},
        {A::nextUnread, [this] { _stepUnread(1); }},
        {A::prevUnread, [this] { _stepUnread(-1); }},
        {A::search, [this] { focusSearch(); }},
        {A::markRead, [this] { _markCurrentRead(); }},
        {A::markAllRead, [this] { startDetached(_markAllRead()); }},
        {A::showShortcuts, [this] { showShortcutsHelp(); }},
        {A::preferences, [this] { showPreferences(); }},
        {A::quit, [this] { emit quitRequested(); }},
        {A::nextRegion, [this] { _rotateRegion(false); }},
        {A::prevRegion, [this] { _rotateRegion(true); }},
        {A::toggleSecondaryView,
         [this] {
             if (m_state)
                 m_state->toggleSecondaryView();
         }},
    };
    m_bindings = buildShortcutBindings(callbacks, [this](int n) { _switchToTab(n); });
    // Chords reach the screen before the focused control can take them (see eventFilter).
    qApp->installEventFilter(this);
    // Comes last because it uses the strip, the edges and the ring made above, and creates the
    // first primary content.
    rebuild();
}

AppState* WorkspaceScreen::state() const
{
    return m_state;
}

// The store may still hold an open thread or profile while another view or the search is up. The
// pane is hidden then and comes back on return to the conversation, without the store being
// changed.
bool WorkspaceScreen::isSecondaryShown() const
{
    return m_view == View::home && !m_searchOpen && m_state &&
           m_state->secondaryView() != SecondaryView::none;
}

PrimaryViewSize WorkspaceScreen::primaryViewSize() const
{
    return m_primary->size();
}

// Two separate reactions: a new selection closes the drawer, and changes to preferences, side data
// or the side panel rebuild. A change outside those groups, such as a selection alone, rebuilds
// nothing.
void WorkspaceScreen::storeChanged(const ChangeSet& what)
{
    // A conversation chosen in the drawer takes the member to it: the drawer has done its job.
    if (what.has(StoreChange::selection) && m_drawerOpen)
        setDrawerOpen(false);
    // The panes follow the nav items and their labels (prefs), the announcement banner (side data)
    // and the secondary pane; the views inside them follow the store on their own.
    if (!what.hasAny(StoreChange::prefs | StoreChange::sideData | StoreChange::secondaryView))
        return;
    rebuild();
}

// Can run as often as needed: both sync steps keep the existing content while its kind is
// unchanged. They run before layoutPanes, so that new content is in its pane when the sizes are
// set.
void WorkspaceScreen::rebuild()
{
    ++m_rebuilds;
    NavTabStrip* strip = m_rail->strip();
    if (m_state) {
        strip->setHidden(m_state->hiddenNavItems());
        strip->setShowLabels(m_state->prefs().navLabels());
    }
    strip->setHighlighted(viewNavId(m_view));
    syncPrimary();
    syncSecondary();
    layoutPanes();
}

void WorkspaceScreen::syncPrimary()
{
    // The search panel covers whichever view it was opened from; closing it shows that view again.
    QString kind = m_searchOpen               ? QStringLiteral("search")
                   : m_view == View::threads  ? QStringLiteral("threads")
                   : m_view == View::activity ? QStringLiteral("activity")
                                              : QStringLiteral("conversation");
    // Submitting another query, or going to the view already shown, keeps the widget and whatever
    // state it holds.
    if (kind == m_primaryKind)
        return;
    m_primaryKind = kind;
    // Has to be read before retire, because hiding the old view moves focus out of it.
    const bool hadFocus = m_primaryContent && m_primaryContent->isAncestorOf(QApplication::focusWidget());
    retire(m_primaryContent);
    if (m_searchOpen) {
        auto* panel = new SearchPanel(m_state, m_primary);
        connect(panel, &SearchPanel::closeRequested, this, &WorkspaceScreen::closeSearch);
        connect(panel, &SearchPanel::searchRequested, this, &WorkspaceScreen::submitSearch);
        m_primaryContent = panel;
    } else if (m_view == View::threads) {
        m_primaryContent = new ThreadsView(
            m_state, [this] { _go(View::home); }, m_primary);
    } else if (m_view == View::activity) {
        m_primaryContent = new ActivityView(
            m_state, [this] { _go(View::home); }, m_primary);
    } else {
        m_primaryContent = new ConversationArea(m_state, m_primary);
    }
    m_primary->layout()->addWidget(m_primaryContent);
    m_primaryContent->show();
    // Focus moves only if the old content had it. A search submitted from the top bar therefore
    // leaves the cursor in the search field.
    if (hadFocus)
        m_primary->setFocus();
}

void WorkspaceScreen::syncSecondary()
{
    // Zero stands for no pane, so the panel kinds must have other values. The store pointer is
    // dereferenced only when isSecondaryShown has already found it set.
    const int kind = isSecondaryShown() ? static_cast<int>(m_state->secondaryView()) : 0;
    // Read before setVisible, since hiding the pane takes focus away from it.
    const bool hadFocus = m_secondary->isAncestorOf(QApplication::focusWidget());
    m_secondary->setVisible(kind != 0);
    // The keyboard leaves a closing pane for the conversation's composer, never for nowhere.
    if (kind == 0 && hadFocus && !focusComposer())
        setFocus();
    // Moving from one thread to another keeps the same panel, which follows the store itself.
    if (kind == m_secondaryKind)
        return;
    m_secondaryKind = kind;
    retire(m_secondaryContent);
    // The retired widget is deleted later, so its pointer must not be kept; with kind 0 nothing
    // replaces it.
    m_secondaryContent = nullptr;
    if (kind == static_cast<int>(SecondaryView::thread))
        m_secondaryContent = new ThreadPanel(m_state, m_secondary);
    else if (kind == static_cast<int>(SecondaryView::profile))
        m_secondaryContent = new ProfilePanel(m_state, m_secondary);
    if (m_secondaryContent)
        static_cast<Holder*>(m_secondary)->setContent(m_secondaryContent);
}

void WorkspaceScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPanes();
}

// The way to open or close the drawer on request, used by the rail button, Escape, a press on the
// conversation and a new selection.
void WorkspaceScreen::setDrawerOpen(bool open)
{
    // A request to open counts only on the home view while the sidebar is folded away; otherwise
    // it turns into a request to close.
    open = open && m_fit.sidebarInDrawer && m_view == View::home;
    // Presses on the conversation ask for a close each time, so the usual case ends here without a
    // new layout.
    if (open == m_drawerOpen)
        return;
    // Taken before layoutPanes, which hides the sidebar when the drawer closes and would lose the
    // answer.
    const bool hadFocus = m_sidebar->isAncestorOf(QApplication::focusWidget());
    m_drawerOpen = open;
    // The layout also makes the sidebar visible, so it comes before the sidebar is given focus.
    layoutPanes();
    if (open)
        m_sidebar->setFocus(Qt::OtherFocusReason);
    else if (hadFocus)
        m_primary->setFocus(Qt::OtherFocusReason);
}

bool WorkspaceScreen::closeOverlay()
{
    // The drawer lies on top, so it goes first. With a side panel also over the conversation, one
    // Escape closes the drawer and the next closes the panel.
    if (m_drawerOpen) {
        setDrawerOpen(false);
        return true;
    }
    // A side panel standing beside the conversation is not an overlay, so Escape leaves it open.
    if (!isSecondaryOverlaying() || !m_state)
        return false;
    const bool hadFocus = m_secondary->isAncestorOf(QApplication::focusWidget());
    if (m_state->secondaryView() == SecondaryView::profile)
        m_state->closeProfile();
    else
        m_state->closeThread();
    if (hadFocus)
        m_primary->setFocus(Qt::OtherFocusReason);
    return true;
}

// Places everything from the current size, view and store. Sizes come first, then geometry, then
// stacking: each raise puts a widget above the earlier ones, so the order of the calls decides
// what covers what.
void WorkspaceScreen::layoutPanes()
{
    SidebarWidthController& widths = appSidebarWidth();
    // The controller is told the room beside the rail before its width is read below. A 1200-pixel
    // screen with a 68-pixel rail gives 1132.
    widths.setViewport(static_cast<double>(width() - kRailWidth));
    const bool home = m_view == View::home;
    const int sidebar = home ? static_cast<int>(std::lround(widths.width())) : 0;
    const bool secondary = isSecondaryShown();
    m_fit = fitPanes(home, secondary, sidebar + kSidebarResizeHandleWidth, width());
    // Clears the flag when the window grows or the view changes, so the drawer does not reopen by
    // itself once the window is narrow again. It is set directly because setDrawerOpen would call
    // back into this method.
    if (!m_fit.sidebarInDrawer || !home)
        m_drawerOpen = false;
    const bool beside = home && !m_fit.sidebarInDrawer;
    const bool banner = m_state && m_state->announcement().has_value();
    const int bannerHeight = banner ? AnnouncementBanner::kHeight : 0;
    // Without a banner the body starts at 44, the bar's height; a banner pushes the bar, the rail
    // and the panes down by its own height.
    const int top = bannerHeight + TopBar::kHeight;
    // A window shorter than the banner and bar gives 0 and not a negative height.
    const int bodyHeight = std::max(0, height() - top);

    m_banner->setVisible(banner);
    if (banner)
        m_banner->setGeometry(0, 0, width(), bannerHeight);
    m_topBar->setGeometry(0, bannerHeight, width(), TopBar::kHeight);
    m_rail->setGeometry(0, top, kRailWidth, bodyHeight);
    m_rail->setDrawerButton(home && m_fit.sidebarInDrawer, m_drawerOpen);
    m_sidebar->setVisible(beside || m_drawerOpen);
    m_handle->setVisible(beside);
    // Runs from left to right over the panes that take up room. With a 68-pixel rail and a
    // 260-pixel sidebar, the handle sits at 328 and the conversation follows it. With the sidebar
    // in the drawer, or away from home, the conversation starts at 68.
    int x = kRailWidth;
    if (beside) {
        m_sidebar->setGeometry(x, top, sidebar, bodyHeight);
        x += sidebar;
        m_handle->setGeometry(x, top, kSidebarResizeHandleWidth, bodyHeight);
        x += kSidebarResizeHandleWidth;
    }
    const int primaryWidth = static_cast<int>(std::lround(m_fit.primaryWidth));
    m_primary->setGeometry(x, top, primaryWidth, bodyHeight);
    if (secondary) {
        // Beside the conversation, or over its right edge when splitting would crush it.
        const int secondaryWidth = static_cast<int>(std::lround(m_fit.secondaryWidth));
        // The constructor fixed this pane's width, and setGeometry cannot go beyond a fixed width,
        // so the limit is changed first.
        m_secondary->setFixedWidth(secondaryWidth);
        m_secondary->setGeometry(width() - secondaryWidth, top, secondaryWidth, bodyHeight);
        m_secondary->raise();
    }
    m_secondaryEdge->setVisible(secondary && m_fit.secondaryOverlays);
    if (m_secondaryEdge->isVisible()) {
        m_secondaryEdge->setGeometry(m_secondary->x() - OverlayEdge::kWidth, top, OverlayEdge::kWidth,
                                     bodyHeight);
        m_secondaryEdge->raise();
    }
    if (m_drawerOpen) {
        // The drawer lies over the conversation from the rail's edge, above any secondary pane.
        m_sidebar->setGeometry(kRailWidth, top, std::min(sidebar, width() - kRailWidth), bodyHeight);
        // Raised after the side panel, which puts the drawer above it where both overlap.
        m_sidebar->raise();
    }
    m_drawerEdge->setVisible(m_drawerOpen);
    if (m_drawerOpen) {
        // QRect::right is the last column inside the rectangle. A drawer at 68 with width 260 ends
        // at 327, and the shade starts at 328.
        m_drawerEdge->setGeometry(m_sidebar->geometry().right() + 1, top, OverlayEdge::kWidth, bodyHeight);
        m_drawerEdge->raise();
    }
    m_primary->setSize(primaryViewSizeOf(m_fit.primaryWidth));
    // The ring takes its place after all panes have moved and is raised last, so none of them
    // hides it.
    m_ring->follow();
    m_ring->raise();
}

void WorkspaceScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Focus is placed on the first show only; showing the screen again later leaves it where it
    // was.
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        if (!focusComposer())
            setFocus();
    }
}

// Returns false when another view fills the primary pane or the composer is hidden, so that the
// caller can choose another place for focus.
bool WorkspaceScreen::focusComposer()
{
    auto* area = qobject_cast<ConversationArea*>(m_primaryContent);
    Composer* composer = area ? area->messagePane()->composer() : nullptr;
    if (!composer || composer->isHidden())
        return false;
    composer->focusField();
    return true;
}

void WorkspaceScreen::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (m_paintedOnce)
        return;
    m_paintedOnce = true;
    // Once the first frame is up, a member whose name the server made up is asked for a better one.
    QTimer::singleShot(0, this, [this] {
        // Checked when the timer fires, not when it is set. As the timer is tied to this screen,
        // it does not fire after the screen is destroyed.
        if (m_state && m_state->api() && m_state->api()->displayNameAuto())
            _askDisplayName();
    });
}

void WorkspaceScreen::_askDisplayName()
{
    if (!m_state || !m_state->api())
        return;
    auto* prompt = new DisplayNamePrompt(m_state->api()->displayName(), this);
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    // The finished signal comes for accepting and dismissing alike, so displayNameToSave decides
    // from the value whether there is a name to save.
    connect(prompt, &QDialog::finished, this, [this, prompt] {
        // Skipped, closed or not a usable name: nothing happens, without a message.
        if (const std::optional<QString> name = displayNameToSave(prompt->value()))
            startDetached(this, saveDisplayName(*name));
    });
    dimBehind(prompt);
    // Returns at once, so the answer arrives through the connection made above.
    prompt->open();
}

// The name is taken by value because the coroutine goes on after the caller's string is gone.
QCoro::Task<> WorkspaceScreen::saveDisplayName(QString name)
{
    // The screen or the store can be destroyed while the request is pending. Guarded pointers turn
    // null then, where a plain this would dangle.
    QPointer<WorkspaceScreen> self(this);
    QPointer<AppState> state = m_state;
    if (!state)
        co_return;
    std::exception_ptr failure;
    try {
        co_await state->setMyDisplayName(name);
    } catch (...) {
        qCDebug(lcUi, "saving the display name failed");
        failure = std::current_exception();
    }
    // Success is silent, and a failure is shown only if the screen still exists and is visible.
    if (!failure || !self || !self->isVisible())
        co_return;
    QString detail;
    // Only a refusal from the server adds a detail: code "taken" with status 409 gives " (taken,
    // http 409)". Other failures leave it empty.
    if (const std::optional<ApiError> refusal = apiErrorOf(failure))
        detail = QStringLiteral(" (%1, http %2)").arg(refusal->code()).arg(refusal->statusCode());
    showNotice(displayNameSaveFailedText(detail));
}

bool WorkspaceScreen::routesKeysOf(const QWidget* target) const
{
    // Only keys inside the screen's own window: a dialog or menu over it keeps the chords it does
    // not use, so nothing changes behind it.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    return target == this || isAncestorOf(target);
}

// This sees every event in the application, so the cheap type tests come first. Returning true
// consumes the key before the focused control gets it; false lets it go on unchanged.
bool WorkspaceScreen::eventFilter(QObject* watched, QEvent* event)
{
    // The screen's chords (Control, Alt or Meta held) work wherever focus is in the screen: a list
    // that scrolls on any arrow or a text field with its own Control+K would otherwise eat them.
    // Keys without those modifiers (Escape, F6) reach the screen only when the focused control
    // leaves them alone.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    constexpr Qt::KeyboardModifiers chordModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // Control+K in a text field goes on to the bindings, while a plain arrow or a Shift+letter
    // stays with the control. Shift alone does not make a chord.
    if (!(key->modifiers() & chordModifiers) || !routesKeysOf(static_cast<QWidget*>(watched)))
        return false;
    return m_bindings.dispatch(key->key(), key->modifiers());
}

// Receives the keys that the focused control left unused and tries the same bindings; a key
// without one goes to the base class.
void WorkspaceScreen::keyPressEvent(QKeyEvent* event)
{
    if (m_bindings.dispatch(event->key(), event->modifiers()))
        return event->accept();
    QWidget::keyPressEvent(event);
}

// An id with no view of its own leads to the home view.
void WorkspaceScreen::chooseNavItem(const QString& id)
{
    if (id == u"threads")
        _go(View::threads);
    else if (id == u"activity")
        _go(View::activity);
    else
        _go(View::home);
}

void WorkspaceScreen::_go(View view)
{
    m_view = view;
    // An open search would otherwise go on covering the chosen view, because syncPrimary looks at
    // this flag before the view.
    m_searchOpen = false;
    // The threads are loaded on each visit, including a repeated one. The view appears without
    // waiting for them.
    if (view == View::threads && m_state)
        startDetached(this, m_state->loadThreads());
    rebuild();
}

void WorkspaceScreen::_switchToTab(int n)
{
    if (!m_state)
        return;
    if (const auto item = m_state->navItemAt(n))
        chooseNavItem(*item);
}

// Lines of other kinds are skipped, so positions in the result count conversations and not sidebar
// rows.
QList<Conversation> WorkspaceScreen::drawnConversations() const
{
    QList<Conversation> drawn;
    for (const SidebarLine& line : m_sidebar->list()->lines()) {
        if (line.kind == SidebarLine::Kind::conversation)
            drawn.append(line.conversation);
    }
    return drawn;
}

// The steps walk the rows as the sidebar draws them (sections, sort, filters and collapsed
// sections applied), not the server's list.
void WorkspaceScreen::_stepUnread(int direction)
{
    _go(View::home);
    if (!m_state)
        return;
    const QList<Conversation> drawn = drawnConversations();
    // The index refers to this same list, so one copy is used for finding the selection, stepping
    // and looking up the id. Without a target nothing is selected, but the home view has been
    // opened all the same.
    if (const auto at = unreadStepIndex(drawn, selectedIndexIn(drawn), direction))
        startDetached(this, m_state->select(drawn.at(*at).id()));
}

void WorkspaceScreen::_stepConversation(int direction)
{
    _go(View::home);
    if (!m_state)
        return;
    const QList<Conversation> drawn = drawnConversations();
    if (const auto at = conversationStepIndex(drawn.size(), selectedIndexIn(drawn), direction))
        startDetached(this, m_state->select(drawn.at(*at).id()));
}

// With drawn ids a, b, c and c selected the result is 2. It is -1 when nothing is selected or the
// selected conversation is not drawn, for example in a collapsed section.
qsizetype WorkspaceScreen::selectedIndexIn(const QList<Conversation>& drawn) const
{
    const QString selected = m_state ? m_state->selectedId().value_or(QString()) : QString();
    const auto it = std::find_if(drawn.begin(), drawn.end(), [&](const Conversation& c) {
        return !selected.isEmpty() && c.id() == selected;
    });
    return it == drawn.end() ? -1 : qsizetype(it - drawn.begin());
}

void WorkspaceScreen::_markCurrentRead()
{
    if (m_state)
        startDetached(this, m_state->markCurrentRead());
}

QCoro::Task<> WorkspaceScreen::_markAllRead()
{
    QPointer<WorkspaceScreen> self(this);
    QPointer<AppState> state = m_state;
    if (!state)
        co_return;
    // Stays empty if the call throws, which keeps a failure apart from a successful count of 0;
    // that count reads "Marked 0 conversations as read".
    std::optional<qint64> marked;
    try {
        marked = co_await state->markAllRead();
    } catch (...) {
        // The notice below tells the member; the failure's detail goes to the debug log only.
        qCDebug(lcUi, "marking everything as read failed");
    }
    // The screen may have gone during the wait, and showNotice needs it.
    if (!self)
        co_return;
    if (!marked)
        showNotice(QStringLiteral("Could not mark everything as read"));
    else if (*marked == 1)
        showNotice(QStringLiteral("Marked 1 conversation as read"));
    else
        showNotice(QStringLiteral("Marked %1 conversations as read").arg(*marked));
}

void WorkspaceScreen::_quickSwitch()
{
    showQuickSwitcher(this, m_state);
    emit quickSwitchRequested();
}

void WorkspaceScreen::focusSearch()
{
    m_topBar->searchField()->setFocus(Qt::ShortcutFocusReason);
}

void WorkspaceScreen::showShortcutsHelp()
{
    // The qualifier is required: inside the class the plain name finds this member, which hides
    // the free function and takes no arguments.
    ostrel::showShortcutsHelp(this);
    emit shortcutsHelpRequested();
}

void WorkspaceScreen::showPreferences()
{
    ostrel::showPreferences(this, m_state);
    emit preferencesRequested();
}

void WorkspaceScreen::submitSearch(const QString& text)
{
    // The top bar sends the text as typed, so it is trimmed here. A blank query leaves the current
    // view as it is.
    const QString query = text.trimmed();
    if (query.isEmpty())
        return;
    m_searchOpen = true;
    m_searchQuery = query;
    // The panel is created in here if search was closed, so the query can be run only afterwards.
    // With search already open, the same panel runs the new query.
    rebuild();
    if (auto* panel = qobject_cast<SearchPanel*>(m_primaryContent))
        panel->runSearch(query);
}

void WorkspaceScreen::closeSearch()
{
    // Without an open search, the text in the field is left alone.
    if (!m_searchOpen)
        return;
    m_searchOpen = false;
    m_topBar->searchField()->clear();
    // The view was not changed by searching, so this brings back the one the search covered.
    rebuild();
}

// Decides where F6 may stop now, using the fit from the last layoutPanes.
QSet<ShellRegion> WorkspaceScreen::_presentRegions() const
{
    // A sidebar folded into its closed drawer is not on screen to visit.
    const bool sidebarShown = m_view == View::home && (!m_fit.sidebarInDrawer || m_drawerOpen);
    return presentShellRegions(sidebarShown, isSecondaryShown());
}

std::optional<ShellRegion> WorkspaceScreen::_currentRegion() const
{
    const QWidget* focus = QApplication::focusWidget();
    // No focus, or focus outside every region such as on the screen itself, gives no current
    // region, and rotateRegion has to choose a start.
    if (!focus)
        return std::nullopt;
    for (ShellRegion region :
         orderedRegions(QSet<ShellRegion>(m_regionNodes.keyBegin(), m_regionNodes.keyEnd()))) {
        const QWidget* node = m_regionNodes.value(region);
        // Focus on the region's own widget counts as well as focus inside it, since F6 lands on
        // the region itself.
        if (node == focus || node->isAncestorOf(focus))
            return region;
    }
    return std::nullopt;
}

void WorkspaceScreen::_rotateRegion(bool backwards)
{
    const auto next = rotateRegion(backwards, _currentRegion(), _presentRegions());
    if (!next)
        return;
    QWidget* node = m_regionNodes.value(*next);
    node->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    // Focus on a whole region may show no mark of its own, so the ring points it out.
    m_ring->showAround(node);
}

void WorkspaceScreen::showNotice(const QString& text)
{
    Notices::show(this, text);
}

QString WorkspaceScreen::noticeText() const
{
    return Notices::shownIn(this);
}

QWidget* WorkspaceScreen::ringedRegion() const
{
    return m_ring->region();
}

} // namespace ostrel
