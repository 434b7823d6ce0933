#pragma once
// Records as the wire carries them, built for one member, and the access checks every
// conversation-scoped route shares.

#include "database.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kavro {

class Ctx;

inline const QString kBotId = QStringLiteral("00000000-0000-0000-0000-000000000b07");

// The columns messageJson() reads, optionally qualified by a table alias.
[[nodiscard]] QString messageColumns(const QString& alias = {});

struct ConversationRef
{
    QString id;
    QString kind;
    QString name;
    bool isPrivate = false;
    bool isArchived = false;
    bool isMember = false;
};

// The conversation, visible to the member. Unknown ids, and private channels and direct messages
// the member is not in, are 404 "channel_not_found"; a public channel not joined is 403
// "not_in_channel" unless membership is not required.
ConversationRef requireConversation(Ctx& ctx, const QString& id, bool mustBeMember = true);
// A message of the conversation by ts, deleted or not; 404 "message_not_found" otherwise.
Row requireMessage(Ctx& ctx, const QString& conversationId, const QString& ts);
// The top-level message of the conversation that starts the thread `ts`; 404 "thread_not_found"
// when there is no such message (a reply cannot start a thread).
Row requireThreadParent(Ctx& ctx, const QString& conversationId, const QString& ts);

[[nodiscard]] QStringList memberIds(Database& db, const QString& conversationId);
[[nodiscard]] QString storedPresence(Database& db, const QString& userId);

// The member's conversations in server order, or just the one given.
[[nodiscard]] QJsonArray conversationsFor(Database& db, const QString& viewer, const QString& onlyId = {});
[[nodiscard]] QJsonObject conversationFor(Database& db, const QString& viewer, const QString& id);

// A message with its reply summary and reactions ("reacted" set for the viewer when given).
[[nodiscard]] QJsonObject messageJson(Database& db, const Row& row, const QString& viewer = {});
[[nodiscard]] QJsonArray reactionsJson(Database& db, qint64 messageId, const QString& viewer = {});
[[nodiscard]] QJsonObject userJson(Database& db, const Row& row);
[[nodiscard]] QJsonObject statusJson(Database& db, const QString& userId);
[[nodiscard]] QJsonObject huddleJson(Database& db, const QString& conversationId); // {} when none
[[nodiscard]] QJsonObject fileJson(const Row& row);

// The member's display preferences, complete: stored values over the defaults.
[[nodiscard]] QJsonObject prefsFor(Database& db, const QString& userId);
// The newest counted (top-level or broadcast), undeleted message's ts, or "".
[[nodiscard]] QString latestTs(Database& db, const QString& conversationId);

// Stores a new message and queues its "message" event for the conversation's members.
QJsonObject postMessage(Ctx& ctx, const QString& conversationId, const QString& userId, const QString& text,
                        const QString& subtype = {}, const QString& threadTs = {}, bool broadcast = false,
                        const QJsonArray& blocks = {});

} // namespace kavro
