#pragma once
// A link pinned to a conversation's bookmark bar.

#include <QJsonObject>
#include <QString>

namespace ostrel {

class Bookmark
{
public:
    Bookmark() = default;

    // Throws DecodeError when "id" is missing or any key has the wrong type.
    [[nodiscard]] static Bookmark fromJson(const QJsonObject& obj);

    [[nodiscard]] const QString& id() const { return m_id; }
    [[nodiscard]] const QString& title() const { return m_title; }
    [[nodiscard]] const QString& link() const { return m_link; }
    [[nodiscard]] const QString& emoji() const { return m_emoji; }

    bool operator==(const Bookmark&) const = default;

private:
    QString m_id;
    QString m_title;
    QString m_link;
    QString m_emoji;
};

} // namespace ostrel
