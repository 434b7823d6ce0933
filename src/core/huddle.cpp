/*
 * Decodes huddles and their participants from JSON and tells whether a member is taking part.
 */
#include "huddle.h"

#include "json_read.h"

#include <algorithm>

namespace ostrel {

HuddleParticipant HuddleParticipant::fromJson(const QJsonObject& obj)
{
    // Values that are read and then dropped are still checked, so a wrong type in them rejects the
    // participant.
    JsonObjectReader in(obj);
    HuddleParticipant p;
    p.m_user = in.requireText("user");
    p.m_isMuted = in.optBool("is_muted");
    (void)in.optBool("video_on");
    return p;
}

Huddle Huddle::fromJson(const QJsonObject& obj)
{
    JsonObjectReader in(obj);
    (void)in.requireText("id");
    Huddle h;
    h.m_participants = in.optRecordList<HuddleParticipant>("participants");
    h.m_topic = in.optText("topic");
    (void)in.optText("conversation_id");
    (void)in.optText("started_by");
    return h;
}

bool Huddle::hasUser(QStringView userId) const
{
    // The search is linear and false for a huddle without participants.
    return std::any_of(m_participants.cbegin(), m_participants.cend(),
                       [userId](const HuddleParticipant& p) { return p.user() == userId; });
}

} // namespace ostrel
