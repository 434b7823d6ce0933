#pragma once
// The workspace announcement shown in the banner.

#include <QJsonObject>
#include <QString>

namespace ostrel {

class Announcement
{
public:
    Announcement() = default;

    // Throws DecodeError when "id" is missing or any key has the wrong type. The id is not kept.
    [[nodiscard]] static Announcement fromJson(const QJsonObject& obj);

    [[nodiscard]] const QString& text() const { return m_text; }
    // "warning" is shown as a warning, anything else as information.
    [[nodiscard]] const QString& level() const { return m_level; }

    bool operator==(const Announcement&) const = default;

private:
    QString m_text;
    QString m_level = QStringLiteral("info");
};

} // namespace ostrel
