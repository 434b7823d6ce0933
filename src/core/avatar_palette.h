#pragma once
// The stable colour of a member's initials tile, the photo size an avatar asks for, and who counts
// as active.

#include <QHash>
#include <QString>
#include <QStringView>
#include <array>

namespace ostrel {

// ARGB colours; a member keeps the same one everywhere and on every run.
inline constexpr std::array<quint32, 8> kAvatarPalette{0xFF3F0E40, 0xFF1264A3, 0xFF007A5A, 0xFFE01E5A,
                                                       0xFF9A6D00, 0xFF6B4FBB, 0xFF2A6E6E, 0xFFB8442A};

// The fixed green of an active member's presence dot.
inline constexpr quint32 kPresenceGreen = 0xFF2BAC76;

// palette[h mod 8], where h runs h = (h * 31 + c) mod 2^32, then AND 0x7FFFFFFF, over the id's
// UTF-16 code units.
[[nodiscard]] quint32 avatarColor(QStringView userId);

// The photo size (px) requested for an avatar drawn at `size` logical pixels: 48 up to 32, 72 up to
// 48, 192 up to 96, else 512.
[[nodiscard]] int avatarPhotoPx(double size);

// A member is active only when the presence map holds exactly "active" for the id.
[[nodiscard]] bool isPresenceActive(const QHash<QString, QString>& presence, const QString& userId);

} // namespace ostrel
