#pragma once
// A member's extended profile, shown by the profile panel.

#include <QJsonObject>
#include <QString>

namespace ostrel {

class Profile
{
public:
    // The empty profile.
    Profile() = default;

    // Throws DecodeError when a key is present with the wrong type.
    [[nodiscard]] static Profile fromJson(const QJsonObject& obj);

    [[nodiscard]] const QString& displayName() const { return m_displayName; }
    [[nodiscard]] const QString& title() const { return m_title; }
    [[nodiscard]] const QString& phone() const { return m_phone; }
    [[nodiscard]] const QString& pronouns() const { return m_pronouns; }
    [[nodiscard]] const QString& timezone() const { return m_timezone; }

    bool operator==(const Profile&) const = default;

private:
    QString m_displayName;
    QString m_title;
    QString m_phone;
    QString m_pronouns;
    QString m_timezone;
};

} // namespace ostrel
