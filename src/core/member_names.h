#pragma once
// The names under which members and conversations appear throughout the client.

#include "conversation.h"
#include "roster.h"
#include "user.h"

#include <QList>
#include <QString>

namespace ostrel {

// The member with that id: the built-in bot for the bot's id, else the roster entry; nullptr when
// unknown. The pointer stays valid until the roster changes.
[[nodiscard]] const User* lookupMember(const Roster& roster, const QString& userId);

// The member's display name, "unknown" for an unknown member (a known one may have an empty name).
[[nodiscard]] QString memberDisplayName(const Roster& roster, const QString& userId);

// The name shown as a message's author and wherever people are listed: "unknown" for an unknown
// member; else the real name when `fullNames` and it is set; else the display name when set; else
// the email.
[[nodiscard]] QString memberName(const Roster& roster, const QString& userId, bool fullNames);

// The name a direct message's label gives a member: the display name, else the real name, else the
// email; "unknown" for an unknown member. An empty display name must not leave a hole in the label.
[[nodiscard]] QString memberLabelName(const Roster& roster, const QString& userId);

// A channel's name; for a direct message, the label names of the members other than `myId` in
// listed order joined by ", ", or the member's own label name and " (you)" when no one else is
// listed.
[[nodiscard]] QString conversationLabel(const Conversation& conversation, const Roster& roster,
                                        const QString& myId);

// Roster members, in roster order, whose display name, real name or email contains the trimmed
// query, ignoring case; nothing for an empty query.
[[nodiscard]] QList<User> membersMatching(const Roster& roster, const QString& query);

} // namespace ostrel
