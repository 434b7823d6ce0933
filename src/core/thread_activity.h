#pragma once
// What the threads view and the activity view list, computed from what the store already holds:
// the threads the member follows (with their unread state) and the mentions, reactions and thread
// replies that concern the member. Pure functions over a read-only view of the store's data.

#include "conversation.h"
#include "message.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace ostrel {

// The store's data both lists are computed from. The references must outlive the call.
struct ThreadSources
{
    const QList<Conversation>& conversations;
    // Loaded messages per conversation, in `ts` order.
    const QHash<QString, QList<Message>>& messages;
    // The open thread (of the selected conversation) and its replies.
    const std::optional<QString>& selectedId;
    const std::optional<QString>& threadTs;
    const QList<Message>& threadMessages;
    // The signed-in member, "" when unknown.
    QString me;
};

// A display name for a member id ("unknown" for an unknown member).
using NameOf = std::function<QString(const QString& userId)>;

// A thread the member follows, found among the loaded messages.
struct FollowedThread
{
    Conversation conversation;
    Message root;
    QString lastReplyTs;
    bool unread = false;
};

// The followed threads: unread first, then by latest reply, newest first.
[[nodiscard]] QList<FollowedThread> collectFollowedThreads(const ThreadSources& sources);

// The latest reply of `root` among `messages` (and the open thread's replies when it is this
// thread): its ts and author; the root's own when none is newer.
[[nodiscard]] std::pair<QString, QString> latestReply(const ThreadSources& sources, const Message& root,
                                                      const QList<Message>& messages);

// Mention wire forms made readable ("<@id>" → "@name", "<!here>" → "@here"), trimmed.
[[nodiscard]] QString plainMentions(const QString& text, const NameOf& nameOf);

// The whole seconds of a message ts as a local date-time (the epoch when it does not parse).
[[nodiscard]] QDateTime tsToTime(const QString& ts);

// "1 reply" / "{n} replies".
[[nodiscard]] QString replyCountText(qint64 count);

// A row's conversation label: "#name", "🔒 name", or a direct message's other members. With no
// other member the threads view says "{my name} (you)" and the activity view "your DM".
enum class LabelFor { threads, activity };
[[nodiscard]] QString conversationLabel(const Conversation& conversation, const QString& me,
                                        const NameOf& nameOf, LabelFor where);

// ---- Activity ----

enum class ActivityKind { mention, reaction, thread };

// The activity filter chips, in order.
enum class ActivityFilter { all, mentions, reactions, threads };
[[nodiscard]] QString activityFilterName(ActivityFilter filter);  // "all", "mentions", ...
[[nodiscard]] QString activityFilterLabel(ActivityFilter filter); // "All", "Mentions", ...
[[nodiscard]] QString activityKindName(ActivityKind kind);        // "mention", "reaction", "thread"
// The empty list's explanation for the filter.
[[nodiscard]] QString activityEmptyText(ActivityFilter filter);

struct ActivityItem
{
    ActivityKind kind = ActivityKind::mention;
    Conversation conversation{};
    // The mentioning message, the reacted-to message, or the thread's root.
    Message message{};
    QString actor{};
    QString sortTs{};
    // Reaction only: further reacting members beyond the actor, and the reaction's name.
    int others = 0;
    QString emoji{};
    // Thread only.
    qint64 replyCount = 0;

    // "activity-{kind}-{conversation}-{ts}-{emoji}".
    [[nodiscard]] QString key() const;
};

// Every item, newest first.
[[nodiscard]] QList<ActivityItem> collectActivity(const ThreadSources& sources);
// The items `filter` keeps, in order.
[[nodiscard]] QList<ActivityItem> filterActivity(const QList<ActivityItem>& items, ActivityFilter filter);
// What follows the actor's name on the item's first line.
[[nodiscard]] QString activityActionText(const ActivityItem& item, const QString& contextLabel);

} // namespace ostrel
