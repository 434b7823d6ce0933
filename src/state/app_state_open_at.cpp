// Opening a conversation at a given message: select it, load history back to the message, and ask
// the message list to bring it into view.

#include "app_state.h"
#include "kavro_api.h"
#include "message_list.h"
#include "state_logging.h"

#include <QPointer>

#include <algorithm>

namespace ostrel {

QCoro::Task<> AppState::openConversationAt(const QString& conversationId, const QString& ts)
{
    // The coroutine takes copies: callers pass fields of records that may be gone by the time it
    // resumes (a search hit's row closes with the panel).
    return _openConversationAt(conversationId, ts, ++m_openAtSerial);
}

QCoro::Task<> AppState::_openConversationAt(QString conversationId, QString ts, quint64 serial)
{
    QPointer<AppState> self(this);
    const auto current = [&] {
        return self && serial == m_openAtSerial && m_data.selectedId == conversationId;
    };
    const auto findTs = [&](const QList<Message>& loaded) {
        return std::any_of(loaded.cbegin(), loaded.cend(), [&](const Message& m) { return m.ts() == ts; });
    };

    if (m_data.selectedId != conversationId || m_data.messages.value(conversationId).isEmpty())
        co_await select(conversationId);
    if (!current())
        co_return;

    // Older pages join on to the oldest loaded message, so the list has no gap and scrolling back
    // from the message carries on where it should. A reply that is not in the conversation's history
    // (a thread reply) stops the loading once the history reaches back past its time.
    int loadedOlder = 0;
    // Pages already stored are told about even when a later request takes over.
    const auto leave = [&] {
        if (self && loadedOlder > 0)
            _notify(ChangeSet::messagesOf(conversationId));
    };
    bool hasMore = true;
    bool addedFiles = false;
    for (;;) {
        const QList<Message> loaded = m_data.messages.value(conversationId);
        if (loaded.isEmpty() || findTs(loaded) || loaded.first().ts() <= ts || !hasMore ||
            loadedOlder >= openAtMaxMessages)
            break;
        KavroApi::HistoryPage page;
        try {
            page = co_await m_api->historyBefore(conversationId, loaded.first().ts(), openAtPageSize);
        } catch (...) {
            qCDebug(lcState) << Q_FUNC_INFO
                             << "failed; carrying on without it:" << failureCode(std::current_exception());
            if (!current()) {
                leave();
                co_return;
            }
            break;
        }
        if (!current()) {
            leave();
            co_return;
        }
        const QList<Message> now = m_data.messages.value(conversationId);
        const QList<Message> merged = mergeOlder(page.messages, now);
        hasMore = page.hasMore;
        if (merged.size() == now.size())
            break;
        loadedOlder += int(merged.size() - now.size());
        addedFiles = addedFiles ||
                     std::any_of(page.messages.cbegin(), page.messages.cend(),
                                 [](const Message& m) { return m.subtype() == QLatin1String("file_share"); });
        m_data.messages.insert(conversationId, merged);
    }
    if (addedFiles) {
        co_await _hydrateFiles(conversationId);
        if (!current()) {
            leave();
            co_return;
        }
    }

    // A message that is not loaded (deleted, a thread reply, too far back) leaves the list where the
    // server's open plan puts it: pointing it at a missing row would leave it at the oldest one.
    ChangeSet what = ChangeSet(StoreChange::selection) | ChangeSet::messagesOf(conversationId);
    if (addedFiles)
        what |= ChangeSet(StoreChange::sideData);
    if (findTs(m_data.messages.value(conversationId)))
        m_openAt = OpenAtRequest{conversationId, ts, serial};
    _notify(what);
}

} // namespace ostrel
