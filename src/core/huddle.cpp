#include "huddle.h"

#include "json_read.h"

#include <algorithm>

HuddleParticipant HuddleParticipant::fromJson(const QJsonObject& obj)
{
    HuddleParticipant p;
    p.m_user = requireText(obj, "user");
    p.m_isMuted = optBool(obj, "is_muted");
    (void)optBool(obj, "video_on");
    return p;
}

Huddle Huddle::fromJson(const QJsonObject& obj)
{
    (void)requireText(obj, "id");
    Huddle h;
    h.m_participants = optRecordList<HuddleParticipant>(obj, "participants");
    h.m_topic = optText(obj, "topic");
    (void)optText(obj, "conversation_id");
    (void)optText(obj, "started_by");
    return h;
}

bool Huddle::hasUser(QStringView userId) const
{
    return std::any_of(m_participants.cbegin(), m_participants.cend(),
                       [userId](const HuddleParticipant& p) { return p.user() == userId; });
}
