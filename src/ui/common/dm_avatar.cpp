/*
 * Pairs an avatar with a presence dot in one fixed square, and recomputes the avatar's initials
 * when the state reports changed members.
 */
#include "common/dm_avatar.h"

#include "app_state.h"
#include "common/element_keys.h"
#include "common/kavro_avatar.h"
#include "common/presence_dot.h"

namespace ostrel {

DMAvatar::DMAvatar(const AppState* state, const QString& userId, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_userId(userId)
    , m_avatar(new KavroAvatar(userId, memberInitials(state, userId), kDmAvatarSize, this))
    , m_dot(new PresenceDot(state, userId, this))
{
    setFixedSize(kDmAvatarSize + kPresenceOverhang, kDmAvatarSize + kPresenceOverhang);
    m_avatar->setObjectName(keys::dmAvatar(userId));
    m_dot->setSidebarCutout(kPresenceCutoutWidth);
    // The dot was created after the avatar, so as the later sibling it is painted on top.
    placePresenceDot(m_dot, kDmAvatarSize);
    // Without a state the initials stay as first computed.
    if (state)
        connect(state, &AppState::changed, this, [this](const ChangeSet& what) {
            if (what.has(StoreChange::members))
                sync();
        });
}

void DMAvatar::sync()
{
    m_avatar->setMember(m_userId, memberInitials(m_state, m_userId));
}

} // namespace ostrel
