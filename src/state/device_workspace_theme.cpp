/*
 * Keeps the themes of several members in one JSON map. A read looks up one entry, while a write
 * reloads the map, changes one entry and replaces the file, all within a queued job.
 */
#include "device_workspace_theme.h"

#include "device_storage.h"

#include <QJsonDocument>

namespace ostrel {

FileWorkspaceThemeStore::FileWorkspaceThemeStore(const QString& dir)
    : m_path(dir + QStringLiteral("/workspace_themes.json"))
{}

std::optional<OstrelWorkspaceTheme> FileWorkspaceThemeStore::read(const ThemeKey& key) const
{
    const auto map = device::readJsonObject(m_path);
    if (!map)
        return std::nullopt;
    const QJsonValue value = map->value(key.storageKey());
    if (!value.isString())
        return std::nullopt;
    return workspaceThemeFromName(value.toString());
}

void FileWorkspaceThemeStore::write(const ThemeKey& key, OstrelWorkspaceTheme theme)
{
    // The read-modify-write runs inside the serial queue, so two members saved in quick
    // succession both keep their entries.
    device::enqueueWrite([path = m_path, storageKey = key.storageKey(), name = workspaceThemeName(theme)] {
        // Uses the non-waiting read because readJsonObject() would wait for this very job. A
        // missing or unparsable file starts an empty map.
        QJsonObject map = device::readJsonObjectNow(path).value_or(QJsonObject{});
        map.insert(storageKey, name);
        device::replaceFile(path, QJsonDocument(map).toJson(QJsonDocument::Compact));
    });
}

} // namespace ostrel
