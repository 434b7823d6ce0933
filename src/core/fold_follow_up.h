#pragma once
// A step an event asks of the store beyond the folded value: a reload, a read mark, a look-up.

#include <QString>

namespace ostrel {

struct FoldFollowUp
{
    enum class Kind {
        // Reload the roster: `userId` is not in it.
        lookUpMember,
        // Reload the conversation list: the local estimate or the list itself is stale.
        reloadConversations,
        // Mark `conversationId` read up to `ts`: a message arrived in the open conversation.
        markRead,
        // `conversationId` is gone: reload the list and move the selection off it.
        conversationDeleted,
    };

    Kind kind;
    QString conversationId;
    QString ts;
    QString userId;

    bool operator==(const FoldFollowUp&) const = default;
};

} // namespace ostrel
