#pragma once
// A workspace member from the roster, and the service's built-in bot member.

#include <QJsonObject>
#include <QString>

namespace ostrel {

class User
{
public:
    User() = default;

    // Throws DecodeError when "id" is missing or any key has the wrong type.
    [[nodiscard]] static User fromJson(const QJsonObject& obj);
    // The same record from any reader with the JsonObjectReader calls it uses.
    template <typename In> [[nodiscard]] static User readFrom(In& in);

    // The service's own bot: never in the roster, never fetched, always resolved to bot().
    [[nodiscard]] static const QString& botId();
    [[nodiscard]] static const User& bot();
    [[nodiscard]] static bool isBot(QStringView userId);

    [[nodiscard]] const QString& id() const { return m_id; }
    // Also the fallback label.
    [[nodiscard]] const QString& email() const { return m_email; }
    [[nodiscard]] const QString& displayName() const { return m_displayName; }
    [[nodiscard]] const QString& realName() const { return m_realName; }
    // Status at the time of the roster load.
    [[nodiscard]] const QString& statusEmoji() const { return m_statusEmoji; }
    [[nodiscard]] const QString& statusText() const { return m_statusText; }

    // First character of the display name, else of the email, in upper case; "?" when both are empty.
    [[nodiscard]] QString initials() const;

    // The same member under a new name: display name and real name both become `name`.
    [[nodiscard]] User withName(const QString& name) const;

    bool operator==(const User&) const = default;

private:
    QString m_id;
    QString m_email;
    QString m_displayName;
    QString m_realName;
    QString m_statusEmoji;
    QString m_statusText;
};

} // namespace ostrel

// Only Qt containers and optional texts inside: safe to move in memory, which keeps inserts into
// long lists cheap.
Q_DECLARE_TYPEINFO(ostrel::User, Q_RELOCATABLE_TYPE);
