#pragma once
// WorkspaceData: the part of the signed-in member's workspace that live events read and write, as
// a plain value. The store keeps one; folding an event into it is a pure function (event_fold.h).

#include "conversation.h"
#include "huddle.h"
#include "message.h"
#include "roster.h"
#include "typing_entry.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace ostrel {

struct WorkspaceData
{
    // In the server's order.
    QList<Conversation> conversations;
    Roster users;
    QHash<QString, QString> presence;
    // Loaded messages per conversation, in `ts` order.
    QHash<QString, QList<Message>> messages;
    QHash<QString, Huddle> huddles;
    // Per conversation, in the order each member was first recorded.
    QHash<QString, QList<TypingEntry>> typing;
    // Plain replies seen per conversation, so a repeated delivery counts once.
    QHash<QString, QSet<QString>> seenReplies;
    std::optional<QString> selectedId;
    // The open thread of the selected conversation and its messages, in arrival order.
    std::optional<QString> threadTs;
    QList<Message> threadMessages;

    bool operator==(const WorkspaceData&) const = default;
};

} // namespace ostrel
