/*
 * Turns member ids and conversations into display text and searches the roster by text. Each
 * lookup by id goes through lookupMember, so the bot and unknown ids are handled alike; the naming
 * functions differ in which fields they try and in what order. conversationLabel builds on
 * memberLabelName, while membersMatching scans the roster directly.
 */
#include "member_names.h"

#include <QStringList>

namespace ostrel {

namespace {

QString unknownName()
{
    return QStringLiteral("unknown");
}

} // namespace

const User* lookupMember(const Roster& roster, const QString& userId)
{
    // Tested before the roster, so the bot resolves even when the roster has no entry for it.
    if (User::isBot(userId))
        return &User::bot();
    return roster.find(userId);
}

QString memberDisplayName(const Roster& roster, const QString& userId)
{
    const User* user = lookupMember(roster, userId);
    return user ? user->displayName() : unknownName();
}

QString memberName(const Roster& roster, const QString& userId, bool fullNames)
{
    const User* user = lookupMember(roster, userId);
    if (!user)
        return unknownName();
    if (fullNames && !user->realName().isEmpty())
        return user->realName();
    if (!user->displayName().isEmpty())
        return user->displayName();
    // The last resort is returned unchecked, so the result is empty when the email is too.
    return user->email();
}

QString memberLabelName(const Roster& roster, const QString& userId)
{
    const User* user = lookupMember(roster, userId);
    if (!user)
        return unknownName();
    if (!user->displayName().isEmpty())
        return user->displayName();
    if (!user->realName().isEmpty())
        return user->realName();
    return user->email();
}

QString conversationLabel(const Conversation& conversation, const Roster& roster, const QString& myId)
{
    if (!conversation.isDM())
        return conversation.name();
    QStringList others;
    for (const auto& id : conversation.memberIds()) {
        if (id != myId)
            others.append(memberLabelName(roster, id));
    }
    // Also reached when no members are listed; an unknown myId then reads "unknown (you)".
    if (others.isEmpty())
        return memberLabelName(roster, myId) + QStringLiteral(" (you)");
    return others.join(QStringLiteral(", "));
}

QList<User> membersMatching(const Roster& roster, const QString& query)
{
    const QString needle = query.trimmed().toLower();
    // Every string contains the empty string, so without this a blank query would return the whole
    // roster.
    if (needle.isEmpty())
        return {};
    QList<User> out;
    for (const auto& user : roster.inOrder()) {
        if (user.displayName().toLower().contains(needle) || user.realName().toLower().contains(needle) ||
            user.email().toLower().contains(needle))
            out.append(user);
    }
    return out;
}

} // namespace ostrel
