/*
 * Recognises an image by its leading bytes and reads width and height where that format keeps
 * them. imageSize() picks a parser, which checks the length before calling the be and le readers,
 * as these check nothing themselves. checked() then builds the result, and a failure at any step
 * gives an invalid QSize.
 */
#include "image_size.h"

#include <QFile>

namespace kavro {
namespace {

// The quint8 casts keep bytes from 0x80 up from being sign-extended. Bytes 01 02 read as 258 here
// and as 513 in le16().
quint32 be16(const QByteArray& b, qsizetype at)
{
    return (quint32(quint8(b[at])) << 8) | quint8(b[at + 1]);
}

quint32 be32(const QByteArray& b, qsizetype at)
{
    return (be16(b, at) << 16) | be16(b, at + 2);
}

quint32 le16(const QByteArray& b, qsizetype at)
{
    return quint8(b[at]) | (quint32(quint8(b[at + 1])) << 8);
}

quint32 le24(const QByteArray& b, qsizetype at)
{
    return le16(b, at) | (quint32(quint8(b[at + 2])) << 16);
}

QSize checked(quint32 width, quint32 height)
{
    // Compared while still unsigned, since 0xFFFFFFFF would become -1 as an int.
    if (width == 0 || height == 0 || width > quint32(kMaxImageSide) || height > quint32(kMaxImageSide))
        return {};
    return QSize(int(width), int(height));
}

QSize pngSize(const QByteArray& b)
{
    // The signature takes 8 bytes and the chunk length 4, so the type is at 12 and the two sizes
    // fill 16 to 23.
    if (b.size() < 24 || b.mid(12, 4) != "IHDR")
        return {};
    return checked(be32(b, 16), be32(b, 20));
}

QSize gifSize(const QByteArray& b)
{
    if (b.size() < 10)
        return {};
    return checked(le16(b, 6), le16(b, 8));
}

// Walks the marker segments to the first frame header (SOF0-SOF15 but DHT, JPG and DAC).
QSize jpegSize(const QByteArray& b)
{
    qsizetype at = 2;
    while (at + 4 <= b.size()) {
        if (quint8(b[at]) != 0xFF)
            return {};
        const quint8 marker = quint8(b[at + 1]);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // no length
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // end of image, start of scan: no frame header before
            return {};
        // Counts its own two bytes but not the marker: a segment at 2 with length 16 ends at 20.
        const quint32 length = be16(b, at + 2);
        if (length < 2)
            return {};
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Marker, length and one precision byte come first, then height before width, 9 bytes
            // in all.
            if (at + 9 > b.size() || length < 7)
                return {};
            return checked(be16(b, at + 7), be16(b, at + 5));
        }
        at += 2 + length;
    }
    return {};
}

QSize webpSize(const QByteArray& b)
{
    // The last byte read by the branches below is at 29.
    if (b.size() < 30)
        return {};
    const QByteArray chunk = b.mid(12, 4);
    // Stored minus one: bytes 7F 07 00 read as 1919 and mean 1920.
    if (chunk == "VP8X")
        return checked(le24(b, 24) + 1, le24(b, 27) + 1);
    if (chunk == "VP8L") {
        if (quint8(b[20]) != 0x2F)
            return {};
        const quint32 bits = le16(b, 21) | (quint32(le16(b, 23)) << 16);
        return checked((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (chunk == "VP8 ") {
        if (quint8(b[23]) != 0x9D || quint8(b[24]) != 0x01 || quint8(b[25]) != 0x2A)
            return {};
        // The top two bits are a scaling hint, so 14 remain for the size.
        return checked(le16(b, 26) & 0x3FFF, le16(b, 28) & 0x3FFF);
    }
    return {};
}

} // namespace

QSize imageSize(const QByteArray& head)
{
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return pngSize(head);
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return gifSize(head);
    if (head.startsWith("\xFF\xD8"))
        return jpegSize(head);
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return webpSize(head);
    return {};
}

QSize storedImageSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A JPEG whose frame header lies beyond this first part gets an invalid size.
    return imageSize(file.read(kImageHeadBytes));
}

} // namespace kavro
