/*
 * Draws member avatars, both into a caller's painter and as a widget, and keeps the widget's photo
 * in step with the AvatarPhotos store. paintAvatar() does the drawing for both:
 * paintMemberAvatar() looks the photo up at each paint, while the widget paints from its own
 * m_photo. refreshPhoto() and the store's two signals replace that copy. The ring is a second pass
 * over the finished initials tile.
 */
#include "common/kavro_avatar.h"

#include "avatar_palette.h"
#include "common/avatar_photos.h"
#include "theme/fonts.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ostrel {
namespace {

qreal cornerRadius(qreal size)
{
    return size * 0.2;
}

// Relative luminance as WCAG defines it, from 0 for black to 1 for white: each sRGB channel is
// made linear before the weighted sum, and alpha plays no part.
qreal luminance(const QColor& c)
{
    const auto channel = [](qreal v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Below this contrast ratio a tile's edge does not show against what is around it.
constexpr qreal kRingBelowContrast = 1.5;

} // namespace

void paintAvatar(QPainter& painter, const QRectF& rect, const QString& userId, const QString& initials,
                 const QImage& photo)
{
    // The painter is the caller's, so both ways out restore it; a clip left behind would cut off
    // what is painted next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal side = std::min(rect.width(), rect.height());
    QPainterPath shape;
    shape.addRoundedRect(rect, cornerRadius(side), cornerRadius(side));

    if (!photo.isNull()) {
        // The tile's colour under the photo: a photo with transparent corners (a round one) keeps
        // the rounded square's outline, so every avatar has one shape.
        painter.fillPath(shape, QColor::fromRgba(avatarColor(userId)));
        // Scale to cover the square and crop the middle.
        const QSizeF src = photo.size();
        // The larger ratio covers the square on both axes. A 200 × 100 photo in a 40 × 40 rect
        // gives max(0.2, 0.4) = 0.4, so 100 × 100 photo pixels show, starting at (50, 0).
        const qreal scale = std::max(rect.width() / src.width(), rect.height() / src.height());
        const QSizeF shown(rect.width() / scale, rect.height() / scale);
        const QRectF source(QPointF((src.width() - shown.width()) / 2, (src.height() - shown.height()) / 2),
                            shown);
        painter.setClipPath(shape);
        painter.drawImage(rect, photo, source);
        painter.restore();
        return;
    }

    painter.fillPath(shape, QColor::fromRgba(avatarColor(userId)));
    painter.setPen(fixedColor(kInkOnFill));
    // A 40-pixel tile gets size 18; the floor of 1 keeps a tiny tile from asking for size 0.
    painter.setFont(TextStyle::initials.at(std::max(1, qRound(side * 0.45))).font());
    painter.drawText(rect, Qt::AlignCenter, initials);
    painter.restore();
}

void paintMemberAvatar(QPainter& painter, const QRectF& rect, const QString& userId, const QString& initials)
{
    const int px = avatarPhotoPx(std::min(rect.width(), rect.height()));
    paintAvatar(painter, rect, userId, initials, AvatarPhotos::instance().photo(userId, px));
}

bool avatarNeedsRing(const QString& userId, const QColor& surround)
{
    if (!surround.isValid())
        return false;
    const qreal a = luminance(QColor::fromRgba(avatarColor(userId)));
    const qreal b = luminance(surround);
    // Luminances 0.05 and 0.02 give 0.10 / 0.07, about 1.43, so a ring is needed; 0.05 and 0.12
    // give 1.7 and it is not.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05) < kRingBelowContrast;
}

void paintAvatarRing(QPainter& painter, const QRectF& rect, const QString& userId, const QColor& surround)
{
    if (!avatarNeedsRing(userId, surround))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ring = luminance(surround) < 0.18 ? fixedColor(kInkOnFill) : fixedColor(kVeil);
    ring.setAlphaF(0.6);
    painter.setPen(QPen(ring, 1));
    painter.setBrush(Qt::NoBrush);
    const qreal side = std::min(rect.width(), rect.height());
    // A 1-pixel pen straddles its path, so the half-pixel inset keeps the whole line inside the
    // tile, and the radius shrinks by the same half to follow the tile's corner.
    const QRectF edge = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(edge, cornerRadius(side) - 0.5, cornerRadius(side) - 0.5);
    painter.restore();
}

KavroAvatar::KavroAvatar(const QString& userId, const QString& initials, int size, QWidget* parent)
    : QWidget(parent)
    , m_userId(userId)
    , m_initials(initials)
    , m_size(size)
{
    setFixedSize(size, size);
    AvatarPhotos& photos = AvatarPhotos::instance();
    connect(&photos, &AvatarPhotos::photoReady, this, &KavroAvatar::onPhotoReady);
    connect(&photos, &AvatarPhotos::photoFailed, this, &KavroAvatar::onPhotoFailed);
    refreshPhoto();
}

int KavroAvatar::photoPx() const
{
    return avatarPhotoPx(m_size);
}

void KavroAvatar::setMember(const QString& userId, const QString& initials)
{
    if (userId == m_userId && initials == m_initials)
        return;
    m_userId = userId;
    m_initials = initials;
    refreshPhoto();
    update();
}

void KavroAvatar::refreshPhoto()
{
    AvatarPhotos& photos = AvatarPhotos::instance();
    // photo() goes first because it can start the fetch that isLoading() then reports. Asked the
    // other way round, a photo about to load would look like one that never comes, and the old
    // frame would be dropped.
    const QImage photo = photos.photo(m_userId, photoPx());
    if (!photo.isNull() || !photos.isLoading(m_userId, photoPx()))
        m_photo = photo; // ready, or never coming: the tile
    // Otherwise the old frame stays until the new one arrives.
}

void KavroAvatar::onPhotoReady(const QString& userId, int px)
{
    // The store also reports other members and other sizes; neither changes what this avatar
    // shows.
    if (userId != m_userId || px != photoPx())
        return;
    refreshPhoto();
    update();
}

void KavroAvatar::onPhotoFailed(const QString& userId)
{
    if (userId != m_userId)
        return;
    // The signal carries no size, so a failure for this member at whatever size brings back the
    // tile.
    m_photo = {};
    update();
}

void KavroAvatar::setSurround(const QColor& surround)
{
    if (surround == m_surround)
        return;
    m_surround = surround;
    update();
}

void KavroAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF rect(0, 0, m_size, m_size);
    paintAvatar(painter, rect, m_userId, m_initials, m_photo);
    if (m_photo.isNull())
        paintAvatarRing(painter, rect, m_userId, m_surround);
}

} // namespace ostrel
