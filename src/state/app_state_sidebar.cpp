// AppState's sidebar model: the filtered and sorted conversation list, the filters and sort mode,
// stepping between conversations, the navigation items, stars and the names shown everywhere.

#include "app_state.h"
#include "state_logging.h"

#include "kavro_api.h"
#include "member_names.h"
#include "nav_layout.h"
#include "sidebar_order.h"

#include <QPointer>

namespace ostrel {

namespace {

// The selected conversation's index in `conversations`, -1 when there is none.
qsizetype indexOf(const QList<Conversation>& conversations, const std::optional<QString>& id)
{
    if (!id)
        return -1;
    for (qsizetype i = 0; i < conversations.size(); ++i) {
        if (conversations.at(i).id() == *id)
            return i;
    }
    return -1;
}

} // namespace

// ---- The list ----

QList<Conversation> AppState::sidebarConversations() const
{
    auto& cache = m_sidebarCache;
    const bool activeFilter = m_activeOnly && m_activeIds.has_value();
    // The shared copies still share with the store's lists only while nothing has changed them.
    const bool fresh = cache.valid && cache.conversations.isSharedWith(m_data.conversations) &&
                       cache.users.inOrder().isSharedWith(m_data.users.inOrder()) && cache.me == myId() &&
                       cache.sort == m_sidebarSort && cache.hideMuted == m_hideMuted &&
                       cache.unreadsOnly == m_unreadsOnly && cache.activeFilter == activeFilter &&
                       (!activeFilter || cache.activeIdsVersion == m_activeIdsVersion);
    if (fresh)
        return cache.result;

    SidebarFilter filter;
    filter.sort = m_sidebarSort;
    filter.hideMuted = m_hideMuted;
    filter.unreadsOnly = m_unreadsOnly;
    filter.activeIds = activeFilter ? &*m_activeIds : nullptr;
    cache.result =
        sidebarOrder(m_data.conversations, filter, [this](const Conversation& c) { return sidebarLabel(c); });
    cache.conversations = m_data.conversations;
    cache.users = m_data.users;
    cache.me = myId();
    cache.sort = m_sidebarSort;
    cache.hideMuted = m_hideMuted;
    cache.unreadsOnly = m_unreadsOnly;
    cache.activeFilter = activeFilter;
    cache.activeIdsVersion = m_activeIdsVersion;
    cache.valid = true;
    return cache.result;
}

QCoro::Task<> AppState::setSidebarSort(QString mode)
{
    if (!isSidebarSortMode(mode) || mode == m_sidebarSort)
        co_return;
    const QString before = m_sidebarSort;
    const auto change = ++m_sortChanges;
    m_sidebarSort = mode;
    _notify(ChangeSet(StoreChange::prefs));

    QPointer<AppState> self(this);
    std::optional<QString> kept;
    try {
        kept = co_await m_api->saveSidebarSort(mode);
    } catch (...) {
        qCDebug(lcState) << Q_FUNC_INFO << "failed; carrying on without it";
    }
    // A later change owns the mode now; this answer has nothing left to say.
    if (!self || change != m_sortChanges || m_sidebarSort != mode)
        co_return;
    const QString next = !kept ? before : isSidebarSortMode(*kept) ? *kept : mode;
    if (next == m_sidebarSort)
        co_return;
    m_sidebarSort = next;
    _notify(ChangeSet(StoreChange::prefs));
}

QCoro::Task<> AppState::setActiveOnly(bool on)
{
    if (on == m_activeOnly)
        co_return;
    m_activeOnly = on;
    _notify(ChangeSet(StoreChange::prefs));
    // Turned off, the loaded set is kept but not consulted; it is reloaded when turned on again.
    if (!on)
        co_return;

    const auto load = ++m_activeIdsLoads;
    QPointer<AppState> self(this);
    std::optional<QSet<QString>> ids;
    try {
        ids = co_await m_api->activeConversationIds();
    } catch (...) {
        qCDebug(lcState) << Q_FUNC_INFO << "failed; carrying on without it";
        // Not loaded: the filter lets everything through.
    }
    if (!self || load != m_activeIdsLoads)
        co_return;
    m_activeIds = std::move(ids);
    ++m_activeIdsVersion;
    _notify(ChangeSet(StoreChange::prefs));
}

void AppState::setHideMuted(bool on)
{
    if (on == m_hideMuted)
        return;
    m_hideMuted = on;
    _notify(ChangeSet(StoreChange::prefs));
}

void AppState::setUnreadsOnly(bool on)
{
    if (on == m_unreadsOnly)
        return;
    m_unreadsOnly = on;
    _notify(ChangeSet(StoreChange::prefs));
}

void AppState::setShowFullNames(bool on)
{
    if (on == m_showFullNames)
        return;
    m_showFullNames = on;
    _notify(ChangeSet(StoreChange::prefs));
}

// ---- Stepping ----

QCoro::Task<> AppState::selectNextUnread()
{
    return _stepUnread(1);
}

QCoro::Task<> AppState::selectPrevUnread()
{
    return _stepUnread(-1);
}

QCoro::Task<> AppState::selectNextNavItem()
{
    return _stepConversation(1);
}

QCoro::Task<> AppState::selectPrevNavItem()
{
    return _stepConversation(-1);
}

QCoro::Task<> AppState::_stepUnread(int direction)
{
    const auto at =
        unreadStepIndex(m_data.conversations, indexOf(m_data.conversations, m_data.selectedId), direction);
    if (!at)
        co_return;
    co_await select(m_data.conversations.at(*at).id());
}

QCoro::Task<> AppState::_stepConversation(int direction)
{
    const auto at = conversationStepIndex(m_data.conversations.size(),
                                          indexOf(m_data.conversations, m_data.selectedId), direction);
    if (!at)
        co_return;
    co_await select(m_data.conversations.at(*at).id());
}

// ---- Navigation items ----

QStringList AppState::visibleNavItems() const
{
    QStringList items;
    for (int n = 1;; ++n) {
        const auto item = ostrel::navTabItem(m_hiddenNavItems, n);
        if (!item)
            return items;
        items.append(*item);
    }
}

std::optional<QString> AppState::navItemAt(int n) const
{
    return ostrel::navTabItem(m_hiddenNavItems, n);
}

void AppState::toggleNavItem(const QString& item)
{
    // "home" is always shown.
    if (item == u"home")
        return;
    if (!m_hiddenNavItems.remove(item))
        m_hiddenNavItems.insert(item);
    _notify(ChangeSet(StoreChange::prefs));
}

// ---- Stars ----

QCoro::Task<> AppState::toggleStar(QString id)
{
    const bool wasStarred = m_starred.contains(id);
    if (wasStarred)
        m_starred.remove(id);
    else
        m_starred.insert(id);
    const auto change = ++m_starChanges[id];
    _notify(ChangeSet(StoreChange::sideData));

    QPointer<AppState> self(this);
    bool failed = false;
    try {
        // One await per branch: g++ 12 mishandles a conditional of tasks inside co_await.
        if (wasStarred)
            co_await m_api->unstar(id);
        else
            co_await m_api->star(id);
    } catch (...) {
        qCDebug(lcState) << Q_FUNC_INFO << "failed; carrying on without it";
        failed = true;
    }
    // Undo this toggle only while it is still the latest one and its outcome still stands.
    if (!failed || !self || m_starChanges.value(id) != change || m_starred.contains(id) == wasStarred)
        co_return;
    if (wasStarred)
        m_starred.insert(id);
    else
        m_starred.remove(id);
    _notify(ChangeSet(StoreChange::sideData));
}

// ---- Names ----

std::optional<User> AppState::user(const QString& id) const
{
    const User* found = lookupMember(m_data.users, id);
    if (!found)
        return std::nullopt;
    return *found;
}

QString AppState::displayName(const QString& id) const
{
    return memberDisplayName(m_data.users, id);
}

QString AppState::nameFor(const QString& id) const
{
    return memberName(m_data.users, id, m_showFullNames);
}

QString AppState::sidebarLabel(const Conversation& conversation) const
{
    return conversationLabel(conversation, m_data.users, myId());
}

QList<User> AppState::peopleMatching(const QString& query) const
{
    return membersMatching(m_data.users, query);
}

} // namespace ostrel
