#include "user_status.h"

#include "json_read.h"

UserStatus UserStatus::fromJson(const QJsonObject& obj)
{
    UserStatus s;
    s.m_emoji = optText(obj, "emoji");
    s.m_text = optText(obj, "text");
    s.m_expiresAt = maybeText(obj, "expires_at");
    return s;
}

bool UserStatus::isSet() const
{
    return !m_emoji.isEmpty() || !m_text.isEmpty();
}
