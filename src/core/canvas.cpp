#include "canvas.h"

#include "json_read.h"

Canvas Canvas::fromJson(const QJsonObject& obj)
{
    Canvas c;
    c.m_id = optText(obj, "id");
    c.m_title = optText(obj, "title");
    c.m_body = optText(obj, "body");
    return c;
}
