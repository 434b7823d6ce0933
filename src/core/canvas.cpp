/*
 * Decodes a canvas from its JSON object; a missing id, title or body is no error.
 */
#include "canvas.h"

#include "json_read.h"

namespace ostrel {

Canvas Canvas::fromJson(const QJsonObject& obj)
{
    JsonObjectReader in(obj);
    Canvas c;
    c.m_id = in.optText("id");
    c.m_title = in.optText("title");
    c.m_body = in.optText("body");
    return c;
}

} // namespace ostrel
