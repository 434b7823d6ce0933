/*
 * Turns a style into a font; icon styles ignore their weight.
 */
#include "theme/text_style.h"

#include "theme/fonts.h"

namespace ostrel {

QFont TextStyle::font() const
{
    return family == Family::icon ? iconFont(pixelSize) : textFont(pixelSize, weight);
}

} // namespace ostrel
