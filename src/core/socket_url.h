#pragma once
// Where the real-time socket lives, derived from the server's base URL.

#include <QString>
#include <QUrl>

namespace ostrel {

// The base URL with its first "http" turned into "ws" ("https" into "wss"), then "/kavro/ws?token="
// and the access token, percent-encoded as a query value. The socket carries no headers, so the
// token travels in the query: never log or show this URL.
[[nodiscard]] QUrl realtimeSocketUrl(const QString& baseUrl, const QString& token);

} // namespace ostrel
