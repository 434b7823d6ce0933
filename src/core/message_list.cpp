/*
 * Merges fetched message pages into a loaded list and finds where the unread divider goes. The
 * functions keep no state and take order from ts compared as text, so they need timestamps whose
 * text order is their time order. Each merge filters one list against an edge of the other, drops
 * repeated ts values, sorts what remains and joins the two.
 */
#include "message_list.h"

#include "message.h"

#include <QSet>

#include <algorithm>

namespace ostrel {

QList<Message> mergeHistory(const QList<Message>& answer, const QList<Message>& loaded)
{
    if (answer.isEmpty())
        return loaded;
    // Scans for the maximum, so the answer need not be sorted here. Dereferencing the result needs
    // a non-empty answer, which the early return ensures.
    const auto newest =
        std::max_element(answer.cbegin(), answer.cend(), [](const Message& a, const Message& b) {
            return a.ts() < b.ts();
        })->ts();

    QList<Message> newer;
    QSet<QString> seen;
    for (const auto& message : loaded) {
        // The strict comparison lets the answer's copy of its newest message replace the loaded
        // one.
        if (message.ts() > newest && !seen.contains(message.ts())) {
            seen.insert(message.ts());
            newer.append(message);
        }
    }
    if (newer.isEmpty())
        return answer;
    std::stable_sort(newer.begin(), newer.end(),
                     [](const Message& a, const Message& b) { return a.ts() < b.ts(); });
    QList<Message> merged = answer;
    merged.append(newer);
    return merged;
}

QList<Message> mergeOlder(const QList<Message>& page, const QList<Message>& loaded)
{
    QList<Message> older;
    QSet<QString> seen;
    for (const auto& message : page) {
        // The first loaded message is the oldest, so one comparison is enough. The empty test must
        // come before first().
        const bool isOlder = loaded.isEmpty() || message.ts() < loaded.first().ts();
        if (isOlder && !seen.contains(message.ts())) {
            seen.insert(message.ts());
            older.append(message);
        }
    }
    if (older.isEmpty())
        return loaded;
    std::stable_sort(older.begin(), older.end(),
                     [](const Message& a, const Message& b) { return a.ts() < b.ts(); });
    older.append(loaded);
    return older;
}

std::optional<QString> localDividerTs(const QList<Message>& messages, const QString& lastRead,
                                      const QString& selfId)
{
    if (lastRead.isEmpty())
        return std::nullopt;
    for (const auto& message : messages) {
        // An empty signed-in id is nobody: it never marks a message as the member's own.
        const bool own = !selfId.isEmpty() && message.user() == selfId;
        if (message.ts() > lastRead && !own)
            return message.ts();
    }
    return std::nullopt;
}

} // namespace ostrel
