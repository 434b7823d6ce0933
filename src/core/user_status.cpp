/*
 * Reads a status from JSON and counts it as set by emoji or text; an expiry alone does not count.
 */
#include "user_status.h"

#include "json_read.h"

namespace ostrel {

UserStatus UserStatus::fromJson(const QJsonObject& obj)
{
    JsonObjectReader in(obj);
    UserStatus s;
    s.m_emoji = in.optText("emoji");
    s.m_text = in.optText("text");
    s.m_expiresAt = in.maybeText("expires_at");
    return s;
}

bool UserStatus::isSet() const
{
    return !m_emoji.isEmpty() || !m_text.isEmpty();
}

} // namespace ostrel
