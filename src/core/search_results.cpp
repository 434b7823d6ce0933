#include "search_results.h"

#include "json_read.h"

namespace ostrel {

SearchHit SearchHit::fromJson(const QJsonObject& obj)
{
    JsonObjectReader in(obj);
    SearchHit h;
    h.m_channel = in.requireText("channel");
    h.m_ts = in.requireText("ts");
    h.m_channelName = in.optText("channel_name");
    h.m_user = in.optText("user");
    // Both are checked; the excerpt wins when present.
    const std::optional<QString> headline = in.maybeText("headline");
    const QString text = in.optText("text");
    h.m_headline = headline.value_or(text);
    h.m_isPrivate = in.optBool("is_private");
    // A thread's root names itself as its thread: only a reply is one.
    const QString thread = in.optText("thread_ts");
    if (thread != h.m_ts)
        h.m_threadTs = thread;
    return h;
}

SearchResults SearchResults::fromJson(const QJsonObject& obj)
{
    JsonObjectReader in(obj);
    SearchResults r;
    // A hit that fails to decode makes the whole answer fail, as the exception is not caught here.
    r.m_messages = in.optRecordList<SearchHit>("messages");
    r.m_filters = in.optObject("filters");
    return r;
}

} // namespace ostrel
