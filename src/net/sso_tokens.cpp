/*
 * Turns the sign-in exchange's JSON object into an SsoTokens, checking the token first so that an
 * answer without one throws before the other fields are read.
 */
#include "sso_tokens.h"

#include "json_read.h"

namespace ostrel {

namespace {

QString textOrEmpty(const QJsonObject& obj, QLatin1StringView key)
{
    // A missing key gives an undefined value, which is not a string, so absence, null and numbers
    // all end as the empty string.
    const QJsonValue v = obj.value(key);
    return v.isString() ? v.toString() : QString();
}

} // namespace

SsoTokens parseSsoExchange(const QJsonObject& obj)
{
    SsoTokens tokens;
    tokens.accessToken = textOrEmpty(obj, QLatin1StringView("access_token"));
    if (tokens.accessToken.isEmpty())
        throw DecodeError(QStringLiteral("access_token"),
                          QStringLiteral("sso-exchange response has no access_token"));
    tokens.userId = textOrEmpty(obj, QLatin1StringView("user_id"));
    tokens.tenantId = textOrEmpty(obj, QLatin1StringView("tenant_id"));
    tokens.displayName = textOrEmpty(obj, QLatin1StringView("display_name"));
    const QJsonValue autoName = obj.value(QLatin1StringView("display_name_auto"));
    tokens.displayNameAuto = autoName.isBool() && autoName.toBool();
    return tokens;
}

} // namespace ostrel
