/*
 * Turns a server record into a value object, compares such objects and derives changed copies from
 * them. One templated decoder serves both JSON readers, so a record gets the same fields and
 * defaults whichever way it arrives. There are no setters: a local change goes through copyWith,
 * whose result still shares its untouched texts with the source, and sameAs uses that sharing to
 * compare the two cheaply.
 */
#include "conversation.h"

#include "json_bytes.h"
#include "json_read.h"

namespace ostrel {

Conversation Conversation::fromJson(const QJsonObject& obj)
{
    JsonObjectReader in(obj);
    return readFrom(in);
}

template <typename In> Conversation Conversation::readFrom(In& in)
{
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

// The template's body is in this file, so other files can link only against the reader types
// instantiated here. A new reader needs its own line.
template Conversation Conversation::readFrom<JsonObjectReader>(JsonObjectReader&);
template Conversation Conversation::readFrom<JsonBytesObject>(JsonBytesObject&);

namespace {

bool sameText(const QString& a, const QString& b)
{
    // The sizes are compared too, because two strings can start at the same address and differ in
    // length. Separately stored texts fall through to a full comparison.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

} // namespace

bool Conversation::sameAs(const Conversation& other) const
{
    // Numbers and flags come first, so most changes end the chain before a text is looked at.
    // Unlike the defaulted ==, this list is kept by hand: a field left out would make differing
    // records compare as the same.
    return m_memberCount == other.m_memberCount && m_unreadDisplay == other.m_unreadDisplay &&
           m_badgeCount == other.m_badgeCount && m_isPrivate == other.m_isPrivate &&
           m_isMember == other.m_isMember && m_isMuted == other.m_isMuted && sameText(m_id, other.m_id) &&
           sameText(m_latestTs, other.m_latestTs) && sameText(m_lastRead, other.m_lastRead) &&
           sameText(m_kind, other.m_kind) && sameText(m_name, other.m_name) &&
           sameText(m_topic, other.m_topic) && sameText(m_purpose, other.m_purpose) &&
           (m_memberIds.isSharedWith(other.m_memberIds) || m_memberIds == other.m_memberIds);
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
    // What counts is whether the optional is set, not its value, so a badgeCount of 0 clears the
    // badge while an unset one keeps it.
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
