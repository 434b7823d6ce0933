#pragma once
// Random version-4 UUIDs in the standard text layout: 32 lower-case hexadecimal digits in groups of
// 8, 4, 4, 4 and 12 joined by "-". Used as client message ids.

#include <QString>

#include <functional>

class QRandomGenerator;

namespace ostrel {

// Gives one uniformly random byte per call.
using ByteSource = std::function<quint8()>;

// Sixteen bytes from `nextByte`, with the version (0100) and variant (10) bits set.
[[nodiscard]] QString uuid4(const ByteSource& nextByte);
[[nodiscard]] QString uuid4(QRandomGenerator& random);

} // namespace ostrel
