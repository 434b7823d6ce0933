#include "bookmark.h"

#include "json_read.h"

Bookmark Bookmark::fromJson(const QJsonObject& obj)
{
    Bookmark b;
    b.m_id = requireText(obj, "id");
    b.m_title = optText(obj, "title");
    b.m_link = optText(obj, "link");
    b.m_emoji = optText(obj, "emoji");
    return b;
}
