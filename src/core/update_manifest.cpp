/*
 * Checks an update manifest step by step and gives up with nullopt at the first condition that
 * fails. A missing key reads as an undefined QJsonValue, so the type tests cover absence too.
 */
#include "update_manifest.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace ostrel {

std::optional<UpdateInfo> parseUpdateManifest(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue entry = doc.object().value(QLatin1String("ostrel"));
    if (!entry.isObject())
        return std::nullopt;
    const QJsonValue version = entry.toObject().value(QLatin1String("version"));
    const QJsonValue installer = entry.toObject().value(QLatin1String("installer"));
    if (!version.isString() || version.toString().trimmed().isEmpty())
        return std::nullopt;
    // The prefix test is case-sensitive. The installer only decides whether the entry counts; the
    // result carries the version alone.
    if (!installer.isString() || !installer.toString().startsWith(QLatin1String("https://")))
        return std::nullopt;
    return UpdateInfo{version.toString().trimmed()};
}

} // namespace ostrel
