#pragma once
// A minimal PNG writer (8-bit RGBA, no interlace), enough for demo avatars and images without
// pulling a GUI library into the server.

#include <QByteArray>

namespace kavro {

// rgba holds width * height * 4 bytes, row by row.
[[nodiscard]] QByteArray encodePng(int width, int height, const QByteArray& rgba);

// A round avatar: a diagonal gradient between two colours (0xRRGGBB) on a transparent square.
[[nodiscard]] QByteArray avatarPng(int size, quint32 from, quint32 to);

} // namespace kavro
