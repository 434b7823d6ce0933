/*
 * Turns a shared image's bytes into a bounded QImage and keeps the thumbnails in a map by file id.
 * request() records an entry and starts load(), which awaits the bytes, then a decode on pool(),
 * and ends in settle(), where the result is stored, old entries are dropped and settled() is
 * emitted. fetchWhole() takes the same two steps for the viewer but bypasses the map. The map, the
 * drop order and the byte count have no lock; the worker lambda calls just the static decode(), so
 * the other methods belong on one thread.
 */
#include "content/file_images.h"

#include "common/ui_log.h"
#include "detached.h"
#include "kavro_api.h"
#include "kavro_file.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QGuiApplication>
#include <QImageReader>
#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace ostrel {
namespace {

// A buffer that refuses to grow past its cap, which ends the download as a failure.
class CappedBuffer : public QBuffer
{
public:
    explicit CappedBuffer(qint64 cap)
        : m_cap(cap)
    {}

protected:
    qint64 writeData(const char* data, qint64 length) override
    {
        // The check comes before the write, so a refused block leaves nothing behind: a buffer
        // filled to exactly the cap is accepted, and one more byte returns -1.
        if (size() + length > m_cap)
            return -1;
        return QBuffer::writeData(data, length);
    }

private:
    qint64 m_cap;
};

QCoro::Task<QByteArray> fetchBytes(KavroApi* api, QString fileId)
{
    // The sink lives in the coroutine's frame, so the pointer handed to downloadFile() stays valid
    // while the download is awaited.
    CappedBuffer sink(FileImages::kMaxBytes);
    sink.open(QIODevice::WriteOnly);
    co_await api->downloadFile(std::move(fileId), &sink);
    co_return sink.data();
}

} // namespace

FileImages& FileImages::instance()
{
    static auto* images = new FileImages; // lives as long as the process, so workers may post to it
    return *images;
}

FileImages::FileImages(QObject* parent)
    : QObject(parent)
{}

QImage FileImages::decode(const QByteArray& bytes, QSize fit)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    // The format is the one detected from the bytes, not from a name. This list is checked before
    // size() and read(), so other formats that installed Qt plugins could read, or bytes with no
    // known format, end here.
    if (format != "png" && format != "jpeg" && format != "jpg" && format != "gif" && format != "webp")
        return {};
    const QSize size = reader.size();
    // The product is taken in 64 bits because 65536 by 65536 would overflow an int. 8000 by 5000
    // is exactly the 40,000,000 limit and passes.
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > kMaxSourcePixels)
        return {};
    // An invalid `fit` means no scaling. The size is set before read(), so the reader returns the
    // reduced picture: 4000 by 3000 into 720 by 720 gives 720 by 540. A 10000 by 2 strip into 360
    // by 360 would get height 0, hence the minimum of 1.
    if (fit.isValid() && (size.width() > fit.width() || size.height() > fit.height())) {
        const QSize scaled = size.scaled(fit, Qt::KeepAspectRatio);
        reader.setScaledSize(QSize(std::max(1, scaled.width()), std::max(1, scaled.height())));
    }
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

int FileImages::thumbnailScale()
{
    // A ratio of 1.25 gives 2. Without an application object the ratio counts as 1.
    return std::max(1, int(std::ceil(qApp ? qApp->devicePixelRatio() : 1.0)));
}

QThreadPool& FileImages::pool()
{
    static auto* decoders = [] {
        auto* p = new QThreadPool; // lives as long as the process, like the loader
        p->setMaxThreadCount(kDecoders);
        return p;
    }();
    return *decoders;
}

QFuture<QImage> FileImages::decodeInWorker(QByteArray bytes, QSize fit)
{
    // QPromise can be moved but not copied, so a shared pointer lets the lambda be copied. A
    // failed decode is delivered as a null image, not as an exception.
    auto promise = std::make_shared<QPromise<QImage>>();
    QFuture<QImage> future = promise->future();
    promise->start();
    pool().start([promise, bytes = std::move(bytes), fit] {
        promise->addResult(decode(bytes, fit));
        promise->finish();
    });
    return future;
}

QCoro::Task<QImage> FileImages::fetchWhole(KavroApi* api, KavroFile file)
{
    if (!api || !file.hasThumbnail())
        co_return QImage();
    QByteArray bytes = co_await fetchBytes(api, file.id());
    co_return co_await decodeInWorker(std::move(bytes), QSize(kMaxViewerSide, kMaxViewerSide));
}

FileImages::State FileImages::state(const QString& fileId) const
{
    return m_entries.value(fileId).state;
}

QImage FileImages::image(const QString& fileId) const
{
    return m_entries.value(fileId).image;
}

FileImages::State FileImages::request(KavroApi* api, const KavroFile& file)
{
    if (const auto it = m_entries.constFind(file.id()); it != m_entries.cend())
        return it->state;
    // The entry goes in as loading before the fetch starts, so a second request for the same id
    // returns above instead of fetching again.
    m_entries.insert(file.id(), {});
    if (!api || !file.hasThumbnail()) {
        // This failure is returned directly and emits no settled().
        m_entries[file.id()].state = State::failed;
        return State::failed;
    }
    const QString id = file.id();
    startDetached(this, load(api, id, file.thumbnailSize() * thumbnailScale()),
                  [this, id](std::exception_ptr) {
                      // An exception from the fetch or the decode ends as a null image, which
                      // settle() records as failed.
                      qCDebug(lcUi) << "an image file could not be loaded";
                      settle(id, QImage());
                  });
    return State::loading;
}

QCoro::Task<> FileImages::load(KavroApi* api, QString fileId, QSize fit)
{
    QByteArray bytes = co_await fetchBytes(api, fileId);
    QImage image = co_await decodeInWorker(std::move(bytes), fit);
    settle(fileId, std::move(image));
}

void FileImages::settle(const QString& fileId, QImage image)
{
    Entry& entry = m_entries[fileId];
    // An entry settles once; a later result for it must not add its bytes or its id a second time.
    if (entry.state != State::loading)
        return;
    entry.state = image.isNull() ? State::failed : State::ready;
    entry.image = std::move(image);
    if (entry.state == State::ready) {
        m_readyBytes += entry.image.sizeInBytes();
        // take() removes the whole entry, so state() reports loading again and the next request()
        // starts a new fetch. The size check keeps the newest picture even if it alone exceeds the
        // limit.
        m_readyOrder.append(fileId);
        // Dropped thumbnails are fetched again when asked for; failures are small and stay.
        while (m_readyBytes > kMaxCachedBytes && m_readyOrder.size() > 1) {
            const QString oldest = m_readyOrder.takeFirst();
            m_readyBytes -= m_entries.take(oldest).image.sizeInBytes();
        }
    }
    emit settled(fileId);
}

} // namespace ostrel
