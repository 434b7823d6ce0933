/*
 * Checks an address before the desktop's opener gets it: web addresses by scheme and host, e-mail
 * text by a pattern that must match before a mailto URL is built.
 */
#include "common/open_external_url.h"

#include <QDesktopServices>
#include <QRegularExpression>

namespace ostrel {

bool openExternalUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return QDesktopServices::openUrl(url);
}

QUrl emailUrl(const QString& address)
{
    static const QRegularExpression plain(QStringLiteral("^[^@\\s?&#/:<>\"]+@[^@\\s?&#/:<>\"]+$"));
    const QString trimmed = address.trimmed();
    if (!plain.match(trimmed).hasMatch())
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(trimmed);
    return url;
}

bool openEmailAddress(const QString& address)
{
    const QUrl url = emailUrl(address);
    return url.isValid() && !url.isEmpty() && QDesktopServices::openUrl(url);
}

} // namespace ostrel
