/*
 * Reads one thread row from JSON, first the nested conversation and then the parent message, and
 * stops at the first value of the wrong type.
 */
#include "thread_row.h"

#include "json_read.h"

namespace ostrel {

ThreadRow ThreadRow::fromJson(const QJsonObject& obj)
{
    JsonObjectReader in(obj);
    ThreadRow r;
    const QJsonObject conversation = in.optObject("conversation");
    try {
        JsonObjectReader inner(conversation);
        r.m_id = inner.optText("id");
        r.m_kind = inner.optText("kind", QStringLiteral("channel"));
        r.m_name = inner.optText("name");
    } catch (const DecodeError& e) {
        // The inner reader is given just the nested object, so the outer key is supplied here
        // before the error travels on.
        throw e.nestedIn(QStringLiteral("conversation"));
    }
    r.m_ts = in.optText("ts");
    r.m_user = in.optText("user");
    r.m_text = in.optText("text");
    r.m_replyCount = in.optInt("reply_count");
    r.m_hasUnread = in.optBool("has_unread");
    (void)in.optTextList("reply_users");
    (void)in.optText("latest_reply");
    return r;
}

} // namespace ostrel
