/*
 * Stacks a PresenceDot on a KavroAvatar inside a fixed square that leaves room for the dot's
 * overhang. The two follow the store separately: the dot listens for presence changes itself,
 * while this widget refreshes the avatar's initials when members change.
 */
#include "common/presence_avatar.h"

#include "app_state.h"
#include "common/element_keys.h"
#include "common/kavro_avatar.h"
#include "common/presence_dot.h"

namespace ostrel {
namespace {

constexpr int kPresenceAvatarSize = 28;

} // namespace

PresenceAvatar::PresenceAvatar(const AppState* state, const QString& userId, const QColor& ringColour,
                               bool highlighted, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_userId(userId)
    , m_ringColour(ringColour)
    , m_avatar(new KavroAvatar(userId, memberInitials(state, userId), kPresenceAvatarSize, this))
    , m_dot(new PresenceDot(state, userId, this, keys::quickSwitcherPresencePrefix))
{
    setFixedSize(kPresenceAvatarSize + kPresenceOverhang, kPresenceAvatarSize + kPresenceOverhang);
    // Must precede placePresenceDot(), because the cutout sets the dot's size and the placement
    // reads it. Here the dot is 9 + 2 * 2 = 13 wide and lands at 18, so it ends at 31, the
    // holder's edge (28 + 3).
    m_dot->setCutout(ringColour, kPresenceCutoutWidth);
    m_dot->setHighlighted(highlighted);
    placePresenceDot(m_dot, kPresenceAvatarSize);
    if (state)
        connect(state, &AppState::changed, this, [this](const ChangeSet& what) {
            if (what.has(StoreChange::members))
                sync();
        });
}

void PresenceAvatar::setRingColour(const QColor& colour)
{
    m_ringColour = colour;
    // The cutout width stays the same, so a valid colour leaves the dot's size and place
    // unchanged.
    m_dot->setCutout(colour, kPresenceCutoutWidth);
}

void PresenceAvatar::setHighlighted(bool highlighted)
{
    m_dot->setHighlighted(highlighted);
}

void PresenceAvatar::sync()
{
    m_avatar->setMember(m_userId, memberInitials(m_state, m_userId));
}

} // namespace ostrel
