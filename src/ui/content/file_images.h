#pragma once
// Pictures of image files shared in conversations: fetched from the server's file address with the
// member's Authorization header (through KavroApi, like a download), read only up to kMaxBytes,
// and decoded on a worker thread within bounds, never on the UI thread. Thumbnails are kept in
// memory by file id, oldest dropped first; a failure is remembered for the life of the process.

#include "content/untrusted_images.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

class QThreadPool;

namespace ostrel {

class KavroApi;
class KavroFile;

class FileImages : public QObject
{
    Q_OBJECT
public:
    using State = UntrustedImages::State;

    // The most bytes read for one picture; a longer file is left as a card.
    static constexpr qint64 kMaxBytes = 25 * 1024 * 1024;
    // Larger pictures than this are not decoded at all.
    static constexpr qint64 kMaxSourcePixels = 40'000'000;
    // Device pixels per box pixel a thumbnail is decoded at: the screen's density rounded up, so it
    // is sharp on a dense screen and drawn without scaling on an ordinary one.
    [[nodiscard]] static int thumbnailScale();
    // The viewer's picture is scaled down to fit this square.
    static constexpr int kMaxViewerSide = 4096;
    // Thumbnails kept in memory.
    static constexpr qint64 kMaxCachedBytes = 128LL * 1024 * 1024;

    // The process-wide loader the views share.
    static FileImages& instance();

    explicit FileImages(QObject* parent = nullptr);

    // Where the thumbnail of `file` stands; the first call starts its fetch through `api` (without
    // one it fails at once).
    State request(KavroApi* api, const KavroFile& file);
    // The same without starting anything: a file never asked for is loading.
    [[nodiscard]] State state(const QString& fileId) const;
    // The thumbnail once ready, at most the file's thumbnail size times thumbnailScale().
    [[nodiscard]] QImage image(const QString& fileId) const;

    // The whole picture for the viewer, fetched again and decoded on a worker thread; a null image
    // when it cannot be had.
    static QCoro::Task<QImage> fetchWhole(KavroApi* api, KavroFile file);

    // The picture in `bytes` when it is PNG, JPEG, GIF (first frame) or WebP of at most
    // kMaxSourcePixels, scaled down (never up) to fit `fit`; otherwise a null image. Safe on any
    // thread.
    [[nodiscard]] static QImage decode(const QByteArray& bytes, QSize fit);
    // decode() run on pool().
    [[nodiscard]] static QFuture<QImage> decodeInWorker(QByteArray bytes, QSize fit);
    // The worker threads pictures are decoded on, kept apart so a burst of images never starves
    // other work; at most kDecoders at once.
    [[nodiscard]] static QThreadPool& pool();
    static constexpr int kDecoders = 2;

signals:
    // The thumbnail of `fileId` is ready or has failed.
    void settled(const QString& fileId);

private:
    struct Entry
    {
        State state = State::loading;
        QImage image;
    };

    QCoro::Task<> load(KavroApi* api, QString fileId, QSize fit);
    void settle(const QString& fileId, QImage image);

    QHash<QString, Entry> m_entries;
    QList<QString> m_readyOrder;
    qint64 m_readyBytes = 0;
};

} // namespace ostrel
