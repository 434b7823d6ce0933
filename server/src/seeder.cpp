/*
 * Inserts users, conversations, messages and reactions directly as database rows. The ids tie the
 * calls together: conversation(), message() and react() take the ids that user() returns, and
 * react() also needs the row id from message(). A thread's parent must be inserted before its
 * replies, because message() looks it up by conversation and timestamp.
 */
#include "seeder.h"

#include <QUuid>

#include <algorithm>

namespace kavro {

QString Seeder::userIdFor(const QString& email)
{
    // Changing this namespace would give each address a new id. Lower-casing makes addresses that
    // differ only in case share one.
    static const QUuid ns(QStringLiteral("{5b0e6a52-3f7d-4c43-9d55-6b2f1d0c8a11}"));
    return QUuid::createUuidV5(ns, email.toLower()).toString(QUuid::WithoutBraces);
}

QString Seeder::user(const QString& email, const QString& displayName, const QString& realName, bool autoName)
{
    const QString id = userIdFor(email);
    m_db.exec(QStringLiteral("INSERT INTO users(id, email, display_name, real_name, display_name_auto, seq)"
                             " VALUES (?, ?, ?, ?, ?, ?)"),
              {id, email, displayName, realName, autoName ? 1 : 0, ++m_userSeq});
    return id;
}

void Seeder::conversation(const QString& id, const QString& kind, const QString& name, bool isPrivate,
                          const QString& topic, const QString& purpose, const QStringList& members,
                          qint64 createdAt)
{
    // Stays null for channels. Otherwise the ids are sorted first, so members b, a and a, b both
    // give the key "a,b".
    QVariant memberKey;
    if (kind != QLatin1String("channel")) {
        QStringList sorted = members;
        std::sort(sorted.begin(), sorted.end());
        memberKey = sorted.join(QLatin1Char(','));
    }
    m_db.exec(
        QStringLiteral("INSERT INTO conversations(id, kind, name, is_private, topic, purpose, created_by,"
                       " created_at, member_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {id, kind, name, isPrivate ? 1 : 0, topic, purpose, members.value(0), createdAt, memberKey});
    for (const QString& m : members) {
        m_db.exec(QStringLiteral("INSERT INTO members(conversation_id, user_id, joined_at) VALUES (?, ?, ?)"),
                  {id, m, createdAt});
    }
}

Seeder::Posted Seeder::message(const QString& conversation, const QString& user, const QString& text,
                               const QString& ts, const QString& threadTs, bool broadcast,
                               const QString& subtype, const QString& blocks)
{
    m_db.exec(QStringLiteral("INSERT INTO messages(conversation_id, ts, user_id, text, subtype, thread_ts,"
                             " is_broadcast, blocks) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
              {conversation, ts, user, text, subtype, threadTs, broadcast ? 1 : 0,
               blocks.isEmpty() ? QVariant() : QVariant(blocks)});
    // The id is read before the follow rows below go in, since those are inserts too.
    const Posted posted{m_db.lastInsertId(), ts};
    if (!threadTs.isEmpty()) {
        const QVariant parent =
            m_db.value(QStringLiteral("SELECT id FROM messages WHERE conversation_id = ? AND ts = ?"),
                       {conversation, threadTs});
        // The reply's author follows the thread, read up to this reply; a later reply moves the
        // mark.
        m_db.exec(
            QStringLiteral("INSERT INTO thread_follows(user_id, message_id, last_read) VALUES (?, ?, ?)"
                           " ON CONFLICT(user_id, message_id) DO UPDATE SET last_read = excluded.last_read"),
            {user, parent, ts});
        // The parent's author follows too. IGNORE keeps the row just written when authors reply to
        // their own thread.
        m_db.exec(QStringLiteral("INSERT OR IGNORE INTO thread_follows(user_id, message_id)"
                                 " SELECT user_id, id FROM messages WHERE id = ?"),
                  {parent});
    }
    return posted;
}

void Seeder::react(qint64 messageId, const QString& name, const QStringList& users)
{
    for (const QString& u : users) {
        // IGNORE skips a reaction the table already holds instead of failing.
        m_db.exec(
            QStringLiteral("INSERT OR IGNORE INTO reactions(message_id, name, user_id) VALUES (?, ?, ?)"),
            {messageId, name, u});
    }
}

} // namespace kavro
