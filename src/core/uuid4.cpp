/*
 * Draws sixteen bytes, stamps the version and variant bits over them and writes them as grouped
 * hex digits.
 */
#include "uuid4.h"

#include <QRandomGenerator>

#include <array>

namespace ostrel {

QString uuid4(const ByteSource& nextByte)
{
    std::array<quint8, 16> bytes{};
    for (auto& b : bytes)
        b = nextByte();
    // Byte 6 of 0xAB becomes 0x4B, so the third group starts with "4"; byte 8 of 0xFF becomes
    // 0xBF.
    bytes[6] = quint8((bytes[6] & 0x0F) | 0x40);
    bytes[8] = quint8((bytes[8] & 0x3F) | 0x80);

    static constexpr char digits[] = "0123456789abcdef";
    QString out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.append(QLatin1Char('-'));
        out.append(QLatin1Char(digits[bytes[i] >> 4]));
        out.append(QLatin1Char(digits[bytes[i] & 0x0F]));
    }
    return out;
}

QString uuid4(QRandomGenerator& random)
{
    // The upper bound is exclusive: 0 to 255.
    return uuid4([&random] { return quint8(random.bounded(256)); });
}

} // namespace ostrel
