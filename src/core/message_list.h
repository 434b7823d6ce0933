#pragma once
// Pure rules over a conversation's loaded messages (always in `ts` text order, oldest first).

#include <QList>
#include <QString>

#include <optional>

namespace ostrel {

class Message;

// The list to store when a history answer arrives: the answer, followed by every already-loaded
// message whose `ts` is newer than the answer's newest. Those arrived by event while the history
// was in flight and must not be erased. An empty answer keeps everything already loaded.
[[nodiscard]] QList<Message> mergeHistory(const QList<Message>& answer, const QList<Message>& loaded);

// The list to store when an older page arrives: the page's messages older than the oldest loaded
// one and not loaded yet, in `ts` order, then everything loaded. Messages that arrived meanwhile stay;
// a page that overlaps what is loaded adds only what is new.
[[nodiscard]] QList<Message> mergeOlder(const QList<Message>& page, const QList<Message>& loaded);
// Where the "new messages" divider goes without the server's open plan: the first message newer than
// `lastRead` (text order) not written by `selfId`; none when `lastRead` is empty or nothing qualifies.
[[nodiscard]] std::optional<QString> localDividerTs(const QList<Message>& messages, const QString& lastRead,
                                                    const QString& selfId);

} // namespace ostrel
