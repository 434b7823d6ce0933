/*
 * Builds change sets and merges them while keeping one rule: message changes cover either every
 * conversation or just the ids listed.
 */
#include "store_changes.h"

namespace ostrel {

ChangeSet::ChangeSet(StoreChanges parts)
    : m_parts(parts)
    , m_allConversations(parts.testFlag(StoreChange::messages))
{}

ChangeSet::ChangeSet(StoreChange part)
    : ChangeSet(StoreChanges(part))
{}

ChangeSet ChangeSet::everything()
{
    // 0x1ff has all nine StoreChange bits set, so a new part needs its bit added here.
    return ChangeSet(StoreChanges::fromInt(0x1ff));
}

ChangeSet ChangeSet::messagesOf(const QString& conversationId)
{
    ChangeSet out;
    out.m_parts = StoreChange::messages;
    out.m_conversations.insert(conversationId);
    return out;
}

bool ChangeSet::touchesMessagesOf(const QString& conversationId) const
{
    return has(StoreChange::messages) && (m_allConversations || m_conversations.contains(conversationId));
}

ChangeSet& ChangeSet::operator|=(const ChangeSet& other)
{
    m_parts |= other.m_parts;
    m_allConversations = m_allConversations || other.m_allConversations;
    // Covering every conversation makes the ids redundant; clearing them lets sets of equal
    // coverage compare equal.
    if (m_allConversations)
        m_conversations.clear();
    else
        m_conversations.unite(other.m_conversations);
    return *this;
}

} // namespace ostrel
