#include "profile.h"

#include "json_read.h"

Profile Profile::fromJson(const QJsonObject& obj)
{
    Profile p;
    p.m_displayName = optText(obj, "display_name");
    p.m_title = optText(obj, "title");
    p.m_phone = optText(obj, "phone");
    p.m_pronouns = optText(obj, "pronouns");
    p.m_timezone = optText(obj, "timezone");
    return p;
}
