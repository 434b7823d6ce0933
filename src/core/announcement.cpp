/*
 * Decodes an announcement from JSON; the id is checked only for being there, then dropped.
 */
#include "announcement.h"

#include "json_read.h"

namespace ostrel {

Announcement Announcement::fromJson(const QJsonObject& obj)
{
    JsonObjectReader in(obj);
    (void)in.requireText("id");
    Announcement a;
    a.m_text = in.optText("text");
    a.m_level = in.optText("level", QStringLiteral("info"));
    return a;
}

} // namespace ostrel
