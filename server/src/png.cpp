/*
 * Builds complete PNG files in memory from raw RGBA pixels and paints the round gradient avatars.
 * avatarPng fills a pixel buffer and hands it to encodePng, which puts a filter byte before each
 * row, compresses the rows and wraps header, data and end marker as chunks. Each chunk gets its
 * length and checksum from the helpers above. The only state kept between calls is the constant
 * checksum table.
 */
#include "png.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>

namespace kavro {

namespace {

quint32 crc32(const QByteArray& data)
{
    // Built once, on the first call; C++ makes this initialisation thread-safe, and the table is
    // only read afterwards.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : data)
        c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void appendBe32(QByteArray& out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

void chunk(QByteArray& out, const char* type, const QByteArray& data)
{
    // The length counts the data alone, while the checksum covers the four type bytes as well;
    // readers reject a chunk that mixes these up.
    appendBe32(out, quint32(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    out.append(typed);
    appendBe32(out, crc32(typed));
}

quint8 channel(quint32 rgb, int shift)
{
    return quint8((rgb >> shift) & 0xFF);
}

} // namespace

QByteArray encodePng(int width, int height, const QByteArray& rgba)
{
    QByteArray raw;
    raw.reserve(height * (width * 4 + 1));
    for (int y = 0; y < height; ++y) {
        raw.append('\0'); // filter: none
        raw.append(rgba.constData() + qsizetype(y) * width * 4, width * 4);
    }
    // qCompress gives a zlib stream behind a 4-byte length; PNG wants the zlib stream itself.
    const QByteArray zlib = qCompress(raw, 9).mid(4);

    QByteArray header;
    appendBe32(header, quint32(width));
    appendBe32(header, quint32(height));
    header.append(char(8)); // bit depth
    header.append(char(6)); // RGBA
    header.append(3, '\0'); // compression, filter, interlace

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", zlib);
    chunk(png, "IEND", {});
    return png;
}

QByteArray avatarPng(int size, quint32 from, quint32 to)
{
    QByteArray rgba(qsizetype(size) * size * 4, '\0');
    const double r = size / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = x + 0.5 - r;
            const double dy = y + 0.5 - r;
            const double dist = std::sqrt(dx * dx + dy * dy);
            const double alpha = std::clamp(r - dist, 0.0, 1.0); // one pixel of anti-aliasing
            // Runs from 0 at the top left to just under 1 at the bottom right: for size 64 the
            // last pixel gives 126 / 128, so the blend stays between both colours and fits a byte.
            const double t = double(x + y) / (2.0 * size);
            char* p = rgba.data() + (qsizetype(y) * size + x) * 4;
            for (int c = 0; c < 3; ++c) {
                // Shifts 16, 8 and 0 take red, green and blue in the order PNG stores them.
                const int shift = 16 - 8 * c;
                p[c] = char(quint8(channel(from, shift) * (1 - t) + channel(to, shift) * t));
            }
            p[3] = char(quint8(alpha * 255));
        }
    }
    return encodePng(size, size, rgba);
}

} // namespace kavro
