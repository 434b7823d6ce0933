#pragma once
// A member's avatar: the photo when there is one, else a tile of the member's palette colour with
// the initials in white. Both are squares with slightly rounded corners.

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

class QPainter;
class QRectF;

namespace ostrel {

// Paints the avatar into `rect`: `photo` scaled to cover the rounded square when it is not null,
// else the initials tile.
void paintAvatar(QPainter& painter, const QRectF& rect, const QString& userId, const QString& initials,
                 const QImage& photo = {});

// Paints the member's avatar as it stands in the photo store, starting the photo's fetch when it
// is due. Painted lists call this and repaint on AvatarPhotos::photoReady.
void paintMemberAvatar(QPainter& painter, const QRectF& rect, const QString& userId, const QString& initials);

// A 1-pixel ring just inside the edge of the initials tile painted in `rect` when its colour is too
// close to the `surround` it stands on for the edge to show (an aubergine tile on the aubergine
// sidebar): light on a dark surround, dark on a light one. Nothing for a photo, or a tile that stands
// out on its own.
void paintAvatarRing(QPainter& painter, const QRectF& rect, const QString& userId, const QColor& surround);
// Whether the tile of `userId` needs that ring on `surround`.
[[nodiscard]] bool avatarNeedsRing(const QString& userId, const QColor& surround);

// The avatar as a widget of `size` × `size` logical pixels.
class KavroAvatar : public QWidget
{
    Q_OBJECT
public:
    KavroAvatar(const QString& userId, const QString& initials, int size, QWidget* parent = nullptr);

    // Shows another member. The current photo stays until the new member's photo is ready (or
    // known to be missing), so a recycled avatar does not flash.
    void setMember(const QString& userId, const QString& initials);

    [[nodiscard]] const QString& userId() const { return m_userId; }
    [[nodiscard]] const QString& initials() const { return m_initials; }
    [[nodiscard]] int avatarSize() const { return m_size; }
    // The photo size this avatar requests.
    [[nodiscard]] int photoPx() const;
    [[nodiscard]] bool isShowingPhoto() const { return !m_photo.isNull(); }

    [[nodiscard]] QSize sizeHint() const override { return {m_size, m_size}; }
    // The colour the avatar stands on, for paintAvatarRing; invalid (the default) draws no ring.
    void setSurround(const QColor& surround);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshPhoto();
    void onPhotoReady(const QString& userId, int px);
    void onPhotoFailed(const QString& userId);

    QString m_userId;
    QString m_initials;
    int m_size;
    QImage m_photo;
    QColor m_surround;
};

} // namespace ostrel
