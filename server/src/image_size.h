#pragma once
// The pixel size an image file declares in its header (PNG, JPEG, GIF, WebP), read from the stored
// bytes rather than taken from the sender. Nothing is decoded.

#include <QByteArray>
#include <QSize>

class QString;

namespace kavro {

// How much of a file's start is enough to find the size (a JPEG's frame header may follow large
// metadata segments).
inline constexpr qint64 kImageHeadBytes = 512 * 1024;
// Sides above this are treated as a broken header.
inline constexpr int kMaxImageSide = 65535;

// The declared size, or an invalid size when `head` is none of the four formats or its header is
// cut short or implausible.
[[nodiscard]] QSize imageSize(const QByteArray& head);
// The same for the start of the file at `path`.
[[nodiscard]] QSize storedImageSize(const QString& path);

} // namespace kavro
