// SidebarModel: the sidebar's filters, stars, navigation items, cached list and change numbers.

#include "sidebar_model.h"

#include "member_names.h"

namespace ostrel {

namespace {

// Sets `value` to `on`; whether it changed.
bool assign(bool& value, bool on)
{
    // Setting the value it already has counts as no change, so the filter setters return false for
    // it.
    if (value == on)
        return false;
    value = on;
    return true;
}

} // namespace

QList<Conversation> SidebarModel::conversations(const QList<Conversation>& all, const Roster& users,
                                                const QString& me) const
{
    auto& cache = m_cache;
    const bool activeFilter = m_activeOnly && m_activeIds.has_value();
    // Everything but the conversations themselves as the last list was computed.
    const bool sameContext = cache.valid && cache.users.inOrder().isSharedWith(users.inOrder()) &&
                             cache.me == me && cache.sort == m_sort && cache.hideMuted == m_hideMuted &&
                             cache.unreadsOnly == m_unreadsOnly && cache.activeFilter == activeFilter &&
                             (!activeFilter || cache.activeIdsVersion == m_activeIdsVersion);
    // The shared copy still shares with the store's list only while nothing has changed it.
    if (sameContext && cache.conversations.isSharedWith(all))
        return cache.order.current();

    SidebarFilter filter;
    filter.sort = m_sort;
    filter.hideMuted = m_hideMuted;
    filter.unreadsOnly = m_unreadsOnly;
    filter.activeIds = activeFilter ? &*m_activeIds : nullptr;
    // With the same context only the conversations that changed are placed again.
    const QList<Conversation>& result = cache.order.order(
        all, filter, [&](const Conversation& c) { return conversationLabel(c, users, me); }, sameContext);
    cache.conversations = all;
    cache.users = users;
    cache.me = me;
    cache.sort = m_sort;
    cache.hideMuted = m_hideMuted;
    cache.unreadsOnly = m_unreadsOnly;
    cache.activeFilter = activeFilter;
    cache.activeIdsVersion = m_activeIdsVersion;
    cache.valid = true;
    return result;
}

bool SidebarModel::setSort(SidebarSort mode)
{
    if (mode == m_sort)
        return false;
    m_sort = mode;
    return true;
}

quint64 SidebarModel::changeSort(SidebarSort mode)
{
    // The number goes up even when the mode stays the same, so answers to earlier changes lose
    // their claim.
    m_sort = mode;
    return ++m_sortChanges;
}

bool SidebarModel::settleSort(quint64 change, SidebarSort sent, SidebarSort next)
{
    // A later change owns the mode now; this answer has nothing left to say.
    if (change != m_sortChanges || m_sort != sent)
        return false;
    // With changes 3 and 4 made, the answer to 3 stops above; the answer to 4 gets here, and still
    // returns false if `next` equals `sent`.
    return setSort(next);
}

bool SidebarModel::setActiveOnly(bool on)
{
    return assign(m_activeOnly, on);
}

bool SidebarModel::finishActiveIdsLoad(quint64 load, std::optional<QSet<QString>> ids)
{
    if (load != m_activeIdsLoads)
        return false;
    // If loads 1 and 2 have started, the outcome of 1 is dropped even when it comes last. A
    // failure of load 2 clears the earlier set.
    m_activeIds = std::move(ids);
    ++m_activeIdsVersion;
    return true;
}

bool SidebarModel::setHideMuted(bool on)
{
    return assign(m_hideMuted, on);
}

bool SidebarModel::setUnreadsOnly(bool on)
{
    return assign(m_unreadsOnly, on);
}

bool SidebarModel::setShowFullNames(bool on)
{
    return assign(m_showFullNames, on);
}

void SidebarModel::setStarred(const QStringList& ids)
{
    // Duplicate ids collapse here, and the change numbers stay as they are.
    m_starred = QSet<QString>(ids.cbegin(), ids.cend());
}

quint64 SidebarModel::toggleStar(const QString& id)
{
    if (!m_starred.remove(id))
        m_starred.insert(id);
    // A missing entry starts at 0, so the first toggle of an id gives 1.
    return ++m_starChanges[id];
}

bool SidebarModel::undoStar(const QString& id, quint64 change, bool wasStarred)
{
    // The second test covers a star that is already back at `wasStarred`, for instance after
    // setStarred(); there is nothing left to undo then.
    if (m_starChanges.value(id) != change || m_starred.contains(id) == wasStarred)
        return false;
    if (wasStarred)
        m_starred.insert(id);
    else
        m_starred.remove(id);
    return true;
}

bool SidebarModel::toggleNavItem(const QString& item)
{
    if (item == u"home")
        return false;
    if (!m_hiddenNavItems.remove(item))
        m_hiddenNavItems.insert(item);
    return true;
}

} // namespace ostrel
