/*
 * Builds the real-time socket URL by editing the base URL as text.
 */
#include "socket_url.h"

namespace ostrel {

QUrl realtimeSocketUrl(const QString& baseUrl, const QString& token)
{
    QString url = baseUrl;
    const qsizetype http = url.indexOf(QLatin1String("http"));
    if (http >= 0)
        url.replace(http, 4, QStringLiteral("ws"));
    url += QStringLiteral("/kavro/ws?token=");
    // Encoding keeps a & or # in the token from ending the value early.
    url += QString::fromLatin1(QUrl::toPercentEncoding(token));
    return QUrl(url, QUrl::StrictMode);
}

} // namespace ostrel
