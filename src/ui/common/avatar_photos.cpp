/*
 * Serves member photos synchronously: a lookup returns the cached image or a null one, and a miss
 * may start a download whose reply is decoded, cached and announced by a signal, after which the
 * caller asks again. Images and running requests are keyed by size and member, but failures by
 * member alone, so one failed size stops new requests for every size. Sizes already cached are
 * still returned, because the cache is checked first.
 */
#include "common/avatar_photos.h"

#include "kavro_api.h"
#include "shell/current_api.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace ostrel {
namespace {

QString keyOf(const QString& userId, int px)
{
    // The size is digits, so the first slash ends it whatever the id holds: 36 and "U1" give
    // "36/U1".
    return QString::number(px) + u'/' + userId;
}

} // namespace

AvatarPhotos& AvatarPhotos::instance()
{
    static AvatarPhotos* photos = new AvatarPhotos; // lives as long as the process
    return *photos;
}

AvatarPhotos::AvatarPhotos(QObject* parent)
    : QObject(parent)
    , m_nam(new QNetworkAccessManager(this))
{
    // The request carries the member's token: never follow it to another origin.
    m_nam->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

bool AvatarPhotos::mayHavePhoto(const QString& userId) const
{
    return currentApi() && !m_noPhoto.contains(userId);
}

bool AvatarPhotos::isLoading(const QString& userId, int px) const
{
    return m_loading.contains(keyOf(userId, px));
}

QImage AvatarPhotos::photo(const QString& userId, int px)
{
    const QString key = keyOf(userId, px);
    if (const auto it = m_photos.constFind(key); it != m_photos.cend())
        return *it;
    if (!mayHavePhoto(userId) || m_loading.contains(key))
        return {};

    const KavroApi* api = currentApi();
    const QString url = api->photoUrl(userId, px);
    if (url.isEmpty()) { // an id that cannot be a path segment has no photo
        m_noPhoto.insert(userId);
        return {};
    }
    QNetworkRequest request{QUrl(url)};
    for (const auto& [name, value] : api->imageHeaders())
        request.setRawHeader(name, value);
    // Marked before the reply can arrive, so that repeated calls from painting return null instead
    // of starting a second download.
    m_loading.insert(key);
    QNetworkReply* reply = m_nam->get(request);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, userId, px] { onFinished(reply, userId, px); });
    return {};
}

void AvatarPhotos::onFinished(QNetworkReply* reply, const QString& userId, int px)
{
    // Deferred, because the reply is still emitting finished() while this runs.
    reply->deleteLater();
    const QString key = keyOf(userId, px);
    m_loading.remove(key);
    QImage image;
    if (reply->error() == QNetworkReply::NoError)
        image = QImage::fromData(reply->readAll());
    // Network errors and bytes that do not decode both end here.
    if (image.isNull()) {
        m_noPhoto.insert(userId);
        emit photoFailed(userId);
        return;
    }
    m_photos.insert(key, image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    emit photoReady(userId, px);
}

} // namespace ostrel
