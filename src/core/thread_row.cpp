#include "thread_row.h"

#include "json_read.h"

ThreadRow ThreadRow::fromJson(const QJsonObject& obj)
{
    ThreadRow r;
    const QJsonObject conversation = optObject(obj, "conversation");
    try {
        r.m_id = optText(conversation, "id");
        r.m_kind = optText(conversation, "kind", QStringLiteral("channel"));
        r.m_name = optText(conversation, "name");
    } catch (const DecodeError& e) {
        throw e.nestedIn(QStringLiteral("conversation"));
    }
    r.m_ts = optText(obj, "ts");
    r.m_user = optText(obj, "user");
    r.m_text = optText(obj, "text");
    r.m_replyCount = optInt(obj, "reply_count");
    r.m_hasUnread = optBool(obj, "has_unread");
    (void)optTextList(obj, "reply_users");
    (void)optText(obj, "latest_reply");
    return r;
}
