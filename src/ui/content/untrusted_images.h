#pragma once
// Images from addresses other members or integrations chose: block images, video thumbnails,
// context icons, link previews. They come through their own network manager that never sends the
// workspace's credentials (no Authorization header, no cookies kept or sent, no user info in the
// address), only over http(s), at most kMaxBytes read, following redirects on the same origin only,
// and decoded within bounds. Whatever fails any of that counts as a broken image, once for the life
// of the process. Avatars do not come through here: they carry the member's token on purpose.

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

namespace ostrel {

class UntrustedImages : public QObject
{
    Q_OBJECT
public:
    // The most bytes read for one image; a longer answer is abandoned.
    static constexpr qint64 kMaxBytes = 10 * 1024 * 1024;
    // Decoded images are scaled down to fit this square, whatever their size.
    static constexpr int kMaxSide = 2048;
    // Larger pictures than this are not decoded at all.
    static constexpr qint64 kMaxSourcePixels = 40'000'000;
    // QImageReader's own ceiling on one decoding's memory, in MiB.
    static constexpr int kAllocationLimitMb = 256;
    // Decoded pictures kept in memory, oldest dropped first.
    static constexpr qint64 kMaxCachedBytes = 256LL * 1024 * 1024;

    enum class State : quint8 { loading, ready, failed };

    // The process-wide loader the views share.
    static UntrustedImages& instance();

    explicit UntrustedImages(QObject* parent = nullptr);
    ~UntrustedImages() override;

    // Where the image at `url` stands; the first call for an address starts its fetch, and an
    // address that may not be fetched fails at once.
    State request(const QString& url);
    // The same without starting anything: an address never asked for is loading.
    [[nodiscard]] State state(const QString& url) const;
    // The decoded image once ready, else a null image.
    [[nodiscard]] QImage image(const QString& url) const;

    // http or https, a host, and no user name or password in the address.
    [[nodiscard]] static bool isAllowed(const QUrl& url);
    // The picture in `bytes` when it is PNG, JPEG, GIF (first frame), WebP or BMP of at most
    // kMaxSourcePixels, scaled down to kMaxSide; otherwise a null image.
    [[nodiscard]] static QImage decode(const QByteArray& bytes);

signals:
    // The image at `url` is ready or has failed.
    void settled(const QString& url);

private:
    struct Entry
    {
        State state = State::loading;
        QImage image;
    };

    void settle(const QString& url, QImage image);
    void onMetaData(QNetworkReply* reply);
    void onReadyRead(QNetworkReply* reply);
    void onFinished(QNetworkReply* reply);

    QNetworkAccessManager* m_nam;
    QHash<QString, Entry> m_entries;
    QHash<QNetworkReply*, QByteArray> m_bodies;
    QHash<QNetworkReply*, QString> m_urls;
    QList<QString> m_readyOrder;
    qint64 m_readyBytes = 0;
};

} // namespace ostrel
