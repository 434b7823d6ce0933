// Scroll-back: older pages of a conversation's history, merged in front of what is loaded.

#include "app_state.h"
#include "kavro_api.h"
#include "message_list.h"

#include <QPointer>

namespace ostrel {

// Fetches the page of history before a given point, merges it in front of the loaded messages and
// announces the longer list, then refreshes the conversation's files if the page holds a file
// message. A failed page request reaches the caller as an exception, while a failed file load does
// not.
QCoro::Task<AppState::OlderPage> AppState::loadOlderMessages(QString conversationId, QString before)
{
    QPointer<AppState> self(this);
    const KavroApi::HistoryPage page = co_await m_api->historyBefore(conversationId, before);
    if (!self)
        co_return OlderPage{};
    // Read after the await, so messages that arrived during the request are part of the merge
    // instead of being overwritten.
    const QList<Message> loaded = m_data.messages.value(conversationId);
    const QList<Message> merged = mergeOlder(page.messages, loaded);
    OlderPage out;
    out.hasMore = page.hasMore;
    out.added = merged.size() - loaded.size();
    if (out.added == 0)
        co_return out;
    m_data.messages.insert(conversationId, merged);
    _notify(ChangeSet::messagesOf(conversationId));

    const bool hasFiles = std::any_of(page.messages.cbegin(), page.messages.cend(), [](const Message& m) {
        return m.subtype() == QLatin1String("file_share");
    });
    if (hasFiles) {
        co_await _hydrateFiles(conversationId);
        if (self)
            _notify(ChangeSet(StoreChange::sideData));
    }
    co_return out;
}

} // namespace ostrel
