#pragma once
// Shows a web page in the member's default browser.

#include <QUrl>

namespace ostrel {

// Hands an http or https address to the desktop's URL opener (never a shell). False when the
// address has another scheme or the desktop could not open it.
bool openExternalUrl(const QUrl& url);

} // namespace ostrel
