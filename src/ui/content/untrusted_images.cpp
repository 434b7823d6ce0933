/*
 * Fetches pictures by address, decodes them within limits and keeps the results in memory.
 * request() records an entry and starts the download, the reply handlers collect the bytes and
 * enforce the size limit, and settle() stores the outcome and emits settled(). m_entries is the
 * record by address, while m_urls and m_bodies hold data for replies still running and are emptied
 * in onFinished().
 */
#include "content/untrusted_images.h"

#include "http_frame.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace ostrel {
namespace {

// Keeps no cookie and offers none.
class NoCookies : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// Compares with the lower-case names QImageReader reports. Other formats an installed Qt plugin
// could read, SVG for instance, are refused before decoding.
bool isAllowedFormat(const QByteArray& format)
{
    return format == "png" || format == "jpeg" || format == "jpg" || format == "gif" || format == "webp" ||
           format == "bmp";
}

} // namespace

UntrustedImages& UntrustedImages::instance()
{
    static auto* images = new UntrustedImages; // lives as long as the process
    return *images;
}

UntrustedImages::UntrustedImages(QObject* parent)
    : QObject(parent)
    , m_nam(new QNetworkAccessManager(this))
{
    // The manager takes ownership of the jar, so it is not deleted here.
    m_nam->setCookieJar(new NoCookies(m_nam));
    // A server asking for credentials gets none: the reply fails.
    connect(m_nam, &QNetworkAccessManager::authenticationRequired, this,
            [](QNetworkReply* reply, auto*) { reply->abort(); });
}

UntrustedImages::~UntrustedImages() = default;

bool UntrustedImages::isAllowed(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QImage UntrustedImages::decode(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format comes from the bytes themselves, so the check below judges the real content.
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(kAllocationLimitMb);
    if (!isAllowedFormat(reader.format()))
        return {};
    // The size is read before the pixels are decoded, so an oversized picture costs little. 8000 x
    // 5000 is exactly 40,000,000 and passes; 8000 x 5001 does not. The qint64 cast keeps the
    // product of two large sides from overflowing int.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > kMaxSourcePixels)
        return {};
    // Must be set before read(). A 4096 x 1024 picture comes out as 2048 x 512.
    if (size.width() > kMaxSide || size.height() > kMaxSide)
        reader.setScaledSize(size.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

UntrustedImages::State UntrustedImages::state(const QString& url) const
{
    // An unknown address yields a default Entry, which reads as loading. That includes a picture
    // dropped from memory.
    return m_entries.value(url).state;
}

QImage UntrustedImages::image(const QString& url) const
{
    return m_entries.value(url).image;
}

UntrustedImages::State UntrustedImages::request(const QString& url)
{
    // One entry per address means that repeated calls share a single fetch, and a failed address
    // keeps its failure.
    if (const auto it = m_entries.constFind(url); it != m_entries.cend())
        return it->state;
    m_entries.insert(url, {});
    const QUrl address(url, QUrl::StrictMode);
    if (!isAllowed(address)) {
        // settled() is not emitted on this path; the caller learns of the failure from the return
        // value.
        m_entries[url].state = State::failed;
        return State::failed;
    }
    QNetworkRequest request(address);
    // Under this policy Qt holds each redirect until the reply's redirectAllowed() signal is
    // emitted, so the policy and the guardRedirects() call below belong together.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Thirty seconds without data end the transfer; it is not a limit on the whole download.
    request.setTransferTimeout(30000);
    QNetworkReply* reply = m_nam->get(request);
    http::guardRedirects(reply);
    m_urls.insert(reply, url);
    m_bodies.insert(reply, {});
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { onMetaData(reply); });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { onReadyRead(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
    return State::loading;
}

void UntrustedImages::onMetaData(QNetworkReply* reply)
{
    // An early exit only: the header may be absent or wrong, so onReadyRead() counts the real
    // bytes as well.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > kMaxBytes)
        reply->abort(); // ends in onFinished as a failure
}

void UntrustedImages::onReadyRead(QNetworkReply* reply)
{
    QByteArray& body = m_bodies[reply];
    const qint64 room = kMaxBytes - body.size();
    if (reply->bytesAvailable() > room) {
        // abort() can run onFinished() at once, which takes the body out of m_bodies. The
        // reference must therefore not be used after that call.
        body.clear();
        reply->abort();
        return;
    }
    body.append(reply->readAll());
}

void UntrustedImages::onFinished(QNetworkReply* reply)
{
    // Deletion is deferred because the reply is still emitting its signal.
    reply->deleteLater();
    const QString url = m_urls.take(reply);
    QByteArray body = m_bodies.take(reply);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    bool whole = reply->error() == QNetworkReply::NoError && !http::redirectRefused(reply) && status >= 200 &&
                 status < 300;
    // Bytes may still be unread when the reply finishes, and they count against the same limit. A
    // body of exactly kMaxBytes is accepted.
    if (whole && reply->bytesAvailable() > kMaxBytes - body.size())
        whole = false;
    else if (whole)
        body.append(reply->readAll());
    settle(url, whole ? decode(body) : QImage());
}

void UntrustedImages::settle(const QString& url, QImage image)
{
    Entry& entry = m_entries[url];
    // The state is worked out before the image is moved away.
    entry.state = image.isNull() ? State::failed : State::ready;
    entry.image = std::move(image);
    if (entry.state == State::ready) {
        // Each ready address stands once in m_readyOrder and m_readyBytes is the sum of their
        // sizes. At four bytes a pixel, a 2048 x 2048 picture takes 16 MiB, so sixteen of them
        // fill the 256 MiB limit and a seventeenth pushes out the oldest.
        m_readyBytes += entry.image.sizeInBytes();
        m_readyOrder.append(url);
        // The oldest pictures go first once they take too much memory; asked for again, they are
        // fetched again. Failures are small and stay, so a broken address is not retried.
        while (m_readyBytes > kMaxCachedBytes && m_readyOrder.size() > 1) {
            const QString oldest = m_readyOrder.takeFirst();
            m_readyBytes -= m_entries.take(oldest).image.sizeInBytes();
        }
    }
    // Emitted last, when the entry and the totals are final, so a slot may call image() or
    // request().
    emit settled(url);
}

} // namespace ostrel
