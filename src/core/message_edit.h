#pragma once
// One earlier version of an edited message.

#include <QJsonObject>
#include <QString>

namespace ostrel {

class MessageEdit
{
public:
    MessageEdit() = default;

    // Throws DecodeError when a key is present with the wrong type.
    [[nodiscard]] static MessageEdit fromJson(const QJsonObject& obj);

    [[nodiscard]] const QString& editedAt() const { return m_editedAt; }
    // The text before that edit.
    [[nodiscard]] const QString& prevText() const { return m_prevText; }

    bool operator==(const MessageEdit&) const = default;

private:
    QString m_editedAt;
    QString m_prevText;
};

} // namespace ostrel
