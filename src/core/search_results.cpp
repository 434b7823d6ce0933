#include "search_results.h"

#include "json_read.h"

SearchHit SearchHit::fromJson(const QJsonObject& obj)
{
    SearchHit h;
    h.m_channel = requireText(obj, "channel");
    h.m_ts = requireText(obj, "ts");
    h.m_channelName = optText(obj, "channel_name");
    h.m_user = optText(obj, "user");
    // Both are checked; the excerpt wins when present.
    const std::optional<QString> headline = maybeText(obj, "headline");
    const QString text = optText(obj, "text");
    h.m_headline = headline.value_or(text);
    h.m_isPrivate = optBool(obj, "is_private");
    return h;
}

SearchResults SearchResults::fromJson(const QJsonObject& obj)
{
    SearchResults r;
    r.m_messages = optRecordList<SearchHit>(obj, "messages");
    r.m_filters = optObject(obj, "filters");
    return r;
}
