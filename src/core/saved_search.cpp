#include "saved_search.h"

#include "json_read.h"

SavedSearch SavedSearch::fromJson(const QJsonObject& obj)
{
    SavedSearch s;
    s.m_id = requireText(obj, "id");
    s.m_name = optText(obj, "name");
    s.m_query = optText(obj, "query");
    return s;
}
