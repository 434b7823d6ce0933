#include "announcement.h"

#include "json_read.h"

Announcement Announcement::fromJson(const QJsonObject& obj)
{
    (void)requireText(obj, "id");
    Announcement a;
    a.m_text = optText(obj, "text");
    a.m_level = optText(obj, "level", QStringLiteral("info"));
    return a;
}
