#pragma once
// The workspace roster: members looked up by id, listed in the server's order.

#include "user.h"

#include <QHash>
#include <QList>
#include <QString>

namespace ostrel {

class Roster
{
public:
    Roster() = default;
    // A later entry with an id already seen replaces the earlier one in its place.
    explicit Roster(const QList<User>& users);

    [[nodiscard]] bool contains(const QString& userId) const { return m_index.contains(userId); }
    // Nullptr for an id not in the roster (the built-in bot never is).
    [[nodiscard]] const User* find(const QString& userId) const;
    // In the order the server listed them.
    [[nodiscard]] const QList<User>& inOrder() const { return m_users; }
    [[nodiscard]] qsizetype size() const { return m_users.size(); }
    [[nodiscard]] bool isEmpty() const { return m_users.isEmpty(); }

    // Replaces the member with the same id in place; returns false when the id is not in the roster.
    bool replace(const User& user);

    bool operator==(const Roster& other) const { return m_users == other.m_users; }

private:
    QList<User> m_users;
    QHash<QString, qsizetype> m_index;
};

} // namespace ostrel
