#pragma once
// Shows a web page in the member's default browser.

#include <QUrl>

namespace ostrel {

// Hands an http or https address to the desktop's URL opener (never a shell). False when the
// address has another scheme or the desktop could not open it.
bool openExternalUrl(const QUrl& url);

// The "mailto:" address the app builds for a member's e-mail address; empty when the text is not a
// plain address (one "@" with text on both sides, no spaces, no characters that would add headers
// or another part to the address).
[[nodiscard]] QUrl emailUrl(const QString& address);
// Hands emailUrl(address) to the desktop's mail opener. False when there is no such address or the
// desktop could not open it.
bool openEmailAddress(const QString& address);

} // namespace ostrel
