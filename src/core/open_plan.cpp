#include "open_plan.h"

#include "json_read.h"

namespace ostrel {

OpenPlan OpenPlan::fromJson(const QJsonObject& obj)
{
    JsonObjectReader in(obj);
    OpenPlan p;
    p.m_startAt = in.optText("start_at");
    p.m_startAtNewest = in.optBool("start_at_newest", true);
    p.m_dividerTs = in.optText("divider_ts");
    p.m_markedRead = in.optBool("marked_read");
    p.m_lastRead = in.optText("last_read");
    // Checked so a malformed plan fails, but the client has no use for them.
    (void)in.optText("mark_as_read");
    (void)in.optInt("unread_at_open");
    return p;
}

} // namespace ostrel
