/*
 * Decodes a stored search from JSON, insisting on its id but letting name and query be absent.
 */
#include "saved_search.h"

#include "json_read.h"

namespace ostrel {

SavedSearch SavedSearch::fromJson(const QJsonObject& obj)
{
    JsonObjectReader in(obj);
    SavedSearch s;
    s.m_id = in.requireText("id");
    s.m_name = in.optText("name");
    s.m_query = in.optText("query");
    return s;
}

} // namespace ostrel
