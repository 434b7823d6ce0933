/*
 * Decodes a link preview from its JSON object; no key is required, and the image address comes
 * from the "image_url" key.
 */
#include "canvas_unfurl.h"

#include "json_read.h"

namespace ostrel {

CanvasUnfurl CanvasUnfurl::fromJson(const QJsonObject& obj)
{
    JsonObjectReader in(obj);
    CanvasUnfurl u;
    u.m_id = in.optText("id");
    u.m_url = in.optText("url");
    u.m_title = in.optText("title");
    u.m_description = in.optText("description");
    u.m_imageUrl = in.optText("image_url");
    return u;
}

} // namespace ostrel
