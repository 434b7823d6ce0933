// The pixel size the server reads from an image file's own header.

#include "image_size.h"
#include "support/test_main.h"

#include <QBuffer>
#include <QImage>

namespace {

QByteArray encoded(const QSize& size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    image.save(&out, format);
    return out.data();
}

// Lowest byte first: le(300, 2) gives 2C 01, since 300 is 0x012C. `bytes` may be at most 4, the
// width of the value being shifted.
QByteArray le(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
    return out;
}

QByteArray riff(const QByteArray& chunk, const QByteArray& payload)
{
    QByteArray padded = payload;
    padded.append(QByteArray(16, '\0'));
    // The RIFF length leaves out the first eight bytes of the file. The 12 added to the payload
    // covers "WEBP", the chunk's name and the chunk's length, four bytes each.
    return "RIFF" + le(quint32(padded.size() + 12), 4) + "WEBP" + chunk + le(quint32(padded.size()), 4) +
           padded;
}

} // namespace

class TstServerImageSize : public QObject
{
    Q_OBJECT

private slots:
    void readsTheDeclaredSize_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::newRow("png") << encoded({37, 21}, "png") << QSize(37, 21);
        QTest::newRow("jpeg") << encoded({640, 480}, "jpeg") << QSize(640, 480);
        // A large metadata segment ahead of the frame header.
        QByteArray exif = encoded({30, 70}, "jpeg");
        // Inserted right after the two-byte start marker. The segment's length counts its own two
        // bytes, so 0xFFF0 is followed by 0xFFF0 - 2 bytes of filler.
        exif.insert(2, QByteArray("\xFF\xE1", 2) + QByteArray("\xFF\xF0", 2) + QByteArray(0xFFF0 - 2, 'e'));
        QTest::newRow("jpeg after metadata") << exif << QSize(30, 70);
        QTest::newRow("gif") << QByteArray("GIF89a") + le(300, 2) + le(200, 2) + QByteArray(20, '\0')
                             << QSize(300, 200);
        QTest::newRow("webp lossy") << riff("VP8 ", le(0, 3) + QByteArray("\x9D\x01\x2A", 3) + le(801, 2) +
                                                        le(601, 2))
                                    << QSize(801, 601);
        // Width and height are stored minus one in 14 bits each: 99 by 45 becomes 98 in the low
        // bits and 44 above them.
        QTest::newRow("webp lossless")
            << riff("VP8L", "\x2F" + le((99u - 1) | ((45u - 1) << 14), 4)) << QSize(99, 45);
        QTest::newRow("webp extended")
            << riff("VP8X", le(0, 4) + le(1919, 3) + le(1079, 3)) << QSize(1920, 1080);

        const QByteArray png = encoded({37, 21}, "png");
        QTest::newRow("text") << QByteArray("hello, not a picture") << QSize();
        // Twenty bytes end right after the width, which follows the 8-byte signature and the
        // 8-byte chunk header; the height is missing.
        QTest::newRow("png cut short") << png.left(20) << QSize();
        QTest::newRow("jpeg cut short") << encoded({64, 64}, "jpeg").left(30) << QSize();
        // A zero side must give the invalid QSize(), which is -1 by -1, and not a size of 0 by 20.
        QTest::newRow("gif of zero width") << QByteArray("GIF87a") + le(0, 2) + le(20, 2) << QSize();
        QTest::newRow("webp unknown chunk") << riff("VP9 ", QByteArray(20, 'x')) << QSize();
    }
    void readsTheDeclaredSize()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QCOMPARE(kavro::imageSize(bytes), size);
    }
};

OSTREL_TEST_MAIN(TstServerImageSize)
#include "tst_server_image_size.moc"
