#pragma once
// A search the member saved for later.

#include <QJsonObject>
#include <QString>

namespace ostrel {

class SavedSearch
{
public:
    SavedSearch() = default;

    // Throws DecodeError when "id" is missing or any key has the wrong type.
    [[nodiscard]] static SavedSearch fromJson(const QJsonObject& obj);

    [[nodiscard]] const QString& id() const { return m_id; }
    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] const QString& query() const { return m_query; }

    bool operator==(const SavedSearch&) const = default;

private:
    QString m_id;
    QString m_name;
    QString m_query;
};

} // namespace ostrel
