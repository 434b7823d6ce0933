/*
 * Reads and writes one named mode in a small JSON file. Reads wait for queued writes, while writes
 * return before the file changes.
 */
#include "device_color_mode.h"

#include "device_storage.h"

#include <QJsonDocument>

namespace ostrel {

FileColorModeStore::FileColorModeStore(const QString& dir)
    : m_path(dir + QStringLiteral("/color_mode.json"))
{}

std::optional<OstrelMode> FileColorModeStore::read() const
{
    const auto object = device::readJsonObject(m_path);
    if (!object)
        return std::nullopt;
    const QJsonValue value = object->value(QLatin1String("color_mode"));
    if (!value.isString())
        return std::nullopt;
    return ostrelModeFromName(value.toString());
}

void FileColorModeStore::write(OstrelMode mode)
{
    const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("color_mode"), ostrelModeName(mode)}})
                                 .toJson(QJsonDocument::Compact);
    // The path and finished bytes are captured by value, so the job does not depend on this store
    // still existing.
    device::enqueueWrite([path = m_path, bytes] { device::replaceFile(path, bytes); });
}

} // namespace ostrel
