/*
 * Builds fonts by family name and pixel size; the 14-pixel text font becomes the application's
 * default.
 */
#include "theme/fonts.h"

#include <QGuiApplication>

namespace ostrel {

QFont textFont(int pixelSize, int weight)
{
    QFont f;
    f.setFamilies({QStringLiteral("Lato"), QStringLiteral("Noto Color Emoji")});
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

void installAppFonts()
{
    QGuiApplication::setFont(textFont(14));
}

QFont iconFont(int pixelSize)
{
    QFont f(QStringLiteral("Material Icons"));
    f.setPixelSize(pixelSize);
    // Without merging, a glyph this font lacks is not borrowed from another.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

} // namespace ostrel
