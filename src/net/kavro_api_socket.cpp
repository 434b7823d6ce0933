// The real-time socket: the one connection on which the server pushes every change.

#include "kavro_api.h"

#include "socket_url.h"

#include <QMetaObject>
#include <QWebSocket>

namespace ostrel {

QWebSocket* KavroApi::connect(QObject* parent) const
{
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, parent);
    const QUrl url = realtimeSocketUrl(m_baseUrl, m_token);
    // QWebSocket reports some failures (an unusable URL) from inside open(); opening on the next turn
    // of the event loop lets the caller listen first.
    QMetaObject::invokeMethod(
        socket, [socket, url] { socket->open(url); }, Qt::QueuedConnection);
    return socket;
}

} // namespace ostrel
