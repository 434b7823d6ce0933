#pragma once
// Rules for the eight-character one-time code the sign-on page shows.

#include <QString>

namespace ostrel {

// Trims surrounding white space and upper-cases the rest.
[[nodiscard]] QString normalizeSsoCode(const QString& text);

// True for exactly eight characters from A-Z and 2-9 (no 0 or 1), compared case-sensitively.
[[nodiscard]] bool isValidSsoCode(const QString& text);

} // namespace ostrel
