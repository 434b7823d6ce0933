#pragma once
// The answer of the sign-in code exchange.

#include <QJsonObject>
#include <QString>

namespace ostrel {

struct SsoTokens
{
    QString accessToken;
    QString userId;
    QString tenantId;
    QString displayName;
    // The server made the name up; the member is asked for a better one on first entry.
    bool displayNameAuto = false;
};

// Lenient except for the token: a missing, non-text or empty "access_token" throws DecodeError with
// the reason "sso-exchange response has no access_token"; the other texts read as "" when they are
// missing or not texts, and the flag is true only for the JSON literal true.
[[nodiscard]] SsoTokens parseSsoExchange(const QJsonObject& obj);

} // namespace ostrel
