#pragma once
// A member's custom status.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace ostrel {

class UserStatus
{
public:
    // The empty status.
    UserStatus() = default;

    // Throws DecodeError when a key is present with the wrong type.
    [[nodiscard]] static UserStatus fromJson(const QJsonObject& obj);

    [[nodiscard]] const QString& emoji() const { return m_emoji; }
    [[nodiscard]] const QString& text() const { return m_text; }
    // ISO 8601 date-time at which the status ends; nullopt for no expiry.
    [[nodiscard]] const std::optional<QString>& expiresAt() const { return m_expiresAt; }

    // Either the emoji or the text is not empty.
    [[nodiscard]] bool isSet() const;

    bool operator==(const UserStatus&) const = default;

private:
    QString m_emoji;
    QString m_text;
    std::optional<QString> m_expiresAt;
};

} // namespace ostrel
