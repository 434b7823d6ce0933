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
    return m_sidebar.conversations(m_data.conversations, m_data.users, myId());
}

QCoro::Task<> AppState::setSidebarSort(SidebarSort mode)
{
    if (mode == m_sidebar.sort())
        co_return;
    const SidebarSort before = m_sidebar.sort();
    const auto change = m_sidebar.changeSort(mode);
    _notify(ChangeSet(StoreChange::prefs));

    QPointer<AppState> self(this);
    std::optional<QString> kept;
    try {
        kept = co_await m_api->saveSidebarSort(sidebarSortName(mode));
    } catch (...) {
        qCDebug(lcState) << Q_FUNC_INFO
                         << "failed; carrying on without it:" << failureCode(std::current_exception());
    }
    if (!self)
        co_return;
    // An answer naming no mode we know keeps the mode sent.
    const SidebarSort next = kept ? parseSidebarSort(*kept).value_or(mode) : before;
    if (m_sidebar.settleSort(change, mode, next))
        _notify(ChangeSet(StoreChange::prefs));
}

QCoro::Task<> AppState::setActiveOnly(bool on)
{
    if (!m_sidebar.setActiveOnly(on))
        co_return;
    _notify(ChangeSet(StoreChange::prefs));
    // Turned off, the loaded set is kept but not consulted; it is reloaded when turned on again.
    if (!on)
        co_return;

    const auto load = m_sidebar.startActiveIdsLoad();
    QPointer<AppState> self(this);
    std::optional<QSet<QString>> ids;
    try {
        ids = co_await m_api->activeConversationIds();
    } catch (...) {
        qCDebug(lcState) << Q_FUNC_INFO
                         << "failed; carrying on without it:" << failureCode(std::current_exception());
        // Not loaded: the filter lets everything through.
    }
    if (self && m_sidebar.finishActiveIdsLoad(load, std::move(ids)))
        _notify(ChangeSet(StoreChange::prefs));
}

void AppState::setHideMuted(bool on)
{
    if (m_sidebar.setHideMuted(on))
        _notify(ChangeSet(StoreChange::prefs));
}

void AppState::setUnreadsOnly(bool on)
{
    if (m_sidebar.setUnreadsOnly(on))
        _notify(ChangeSet(StoreChange::prefs));
}

void AppState::setShowFullNames(bool on)
{
    if (m_sidebar.setShowFullNames(on))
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
        const auto item = ostrel::navTabItem(m_sidebar.hiddenNavItems(), n);
        if (!item)
            return items;
        items.append(*item);
    }
}

std::optional<QString> AppState::navItemAt(int n) const
{
    return ostrel::navTabItem(m_sidebar.hiddenNavItems(), n);
}

void AppState::toggleNavItem(const QString& item)
{
    if (m_sidebar.toggleNavItem(item))
        _notify(ChangeSet(StoreChange::prefs));
}

// ---- Stars ----

QCoro::Task<> AppState::toggleStar(QString id)
{
    const bool wasStarred = m_sidebar.isStarred(id);
    const auto change = m_sidebar.toggleStar(id);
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
        qCDebug(lcState) << Q_FUNC_INFO
                         << "failed; carrying on without it:" << failureCode(std::current_exception());
        failed = true;
    }
    // Undo this toggle only while it is still the latest one and its outcome still stands.
    if (failed && self && m_sidebar.undoStar(id, change, wasStarred))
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
    return memberName(m_data.users, id, m_sidebar.showFullNames());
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
