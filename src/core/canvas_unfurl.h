#pragma once
// A link preview inside a canvas.

#include <QJsonObject>
#include <QString>

namespace ostrel {

class CanvasUnfurl
{
public:
    CanvasUnfurl() = default;

    // Throws DecodeError when a key is present with the wrong type.
    [[nodiscard]] static CanvasUnfurl fromJson(const QJsonObject& obj);

    [[nodiscard]] const QString& id() const { return m_id; }
    [[nodiscard]] const QString& url() const { return m_url; }
    [[nodiscard]] const QString& title() const { return m_title; }
    [[nodiscard]] const QString& description() const { return m_description; }
    [[nodiscard]] const QString& imageUrl() const { return m_imageUrl; }
    // The title, or the address when the title is empty.
    [[nodiscard]] const QString& displayTitle() const { return m_title.isEmpty() ? m_url : m_title; }

    bool operator==(const CanvasUnfurl&) const = default;

private:
    QString m_id;
    QString m_url;
    QString m_title;
    QString m_description;
    QString m_imageUrl;
};

} // namespace ostrel
