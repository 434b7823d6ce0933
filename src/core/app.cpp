/*
 * Decodes one app from JSON; only the id is required, the rest is optional.
 */
#include "app.h"

#include "json_read.h"

namespace ostrel {

App App::fromJson(const QJsonObject& obj)
{
    JsonObjectReader in(obj);
    App a;
    a.m_id = in.requireText("id");
    a.m_name = in.optText("name");
    a.m_iconEmoji = in.optText("icon_emoji");
    return a;
}

} // namespace ostrel
