#include "app.h"

#include "json_read.h"

App App::fromJson(const QJsonObject& obj)
{
    App a;
    a.m_id = requireText(obj, "id");
    a.m_name = optText(obj, "name");
    a.m_iconEmoji = optText(obj, "icon_emoji");
    return a;
}
