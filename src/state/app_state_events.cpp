// AppState's live event path: each server event folded into the workspace data, then the reloads,
// read marks and look-ups the fold asks for, which correct the local estimates.

#include "app_state.h"
#include "state_logging.h"

#include "detached.h"
#include "event_fold.h"
#include "kavro_api.h"

#include <QPointer>

#include <algorithm>

namespace ostrel {

// The fold has already changed m_data when the loop starts, so every follow-up works on the state
// after the event. Requests go through the "soon" helpers or startDetached, because this handler
// cannot wait for an answer.
void AppState::_onEvent(const QJsonObject& event)
{
    const FoldOutcome outcome = foldEvent(m_data, event, myId(), _now());
    for (const FoldFollowUp& step : outcome.followUps) {
        switch (step.kind) {
        case FoldFollowUp::Kind::lookUpMember:
            refreshRosterIfUnknown(step.userId);
            break;
        case FoldFollowUp::Kind::reloadConversations:
            _reloadConversationsSoon();
            break;
        case FoldFollowUp::Kind::markRead:
            // A conversation the member marked unread stays unread while they are still in it.
            if (step.conversationId != m_heldUnreadId)
                _markReadSoon(step.conversationId, step.ts);
            break;
        case FoldFollowUp::Kind::conversationDeleted:
            startDetached(this, _afterConversationDeleted(step.conversationId));
            break;
        }
    }
    // The change is announced before messageArrived, so a slot on that signal runs after the views
    // have been told of the new data.
    if (!outcome.changes.isEmpty())
        _notify(outcome.changes);
    if (outcome.arrived)
        emit messageArrived(*outcome.arrived);
}

// Reloads first, so that the replacement selection is taken from the server's list and not from
// the local estimate.
QCoro::Task<> AppState::_afterConversationDeleted(QString id)
{
    QPointer<AppState> self(this);
    co_await refreshConversations();
    // The member may have picked another conversation during the reload; that choice stands.
    if (!self || m_data.selectedId != id)
        co_return;
    if (!m_data.conversations.isEmpty()) {
        co_await select(m_data.conversations.first().id());
        co_return;
    }
    // With no conversation left there is nothing to pass to select(), so the state tied to the old
    // selection is cleared by hand.
    m_data.selectedId.reset();
    m_lastReadAtSelect.clear();
    m_data.threadTs.reset();
    m_data.threadMessages.clear();
    m_openPlan.reset();
    _notify(ChangeSet(StoreChange::selection | StoreChange::secondaryView));
}

// One reload runs at a time. An unknown id that turns up meanwhile is dropped, not queued; if the
// running reload does not bring it, its next event asks again.
void AppState::refreshRosterIfUnknown(const QString& userId)
{
    if (userId.isEmpty() || User::isBot(userId) || m_data.users.contains(userId) || m_rosterRefreshing)
        return;
    m_rosterRefreshing = true;
    startDetached(this, _reloadRoster());
}

QCoro::Task<> AppState::_reloadRoster()
{
    QPointer<AppState> self(this);
    // Stays unset when the request fails, which keeps a failure apart from an empty roster that
    // loaded correctly.
    std::optional<QList<User>> roster;
    try {
        roster = co_await m_api->roster();
    } catch (...) {
        qCDebug(lcState) << Q_FUNC_INFO
                         << "failed; carrying on without it:" << failureCode(std::current_exception());
    }
    if (!self)
        co_return;
    // Cleared before the failure check, otherwise one failed request would block every later
    // look-up.
    m_rosterRefreshing = false;
    if (!roster)
        co_return;
    m_data.users = Roster(*roster);
    _notify(ChangeSet(StoreChange::members));
}

// Merges bursts: five calls during a running reload set the same flag and lead to one further
// pass, not five.
void AppState::_reloadConversationsSoon()
{
    if (m_conversationsReloading) {
        m_conversationsReloadAgain = true;
        return;
    }
    m_conversationsReloading = true;
    startDetached(this, _reloadConversationsLoop());
}

QCoro::Task<> AppState::_reloadConversationsLoop()
{
    QPointer<AppState> self(this);
    do {
        // Reset before the request, so a call made while it is on its way sets the flag again and
        // gets a pass of its own.
        m_conversationsReloadAgain = false;
        try {
            co_await refreshConversations();
        } catch (...) {
            qCDebug(lcState) << Q_FUNC_INFO
                             << "failed; carrying on without it:" << failureCode(std::current_exception());
            // The local estimate stays until the next reload.
        }
        if (!self)
            co_return;
    } while (m_conversationsReloadAgain);
    m_conversationsReloading = false;
}

// An entry in m_readMarksWaiting means a loop is running for that conversation; its value is the
// newest time still to send, empty for none. If "100.1" is being sent and "100.3" then "100.2"
// come in, the entry holds "100.3" and one more request follows.
void AppState::_markReadSoon(const QString& id, const QString& ts)
{
    const auto waiting = m_readMarksWaiting.find(id);
    if (waiting != m_readMarksWaiting.end()) {
        if (ts > *waiting)
            *waiting = ts;
        return;
    }
    m_readMarksWaiting.insert(id, QString());
    startDetached(this, _markReadLoop(id, ts));
}

QCoro::Task<> AppState::_markReadLoop(QString id, QString ts)
{
    QPointer<AppState> self(this);
    for (;;) {
        co_await _markRead(id, ts);
        if (!self)
            co_return;
        const QString next = m_readMarksWaiting.value(id);
        // An empty value sorts before any time, so the loop also ends here when nothing new was
        // queued. _markRead swallows request failures, so a failed mark still reaches this
        // removal.
        if (next <= ts) {
            m_readMarksWaiting.remove(id);
            co_return;
        }
        // The slot is emptied but its key stays, so calls during the next request queue up and do
        // not start a second loop.
        m_readMarksWaiting.insert(id, QString());
        ts = next;
    }
}

QStringList AppState::typingIn(const QString& conversationId) const
{
    QStringList names;
    const auto entries = m_data.typing.constFind(conversationId);
    if (entries == m_data.typing.constEnd())
        return names;
    const QDateTime now = _now();
    // Expired entries are skipped, not removed; one whose until equals now already counts as
    // expired.
    for (const auto& entry : *entries) {
        if (entry.until > now && !_isMe(entry.userId))
            names.append(displayName(entry.userId));
    }
    return names;
}

bool AppState::_isMe(const QString& userId) const
{
    // An empty id is never the member, even while myId() is empty too.
    return !userId.isEmpty() && userId == myId();
}

QDateTime AppState::_now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

} // namespace ostrel
