#pragma once
// Direct inserts for seeded workspaces (demo and generated), with the same bookkeeping the routes
// do: thread follows for replies, member keys for direct messages.

#include "database.h"

#include <QStringList>

namespace kavro {

class Seeder
{
public:
    explicit Seeder(Database& db)
        : m_db(db)
    {}

    // Member ids are name-based UUIDs of the e-mail address: the same address, the same id.
    static QString userIdFor(const QString& email);

    QString user(const QString& email, const QString& displayName, const QString& realName,
                 bool autoName = false);
    void conversation(const QString& id, const QString& kind, const QString& name, bool isPrivate,
                      const QString& topic, const QString& purpose, const QStringList& members,
                      qint64 createdAt);

    struct Posted
    {
        qint64 id = 0;
        QString ts;
    };
    Posted message(const QString& conversation, const QString& user, const QString& text, const QString& ts,
                   const QString& threadTs = {}, bool broadcast = false, const QString& subtype = {},
                   const QString& blocks = {});
    void react(qint64 messageId, const QString& name, const QStringList& users);

private:
    Database& m_db;
    int m_userSeq = 0;
};

} // namespace kavro
