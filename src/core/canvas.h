#pragma once
// A conversation's canvas document.

#include <QJsonObject>
#include <QString>

namespace ostrel {

class Canvas
{
public:
    Canvas() = default;

    // Throws DecodeError when a key is present with the wrong type.
    [[nodiscard]] static Canvas fromJson(const QJsonObject& obj);

    [[nodiscard]] const QString& id() const { return m_id; }
    [[nodiscard]] const QString& title() const { return m_title; }
    [[nodiscard]] const QString& body() const { return m_body; }

    bool operator==(const Canvas&) const = default;

private:
    QString m_id;
    QString m_title;
    QString m_body;
};

} // namespace ostrel
