/*
 * Pure functions behind an avatar: its colour, its photo size and its active state.
 */
#include "avatar_palette.h"

namespace ostrel {

quint32 avatarColor(QStringView userId)
{
    quint32 hash = 0;
    for (const QChar c : userId)
        hash = (hash * 31u + c.unicode()) & 0x7FFFFFFFu; // unsigned arithmetic wraps modulo 2^32
    // An empty id takes entry 0; "a" hashes to 97, and 97 mod 8 gives entry 1.
    return kAvatarPalette[hash % kAvatarPalette.size()];
}

int avatarPhotoPx(double size)
{
    if (size <= 32)
        return 48;
    if (size <= 48)
        return 72;
    if (size <= 96)
        return 192;
    return 512;
}

bool isPresenceActive(const QHash<QString, QString>& presence, const QString& userId)
{
    const auto it = presence.constFind(userId);
    return it != presence.cend() && *it == u"active";
}

} // namespace ostrel
