#include "open_plan.h"

#include "json_read.h"

OpenPlan OpenPlan::fromJson(const QJsonObject& obj)
{
    OpenPlan p;
    p.m_startAt = optText(obj, "start_at");
    p.m_startAtNewest = optBool(obj, "start_at_newest", true);
    p.m_dividerTs = optText(obj, "divider_ts");
    p.m_markedRead = optBool(obj, "marked_read");
    p.m_lastRead = optText(obj, "last_read");
    // Checked so a malformed plan fails, but the client has no use for them.
    (void)optText(obj, "mark_as_read");
    (void)optInt(obj, "unread_at_open");
    return p;
}
