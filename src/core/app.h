#pragma once
// An installed app listed in the sidebar.

#include <QJsonObject>
#include <QString>

namespace ostrel {

class App
{
public:
    App() = default;

    // Throws DecodeError when "id" is missing or any key has the wrong type.
    [[nodiscard]] static App fromJson(const QJsonObject& obj);

    [[nodiscard]] const QString& id() const { return m_id; }
    [[nodiscard]] const QString& name() const { return m_name; }
    // An emoji short name.
    [[nodiscard]] const QString& iconEmoji() const { return m_iconEmoji; }

    bool operator==(const App&) const = default;

private:
    QString m_id;
    QString m_name;
    QString m_iconEmoji;
};

} // namespace ostrel
