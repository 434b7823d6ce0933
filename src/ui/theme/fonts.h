#pragma once
// The application's fonts: Lato for text with Noto Color Emoji as the emoji fallback, and the
// Material Icons font for icons. A font that is not installed falls back quietly.

#include <QFont>
#include <QString>

namespace ostrel {

// Sets the application font (Lato, emoji fallback). Call once after the QApplication exists.
void installAppFonts();

// Lato with the emoji fallback at a pixel size and weight.
[[nodiscard]] QFont textFont(int pixelSize, int weight = QFont::Normal);

// The icon font at a pixel size.
[[nodiscard]] QFont iconFont(int pixelSize);

} // namespace ostrel
