/*
 * Writes a session as compact JSON and reads it back. Both methods spell out the same four keys,
 * so a key renamed in one must be renamed in the other or sessions already stored lose that value.
 */
#include "kept_session.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace ostrel {

QByteArray KeptSession::toJson() const
{
    const QJsonObject object{{QStringLiteral("access_token"), accessToken},
                             {QStringLiteral("user_id"), userId},
                             {QStringLiteral("tenant_id"), tenantId},
                             {QStringLiteral("display_name"), displayName}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<KeptSession> KeptSession::fromJson(const QByteArray& bytes)
{
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    // Bytes that do not parse give a null document, which also stops here.
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    KeptSession kept;
    kept.accessToken = object.value(QLatin1String("access_token")).toString();
    // toString gives "" for a missing or non-text value, so this one test covers those and an
    // empty token.
    if (kept.accessToken.isEmpty())
        return std::nullopt;
    kept.userId = object.value(QLatin1String("user_id")).toString();
    kept.tenantId = object.value(QLatin1String("tenant_id")).toString();
    kept.displayName = object.value(QLatin1String("display_name")).toString();
    return kept;
}

} // namespace ostrel
