#include "message.h"

#include "json_read.h"

#include <limits>

Reaction Reaction::fromJson(const QJsonObject& obj)
{
    Reaction r;
    r.m_name = requireText(obj, "name");
    r.m_count = optInt(obj, "count");
    r.m_users = optTextList(obj, "users");
    r.m_reacted = optBool(obj, "reacted");
    return r;
}

Message Message::fromJson(const QJsonObject& obj)
{
    Message m;
    m.m_ts = requireText(obj, "ts");
    m.m_channel = optText(obj, "channel");
    m.m_user = optText(obj, "user");
    m.m_text = optText(obj, "text");
    m.m_subtype = optText(obj, "subtype");
    m.m_threadTs = optText(obj, "thread_ts");
    m.m_isThreadBroadcast = optBool(obj, "is_thread_broadcast");
    m.m_replyCount = optInt(obj, "reply_count");
    m.m_replyUsers = optTextList(obj, "reply_users");
    m.m_editedAt = maybeText(obj, "edited_at");
    m.m_deletedAt = maybeText(obj, "deleted_at");
    m.m_reactions = optRecordList<Reaction>(obj, "reactions");
    m.m_blocks = optList(obj, "blocks");
    return m;
}

qint64 Message::tsSeconds(const QString& ts)
{
    // The seconds end at the first point after the first character; a leading point belongs to them,
    // which makes such a ts not a number.
    const qsizetype dot = ts.indexOf(QLatin1Char('.'), 1);
    const QStringView whole = dot < 0 ? QStringView(ts) : QStringView(ts).left(dot);
    qsizetype i = 0;
    bool negative = false;
    if (!whole.isEmpty() && (whole.front() == QLatin1Char('-') || whole.front() == QLatin1Char('+'))) {
        negative = whole.front() == QLatin1Char('-');
        i = 1;
    }
    if (i >= whole.size())
        return 0;
    qint64 value = 0;
    for (; i < whole.size(); ++i) {
        const char16_t c = whole.at(i).unicode();
        if (c < u'0' || c > u'9')
            return 0;
        const int digit = c - u'0';
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

QDateTime Message::time() const
{
    return QDateTime::fromSecsSinceEpoch(tsSeconds(m_ts));
}

Message Message::copyWith(const Changes& changes) const
{
    Message m = *this;
    if (changes.reactions)
        m.m_reactions = *changes.reactions;
    if (changes.replyCount)
        m.m_replyCount = *changes.replyCount;
    if (changes.replyUsers)
        m.m_replyUsers = *changes.replyUsers;
    return m;
}
