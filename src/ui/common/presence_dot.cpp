/*
 * Draws presence dots in two ways: as a child widget that follows the store, and as plain painting
 * for rows that draw themselves. Both end in paintPresenceDot, and both take the corner point from
 * dotCenter, so a painted row and a widget row line up. The widget's size comes from its cutout
 * width, so set the cutout before placePresenceDot, which reads that size. A presence change in
 * the store runs sync, which renames the widget and repaints it when the state flips.
 */
#include "common/presence_dot.h"

#include "app_state.h"
#include "avatar_palette.h"
#include "common/avatar_photos.h"
#include "common/element_keys.h"
#include "common/kavro_avatar.h"
#include "theme/ostrel_theme.h"

#include <QPainter>

#include <cmath>

namespace ostrel {
namespace {

// The centre of the dot's circle for an avatar of `size` with the standard overhang.
qreal dotCenter(int size)
{
    // With a 9-pixel dot and a 2-pixel cutout the outer radius is 6.5. A 20-pixel avatar then
    // gives 20 + 3 - 6.5 = 16.5, so the circle runs from 10 to 23, three pixels past the edge.
    const qreal outer = kPresenceDotSize / 2.0 + kPresenceCutoutWidth;
    return size + kPresenceOverhang - outer;
}

// Without a store the member counts as away.
bool activeIn(const AppState* state, const QString& userId)
{
    return state && isPresenceActive(state->presence(), userId);
}

} // namespace

void placePresenceDot(PresenceDot* dot, int avatarSize)
{
    const qreal c = dotCenter(avatarSize);
    // For a 20-pixel avatar and a 13-pixel dot widget this is 16.5 - 6.5, so the widget goes to
    // (10, 10). A later change of the cutout width resizes the dot without moving it, so it must
    // be placed again.
    dot->move(qRound(c - dot->width() / 2.0), qRound(c - dot->height() / 2.0));
    dot->raise();
}

void paintPresenceDot(QPainter& painter, const QPointF& center, bool active, const QColor& awayRing,
                      const QColor& cutout, qreal cutoutWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal r = kPresenceDotSize / 2.0;
    if (cutout.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(cutout);
        painter.drawEllipse(center, r + cutoutWidth, r + cutoutWidth);
    }
    if (active) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(kPresenceGreen));
        painter.drawEllipse(center, r, r);
    } else {
        // The ring lies inside the 9-pixel circle.
        QPen pen(awayRing, kPresenceRingWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The pen straddles its path, so half its width comes off the radius: 4.5 - 0.8 = 3.7 puts
        // the ring's outer edge at 4.5, level with the filled dot.
        const qreal inner = r - kPresenceRingWidth / 2;
        painter.drawEllipse(center, inner, inner);
    }
    painter.restore();
}

void paintDmAvatar(QPainter& painter, const QPointF& topLeft, const QString& userId, const QString& initials,
                   bool active, const QColor& sidebarBackground, const QColor& awayRing)
{
    const QRectF rect(topLeft, QSizeF(kDmAvatarSize, kDmAvatarSize));
    paintMemberAvatar(painter, rect, userId, initials);
    if (AvatarPhotos::instance().photo(userId, avatarPhotoPx(kDmAvatarSize)).isNull())
        paintAvatarRing(painter, rect, userId, sidebarBackground);
    // The dot is painted last, as its cutout has to cover both the avatar and the ring.
    const qreal c = dotCenter(kDmAvatarSize);
    paintPresenceDot(painter, topLeft + QPointF(c, c), active, awayRing, sidebarBackground,
                     kPresenceCutoutWidth);
}

QString memberInitials(const AppState* state, const QString& userId)
{
    // Through the store's lookup, which also knows the built-in bot (never in the roster).
    const std::optional<User> user = state ? state->user(userId) : std::nullopt;
    return user ? user->initials() : QStringLiteral("?");
}

// ---- PresenceDot ----

PresenceDot::PresenceDot(const AppState* state, const QString& userId, QWidget* parent,
                         const QString& keyPrefix)
    : QWidget(parent)
    , m_state(state)
    , m_userId(userId)
    , m_keyPrefix(keyPrefix)
{
    // Clicks on the dot reach the widget under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    updateSize();
    if (state)
        connect(state, &AppState::changed, this, [this](const ChangeSet& what) {
            if (what.has(StoreChange::presence))
                sync();
        });
    // Needed even though m_active starts false: the first call gives the dot its key.
    sync();
}

void PresenceDot::setCutout(const QColor& color, qreal width)
{
    m_cutout = color;
    m_sidebarCutout = false;
    // An invalid colour also drops the width, so the widget shrinks back to the bare 9 pixels.
    m_cutoutWidth = color.isValid() ? width : 0;
    updateSize();
    update();
}

void PresenceDot::setSidebarCutout(qreal width)
{
    // No colour is stored here; paintEvent reads the sidebar background from the theme each time.
    m_cutout = {};
    m_sidebarCutout = true;
    m_cutoutWidth = width;
    updateSize();
    update();
}

void PresenceDot::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void PresenceDot::updateSize()
{
    // A 2-pixel cutout gives 13. Rounding up keeps a fractional width from being clipped.
    const int side = static_cast<int>(std::ceil(kPresenceDotSize + 2 * m_cutoutWidth));
    setFixedSize(side, side);
}

void PresenceDot::sync()
{
    const bool active = activeIn(m_state, m_userId);
    const QString key = keys::presence(m_keyPrefix, m_userId, active);
    if (objectName() != key)
        setObjectName(key);
    if (active == m_active)
        return;
    m_active = active;
    update();
}

void PresenceDot::paintEvent(QPaintEvent*)
{
    const OstrelTheme& theme = OstrelTheme::of(this);
    QPainter painter(this);
    const QColor ring = m_highlighted ? fixedColor(kInkOnFill) : theme.presenceAway;
    const QColor cutout = m_sidebarCutout ? theme.sidebarBackground : m_cutout;
    paintPresenceDot(painter, QRectF(rect()).center(), m_active, ring, cutout, m_cutoutWidth);
}

} // namespace ostrel
