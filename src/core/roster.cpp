/*
 * Keeps the members in a list for their order and a hash from id to list position for lookup.
 * Entries are replaced in place and not removed, so the positions stay right.
 */
#include "roster.h"

namespace ostrel {

Roster::Roster(const QList<User>& users)
{
    m_users.reserve(users.size());
    for (const auto& user : users) {
        const auto it = m_index.constFind(user.id());
        if (it != m_index.constEnd()) {
            m_users[*it] = user;
            continue;
        }
        // Runs before the append, while the size is still the new member's position.
        m_index.insert(user.id(), m_users.size());
        m_users.append(user);
    }
}

// The result points into m_users and must not outlive it.
const User* Roster::find(const QString& userId) const
{
    const auto it = m_index.constFind(userId);
    return it == m_index.constEnd() ? nullptr : &m_users.at(*it);
}

bool Roster::replace(const User& user)
{
    const auto it = m_index.constFind(user.id());
    if (it == m_index.constEnd())
        return false;
    m_users[*it] = user;
    return true;
}

} // namespace ostrel
