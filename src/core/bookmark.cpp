/*
 * Decodes a bookmark from its JSON object, insisting on an id while title, link and emoji may be
 * missing.
 */
#include "bookmark.h"

#include "json_read.h"

namespace ostrel {

Bookmark Bookmark::fromJson(const QJsonObject& obj)
{
    JsonObjectReader in(obj);
    Bookmark b;
    b.m_id = in.requireText("id");
    b.m_title = in.optText("title");
    b.m_link = in.optText("link");
    b.m_emoji = in.optText("emoji");
    return b;
}

} // namespace ostrel
