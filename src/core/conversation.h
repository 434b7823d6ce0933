#pragma once
// A channel, direct message or group direct message as listed for the signed-in member.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace ostrel {

class Conversation
{
public:
    // The only fields the client changes locally; everything else comes from reloading the list.
    struct Changes
    {
        std::optional<qint64> badgeCount = std::nullopt;
        std::optional<QString> lastRead = std::nullopt;
        std::optional<QString> latestTs = std::nullopt;
        std::optional<qint64> memberCount = std::nullopt;
        std::optional<qint64> unreadDisplay = std::nullopt;
    };

    Conversation() = default;

    // Throws DecodeError when "id" is missing or any key has the wrong type.
    [[nodiscard]] static Conversation fromJson(const QJsonObject& obj);
    // The same record from any reader with the JsonObjectReader calls it uses.
    template <typename In> [[nodiscard]] static Conversation readFrom(In& in);

    [[nodiscard]] const QString& id() const { return m_id; }
    // "channel", "im" or "mpim".
    [[nodiscard]] const QString& kind() const { return m_kind; }
    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] bool isPrivate() const { return m_isPrivate; }
    [[nodiscard]] const QString& topic() const { return m_topic; }
    [[nodiscard]] const QString& purpose() const { return m_purpose; }
    // As the server sent them; for direct messages the signed-in member is included.
    [[nodiscard]] const QStringList& memberIds() const { return m_memberIds; }
    [[nodiscard]] qint64 memberCount() const { return m_memberCount; }
    [[nodiscard]] bool isMember() const { return m_isMember; }
    [[nodiscard]] const QString& lastRead() const { return m_lastRead; }
    [[nodiscard]] const QString& latestTs() const { return m_latestTs; }
    [[nodiscard]] qint64 unreadDisplay() const { return m_unreadDisplay; }
    [[nodiscard]] qint64 badgeCount() const { return m_badgeCount; }
    [[nodiscard]] bool isMuted() const { return m_isMuted; }

    // Group direct messages count as direct messages.
    [[nodiscard]] bool isDM() const;
    [[nodiscard]] bool isGroupDM() const;
    // Unread, not muted, and nothing that deserves a count: the sidebar shows a dot.
    [[nodiscard]] bool hasBadgeDot() const;

    [[nodiscard]] Conversation copyWith(const Changes& changes) const;

    bool operator==(const Conversation&) const = default;
    // The same as ==, but texts that share their storage count as equal without being read: a copy
    // of a record, or one changed by copyWith, is told apart from its source in a few compares.
    [[nodiscard]] bool sameAs(const Conversation& other) const;

private:
    QString m_id;
    QString m_kind = QStringLiteral("channel");
    QString m_name;
    bool m_isPrivate = false;
    QString m_topic;
    QString m_purpose;
    QStringList m_memberIds;
    qint64 m_memberCount = 0;
    bool m_isMember = false;
    QString m_lastRead;
    QString m_latestTs;
    qint64 m_unreadDisplay = 0;
    qint64 m_badgeCount = 0;
    bool m_isMuted = false;
};

} // namespace ostrel

// Only Qt containers and optional texts inside: safe to move in memory, which keeps inserts into
// long lists cheap.
Q_DECLARE_TYPEINFO(ostrel::Conversation, Q_RELOCATABLE_TYPE);
