/*
 * Reads five optional text keys into a local Profile, so a DecodeError leaves no partly filled
 * object behind.
 */
#include "profile.h"

#include "json_read.h"

namespace ostrel {

Profile Profile::fromJson(const QJsonObject& obj)
{
    JsonObjectReader in(obj);
    Profile p;
    p.m_displayName = in.optText("display_name");
    p.m_title = in.optText("title");
    p.m_phone = in.optText("phone");
    p.m_pronouns = in.optText("pronouns");
    p.m_timezone = in.optText("timezone");
    return p;
}

} // namespace ostrel
