#include "canvas_unfurl.h"

#include "json_read.h"

CanvasUnfurl CanvasUnfurl::fromJson(const QJsonObject& obj)
{
    CanvasUnfurl u;
    u.m_id = optText(obj, "id");
    u.m_url = optText(obj, "url");
    u.m_title = optText(obj, "title");
    u.m_description = optText(obj, "description");
    u.m_imageUrl = optText(obj, "image_url");
    return u;
}
