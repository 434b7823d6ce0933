#include "conversation.h"

#include "json_read.h"

Conversation Conversation::fromJson(const QJsonObject& obj)
{
    Conversation c;
    c.m_id = requireText(obj, "id");
    c.m_kind = optText(obj, "kind", QStringLiteral("channel"));
    c.m_name = optText(obj, "name");
    c.m_isPrivate = optBool(obj, "is_private");
    c.m_topic = optText(obj, "topic");
    c.m_purpose = optText(obj, "purpose");
    c.m_memberIds = optTextList(obj, "member_ids");
    c.m_memberCount = optInt(obj, "member_count");
    c.m_isMember = optBool(obj, "is_member");
    c.m_lastRead = optText(obj, "last_read");
    c.m_latestTs = optText(obj, "latest_ts");
    c.m_unreadDisplay = optInt(obj, "unread_count_display");
    c.m_badgeCount = optInt(obj, "badge_count");
    c.m_isMuted = optBool(obj, "is_muted");
    return c;
}

bool Conversation::isDM() const
{
    return m_kind == QLatin1StringView("im") || isGroupDM();
}

bool Conversation::isGroupDM() const
{
    return m_kind == QLatin1StringView("mpim");
}

bool Conversation::hasBadgeDot() const
{
    return m_unreadDisplay > 0 && !m_isMuted && m_badgeCount < 1;
}

Conversation Conversation::copyWith(const Changes& changes) const
{
    Conversation c = *this;
    if (changes.badgeCount)
        c.m_badgeCount = *changes.badgeCount;
    if (changes.lastRead)
        c.m_lastRead = *changes.lastRead;
    if (changes.latestTs)
        c.m_latestTs = *changes.latestTs;
    if (changes.memberCount)
        c.m_memberCount = *changes.memberCount;
    if (changes.unreadDisplay)
        c.m_unreadDisplay = *changes.unreadDisplay;
    return c;
}
