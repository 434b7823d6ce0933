// AppState's side of the real-time socket: the catch-up reload after every reopening.

#include "app_state.h"
#include "state_logging.h"

#include "kavro_api.h"

#include <QPointer>

#include <algorithm>

namespace ostrel {

bool AppState::isSocketOpen() const
{
    return m_realtime.isOpen();
}

// Three reloads run in turn, each with its own catch, so a failed roster still lets presence and
// conversations load. This object may be destroyed during any co_await, so self is tested before
// members are touched again.
QCoro::Task<> AppState::resync()
{
    QPointer<AppState> self(this);

    try {
        auto roster = co_await m_api->roster();
        if (!self)
            co_return;
        m_data.users = Roster(roster);
    } catch (...) {
        qCDebug(lcState) << Q_FUNC_INFO
                         << "failed; carrying on without it:" << failureCode(std::current_exception());
    }
    // Repeated after the catch because a failure, too, can arrive after the object is gone.
    if (!self)
        co_return;

    try {
        const auto presence = co_await m_api->presence();
        if (!self)
            co_return;
        m_data.presence.insert(presence);
    } catch (...) {
        qCDebug(lcState) << Q_FUNC_INFO
                         << "failed; carrying on without it:" << failureCode(std::current_exception());
    }
    if (!self)
        co_return;

    try {
        co_await refreshConversations();
    } catch (...) {
        qCDebug(lcState) << Q_FUNC_INFO
                         << "failed; carrying on without it:" << failureCode(std::current_exception());
    }
    if (!self)
        co_return;

    // Selecting again reloads the history missed while disconnected and closes an open thread.
    if (m_data.selectedId) {
        // Depends on refreshConversations() having run first, since it searches the list just
        // reloaded.
        const bool stillListed =
            std::any_of(m_data.conversations.cbegin(), m_data.conversations.cend(),
                        [&](const Conversation& c) { return c.id() == *m_data.selectedId; });
        // With "C2" selected and the list now C1, C3, the target is C1. With an empty list there
        // is no target and select() is not called.
        std::optional<QString> target;
        if (stillListed)
            target = *m_data.selectedId;
        else if (!m_data.conversations.isEmpty())
            target = m_data.conversations.first().id();
        if (target) {
            try {
                co_await select(*target);
            } catch (...) {
                qCDebug(lcState) << Q_FUNC_INFO << "failed; carrying on without it:"
                                 << failureCode(std::current_exception());
                // The previous messages stay.
            }
            if (!self)
                co_return;
        }
    }

    // Sent even when every reload failed, since each step may have changed data independently of
    // the others.
    _notify(ChangeSet::everything());
}

} // namespace ostrel
