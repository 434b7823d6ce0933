#pragma once
// Presence: the 9-pixel dot (filled green for an active member, a ring otherwise) and the helpers
// that place and paint it on an avatar's bottom-right corner.

#include "common/element_keys.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

class QPainter;
class QPointF;

namespace ostrel {

class AppState;

class KavroAvatar;

inline constexpr int kPresenceDotSize = 9;
inline constexpr qreal kPresenceRingWidth = 1.6;

// Paints the dot centred on `center`: filled green when active, else a ring in `awayRing`. A valid
// `cutout` first paints a circle `cutoutWidth` wider on every side, so the dot looks cut out of
// whatever lies under it.
void paintPresenceDot(QPainter& painter, const QPointF& center, bool active, const QColor& awayRing,
                      const QColor& cutout = {}, qreal cutoutWidth = 0);

// The member's presence dot, following the store: its key is "{prefix}{id}-active" or
// "{prefix}{id}-away". With a cutout colour it also paints the circle around the dot.
class PresenceDot : public QWidget
{
    Q_OBJECT
public:
    PresenceDot(const AppState* state, const QString& userId, QWidget* parent = nullptr,
                const QString& keyPrefix = keys::presencePrefix);

    // The circle around the dot, `width` pixels on every side; an invalid colour removes it.
    void setCutout(const QColor& color, qreal width);
    // The same in the current palette's sidebar background, following palette changes.
    void setSidebarCutout(qreal width);
    // The away ring in white instead of the theme's muted ring (a highlighted row).
    void setHighlighted(bool highlighted);

    [[nodiscard]] bool isActive() const { return m_active; }
    [[nodiscard]] const QString& userId() const { return m_userId; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();
    void updateSize();

    QPointer<const AppState> m_state;
    QString m_userId;
    QString m_keyPrefix;
    bool m_active = false;
    bool m_highlighted = false;
    QColor m_cutout;
    bool m_sidebarCutout = false;
    qreal m_cutoutWidth = 0;
};

// How far the dot's circle reaches past an avatar's right and bottom edges, and its width around
// the dot.
inline constexpr int kPresenceOverhang = 3;
inline constexpr qreal kPresenceCutoutWidth = 2;
// The sidebar direct-message avatar's side.
inline constexpr int kDmAvatarSize = 20;

// Places `dot` (sized for its cutout) with its centre on the corner point of an avatar of
// `avatarSize` at the widget's origin, above the avatar.
void placePresenceDot(PresenceDot* dot, int avatarSize);

// Paints a sidebar direct-message avatar (20 px at `topLeft`) with its cut-out presence dot, for
// painted rows; it takes (20 + kPresenceOverhang) pixels square.
void paintDmAvatar(QPainter& painter, const QPointF& topLeft, const QString& userId, const QString& initials,
                   bool active, const QColor& sidebarBackground, const QColor& awayRing);

// The initials an avatar shows for a member id: the member's own (the bot's included), or "?" when
// unknown.
[[nodiscard]] QString memberInitials(const AppState* state, const QString& userId);

} // namespace ostrel
