// AppState start-up (bootstrap), the conversation list, selection with the server's open plan, and
// the read state.

#include "app_state.h"
#include "state_logging.h"

#include "kavro_api.h"
#include "message_list.h"

#include <QPointer>

namespace ostrel {

namespace {

// A conversation read up to `ts`: nothing unread, no badge.
Conversation readUpTo(const Conversation& conversation, const QString& ts)
{
    return conversation.copyWith({.badgeCount = 0, .lastRead = ts, .unreadDisplay = 0});
}

} // namespace

QCoro::Task<> AppState::bootstrap()
{
    if (m_bootstrapStarted)
        co_return;
    m_bootstrapStarted = true;
    QPointer<AppState> self(this);
    try {
        // 1. The roster, keyed by user id.
        auto roster = co_await m_api->roster();
        if (!self)
            co_return;
        m_data.users = Roster(roster);

        // 2. Presence, merged into what is known.
        const auto presence = co_await m_api->presence();
        if (!self)
            co_return;
        m_data.presence.insert(presence);

        // 3. The conversations.
        co_await refreshConversations();
        if (!self)
            co_return;

        // 4. The side loads, in this order, each failing quietly.
        for (auto load : {&AppState::loadDisplayPrefs, &AppState::loadSidebarSort, &AppState::loadMyStatus,
                          &AppState::loadStarred, &AppState::loadFrequentEmoji, &AppState::loadSavedSearches,
                          &AppState::loadAnnouncement, &AppState::loadApps}) {
            co_await (this->*load)();
            if (!self)
                co_return;
        }

        // 5. The real-time socket.
        m_realtime.open();

        // 6. The periodic timer.
        m_typingTimer.start();

        // 7. The server's first conversation.
        if (!m_data.conversations.isEmpty()) {
            co_await select(m_data.conversations.first().id());
            if (!self)
                co_return;
        }
    } catch (...) {
        if (self)
            _shutDown();
        throw;
    }

    // 8.
    _notify(ChangeSet::everything());
}

QCoro::Task<> AppState::refreshConversations()
{
    const auto ticket = ++m_refreshStarted;
    QPointer<AppState> self(this);
    auto conversations = co_await m_api->conversations();
    // A reload started later may have been answered first; its newer list stays.
    if (!self || ticket <= m_refreshApplied)
        co_return;
    m_refreshApplied = ticket;
    m_data.conversations = std::move(conversations);
    _notify(ChangeSet(StoreChange::conversations));
}

QCoro::Task<> AppState::select(QString id)
{
    QPointer<AppState> self(this);

    // 1-3. Switch at once and show what is already loaded.
    m_data.selectedId = id;
    m_heldUnreadId.clear();
    m_data.threadTs.reset();
    m_data.threadMessages.clear();
    m_openPlan.reset();
    // A message asked for in another conversation is no longer where the member is.
    if (m_openAt && m_openAt->conversationId != id)
        m_openAt.reset();
    const auto conv = std::find_if(m_data.conversations.cbegin(), m_data.conversations.cend(),
                                   [&](const Conversation& c) { return c.id() == id; });
    m_lastReadAtSelect = conv == m_data.conversations.cend() ? QString() : conv->lastRead();
    m_historyLoads.insert(id, HistoryLoad::loading);
    _notify(ChangeSet(StoreChange::selection | StoreChange::messages | StoreChange::secondaryView |
                      StoreChange::sideData));

    // 4. The history. Besides it only the messages that arrived by event while it was on its way
    // stay (when newer than it): what was loaded before and the server no longer has goes.
    QSet<QString> before;
    for (const Message& m : m_data.messages.value(id))
        before.insert(m.ts());
    QList<Message> history;
    try {
        history = co_await m_api->history(id);
    } catch (...) {
        if (self) {
            m_historyLoads.insert(id, HistoryLoad::failed);
            _notify(ChangeSet::messagesOf(id));
        }
        throw;
    }
    if (!self)
        co_return;
    QList<Message> arrived;
    for (const Message& m : m_data.messages.value(id)) {
        if (!before.contains(m.ts()))
            arrived.append(m);
    }
    const auto loaded = mergeHistory(history, arrived);
    m_data.messages.insert(id, loaded);
    m_historyLoads.insert(id, HistoryLoad::loaded);
    _notify(ChangeSet::messagesOf(id));

    // 5. Files, when a loaded message carries any.
    const bool hasFiles = std::any_of(loaded.cbegin(), loaded.cend(), [](const Message& m) {
        return m.subtype() == QLatin1String("file_share");
    });
    if (hasFiles) {
        co_await _hydrateFiles(id);
        if (!self)
            co_return;
    }

    // 6-7. Huddle, canvas and bookmarks, each failing quietly.
    co_await _loadHuddle(id);
    if (!self)
        co_return;
    co_await _hydrateCanvas(id);
    if (!self)
        co_return;
    co_await loadBookmarks(id);
    if (!self)
        co_return;

    // 8. The authors' custom statuses.
    QStringList authors;
    for (const auto& message : loaded) {
        if (!message.user().isEmpty())
            authors.append(message.user());
    }
    co_await loadStatusesFor(authors);
    if (!self)
        co_return;

    // 9. The server's plan for where to start and where the divider goes.
    if (!history.isEmpty()) {
        co_await _applyOpen(id);
        if (!self)
            co_return;
    }

    // 10.
    _notify(ChangeSet(StoreChange::selection | StoreChange::messages | StoreChange::sideData));
}

QCoro::Task<> AppState::_applyOpen(QString id)
{
    QPointer<AppState> self(this);
    OpenPlan plan;
    try {
        plan = co_await m_api->openConversation(id);
    } catch (...) {
        qCDebug(lcState) << Q_FUNC_INFO
                         << "failed; carrying on without it:" << failureCode(std::current_exception());
        // The view keeps the local divider.
        co_return;
    }
    // The member has moved on: the plan belongs to a conversation no longer shown.
    if (!self || m_data.selectedId != id)
        co_return;
    m_openPlan = plan;
    if (plan.markedRead())
        _changeConv(id, [&](const Conversation& c) { return readUpTo(c, plan.lastRead()); });
    _notify(ChangeSet(StoreChange::selection | StoreChange::conversations));
}

QCoro::Task<> AppState::markCurrentRead()
{
    if (!m_data.selectedId)
        co_return;
    const auto loaded = m_data.messages.value(*m_data.selectedId);
    if (loaded.isEmpty())
        co_return;
    co_await _markRead(*m_data.selectedId, loaded.last().ts());
}

QCoro::Task<> AppState::_markRead(QString id, QString ts)
{
    QPointer<AppState> self(this);
    try {
        co_await m_api->markRead(id, ts);
    } catch (...) {
        qCDebug(lcState) << Q_FUNC_INFO
                         << "failed; carrying on without it:" << failureCode(std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    _patchConv(id, [&](const Conversation& c) { return readUpTo(c, ts); });
}

QCoro::Task<qint64> AppState::markAllRead()
{
    QPointer<AppState> self(this);
    const auto cleared = co_await m_api->markAllRead();
    // The marking has happened: a failed reload must not report it as failed. The list catches up
    // on the next reload.
    if (self) {
        try {
            co_await refreshConversations();
        } catch (...) {
            qCDebug(lcState) << Q_FUNC_INFO
                             << "failed; carrying on without it:" << failureCode(std::current_exception());
        }
    }
    co_return cleared;
}

} // namespace ostrel
