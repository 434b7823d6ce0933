#pragma once
// A message or a thread reply as the server sends it, with its reactions.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ostrel {

// One emoji on one message, with who reacted.
class Reaction
{
public:
    Reaction() = default;

    // Throws DecodeError when "name" is missing or any key has the wrong type.
    [[nodiscard]] static Reaction fromJson(const QJsonObject& obj);
    // The same record from any reader with the JsonObjectReader calls it uses.
    template <typename In> [[nodiscard]] static Reaction readFrom(In& in);

    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] qint64 count() const { return m_count; }
    [[nodiscard]] const QStringList& users() const { return m_users; }
    // Computed by the server for the receiving member.
    [[nodiscard]] bool reacted() const { return m_reacted; }

    bool operator==(const Reaction&) const = default;

private:
    QString m_name;
    qint64 m_count = 0;
    QStringList m_users;
    bool m_reacted = false;
};

// A message, immutable once built; events replace it whole or through copyWith.
class Message
{
public:
    // The fields an event may change on a message the store already holds.
    struct Changes
    {
        std::optional<QList<Reaction>> reactions = std::nullopt;
        std::optional<qint64> replyCount = std::nullopt;
        std::optional<QStringList> replyUsers = std::nullopt;
    };

    Message() = default;

    // Throws DecodeError when "ts" is missing or any key has the wrong type.
    [[nodiscard]] static Message fromJson(const QJsonObject& obj);
    // The same record from any reader with the JsonObjectReader calls it uses.
    template <typename In> [[nodiscard]] static Message readFrom(In& in);

    [[nodiscard]] const QString& channel() const { return m_channel; }
    [[nodiscard]] const QString& ts() const { return m_ts; }
    [[nodiscard]] const QString& user() const { return m_user; }
    [[nodiscard]] const QString& text() const { return m_text; }
    [[nodiscard]] const QString& subtype() const { return m_subtype; }
    [[nodiscard]] const QString& threadTs() const { return m_threadTs; }
    [[nodiscard]] bool isThreadBroadcast() const { return m_isThreadBroadcast; }
    [[nodiscard]] qint64 replyCount() const { return m_replyCount; }
    [[nodiscard]] const QStringList& replyUsers() const { return m_replyUsers; }
    [[nodiscard]] const std::optional<QString>& editedAt() const { return m_editedAt; }
    [[nodiscard]] const std::optional<QString>& deletedAt() const { return m_deletedAt; }
    [[nodiscard]] const QList<Reaction>& reactions() const { return m_reactions; }
    // Raw layout blocks, interpreted by the block renderer.
    [[nodiscard]] const QJsonArray& blocks() const { return m_blocks; }

    // Local date and time of the whole seconds in `ts`; second 0 when they are not a number.
    [[nodiscard]] QDateTime time() const;
    // The whole seconds of `ts` as a number, 0 when they are not one.
    [[nodiscard]] static qint64 tsSeconds(const QString& ts);

    // A copy with the given fields replaced and every other field, blocks included, kept.
    [[nodiscard]] Message copyWith(const Changes& changes) const;

    // Which build of the message this is: fromJson and copyWith give every message they build a new
    // number and copies keep it. A built message never changes, so equal revisions mean equal
    // messages; different ones say nothing either way. Lets a long list find what changed cheaply.
    [[nodiscard]] quint64 revision() const { return m_revision; }

    // Every field but the revision.
    bool operator==(const Message& other) const;

private:
    QString m_channel;
    QString m_ts;
    QString m_user;
    QString m_text;
    QString m_subtype;
    QString m_threadTs;
    bool m_isThreadBroadcast = false;
    qint64 m_replyCount = 0;
    QStringList m_replyUsers;
    std::optional<QString> m_editedAt;
    std::optional<QString> m_deletedAt;
    QList<Reaction> m_reactions;
    QJsonArray m_blocks;
    quint64 m_revision = 0;
};

} // namespace ostrel

// Only Qt containers and optional texts inside: safe to move in memory, which keeps inserts into
// long lists cheap.
Q_DECLARE_TYPEINFO(ostrel::Reaction, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(ostrel::Message, Q_RELOCATABLE_TYPE);
