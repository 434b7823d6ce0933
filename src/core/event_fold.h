#pragma once
// Folding one server event into the workspace: a pure function of the data, the event, who the
// member is and the time. It says what changed (for the store's notice) and what the store must do
// beyond the data (reloads, read marks, look-ups). A malformed event changes nothing and asks
// nothing.

#include "fold_follow_up.h"
#include "message.h"
#include "store_changes.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace ostrel {

struct WorkspaceData;

// The result of one fold: an empty `changes` means nobody needs telling.
struct FoldOutcome
{
    ChangeSet changes;
    QList<FoldFollowUp> followUps;
    // A "message" event that brought a message not seen before (a repeated delivery brings none).
    std::optional<Message> arrived;

    bool operator==(const FoldOutcome&) const = default;
};

// Folds `event` into `data`. `myId` is the signed-in member ("" when unknown: then no author is
// the member); `now` starts typing entries.
[[nodiscard]] FoldOutcome foldEvent(WorkspaceData& data, const QJsonObject& event, const QString& myId,
                                    const QDateTime& now);

} // namespace ostrel
