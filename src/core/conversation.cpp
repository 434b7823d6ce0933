/*
 * Turns a JSON object into a conversation value and answers questions derived from its fields. The
 * kind text alone decides what counts as a direct message, so an unrecognised kind behaves like a
 * channel there. Values have no setters: an update goes through copyWith, which leaves the
 * original untouched.
 */
#include "conversation.h"

#include "json_read.h"

namespace ostrel {

Conversation Conversation::fromJson(const QJsonObject& obj)
{
    JsonObjectReader in(obj);
    Conversation c;
    c.m_id = in.requireText("id");
    c.m_kind = in.optText("kind", QStringLiteral("channel"));
    c.m_name = in.optText("name");
    c.m_isPrivate = in.optBool("is_private");
    c.m_topic = in.optText("topic");
    c.m_purpose = in.optText("purpose");
    c.m_memberIds = in.optTextList("member_ids");
    c.m_memberCount = in.optInt("member_count");
    c.m_isMember = in.optBool("is_member");
    c.m_lastRead = in.optText("last_read");
    c.m_latestTs = in.optText("latest_ts");
    c.m_unreadDisplay = in.optInt("unread_count_display");
    c.m_badgeCount = in.optInt("badge_count");
    c.m_isMuted = in.optBool("is_muted");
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
    // With 3 unread and a badge count of 0 the dot shows; a badge count of 1 or muting hides it.
    return m_unreadDisplay > 0 && !m_isMuted && m_badgeCount < 1;
}

Conversation Conversation::copyWith(const Changes& changes) const
{
    Conversation c = *this;
    // Presence decides, not the value: a badgeCount of 0 or an empty lastRead still overwrites the
    // old one.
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

} // namespace ostrel
