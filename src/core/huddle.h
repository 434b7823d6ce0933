#pragma once
// A live audio huddle in a conversation and the members in it.

#include <QJsonObject>
#include <QList>
#include <QString>

namespace ostrel {

class HuddleParticipant
{
public:
    HuddleParticipant() = default;

    // Throws DecodeError when "user" is missing or any key has the wrong type.
    [[nodiscard]] static HuddleParticipant fromJson(const QJsonObject& obj);

    [[nodiscard]] const QString& user() const { return m_user; }
    [[nodiscard]] bool isMuted() const { return m_isMuted; }

    bool operator==(const HuddleParticipant&) const = default;

private:
    QString m_user;
    bool m_isMuted = false;
};

class Huddle
{
public:
    Huddle() = default;

    // Throws DecodeError when "id" is missing or any key has the wrong type. The id is not kept.
    [[nodiscard]] static Huddle fromJson(const QJsonObject& obj);

    // In the server's order.
    [[nodiscard]] const QList<HuddleParticipant>& participants() const { return m_participants; }
    [[nodiscard]] const QString& topic() const { return m_topic; }

    [[nodiscard]] bool hasUser(QStringView userId) const;

    bool operator==(const Huddle&) const = default;

private:
    QList<HuddleParticipant> m_participants;
    QString m_topic;
};

} // namespace ostrel
