// The real-time socket: opening, listening, reading frames and reopening with a growing random
// delay.

#include "realtime_connection.h"

#include "net_logging.h"

#include <QJsonDocument>
#include <QWebSocket>

#include <algorithm>
#include <utility>

namespace ostrel {

RealtimeConnection::RealtimeConnection(std::function<QUrl()> url, DelayDraw draw, QObject* parent)
    : QObject(parent)
    , m_url(std::move(url))
    , m_draw(std::move(draw))
{
    m_reconnectTimer.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &RealtimeConnection::reopen);
    m_pingTimer.setInterval(kPingInterval);
    connect(&m_pingTimer, &QTimer::timeout, this, &RealtimeConnection::ping);
    m_silenceTimer.setSingleShot(true);
    m_silenceTimer.setInterval(kSilenceLimit);
    connect(&m_silenceTimer, &QTimer::timeout, this, &RealtimeConnection::onSilence);
}

void RealtimeConnection::setLiveness(std::chrono::milliseconds pingInterval,
                                     std::chrono::milliseconds silenceLimit)
{
    m_pingTimer.setInterval(pingInterval);
    m_silenceTimer.setInterval(silenceLimit);
}

RealtimeConnection::~RealtimeConnection()
{
    closeForGood();
}

void RealtimeConnection::open()
{
    m_active = true;
    m_reopening = false;
    connectSocket();
}

void RealtimeConnection::closeForGood()
{
    m_active = false;
    m_reconnectTimer.stop();
    dropSocket();
}

void RealtimeConnection::connectSocket()
{
    dropSocket();
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // No event comes near this; a bigger one would only cost memory to read and throw away.
    socket->setMaxAllowedIncomingMessageSize(kMaxIncomingBytes);
    socket->setMaxAllowedIncomingFrameSize(kMaxIncomingBytes);
    m_socket = socket;
    m_subscription = {
        connect(socket, &QWebSocket::textMessageReceived, this, &RealtimeConnection::handleFrame),
        // Frames of any kind show the connection works; binary ones carry nothing for us.
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this] {
                    m_attempt = 0;
                    heardFromServer();
                }),
        connect(socket, &QWebSocket::pong, this, &RealtimeConnection::heardFromServer),
        // Qt may report one failure both as an error and as the end of the connection; whichever
        // comes first cancels this listener, so only one reopening is ever scheduled.
        connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                &RealtimeConnection::scheduleReopening),
        connect(socket, &QWebSocket::disconnected, this, &RealtimeConnection::scheduleReopening),
        connect(socket, &QWebSocket::connected, this, &RealtimeConnection::onConnected),
    };
    // QWebSocket reports some failures (an unusable URL) from inside open(); opening on the next
    // turn of the event loop keeps them out of the caller's stack.
    const QUrl url = m_url();
    QMetaObject::invokeMethod(
        socket, [socket, url] { socket->open(url); }, Qt::QueuedConnection);
    // An opening that hangs (the server's answer never comes) is a failure like any other.
    m_silenceTimer.start();
}

bool RealtimeConnection::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool RealtimeConnection::sendTyping(const QString& channel, const QString& threadTs)
{
    if (!isOpen())
        return false;
    QJsonObject frame{{QStringLiteral("type"), QStringLiteral("typing")},
                      {QStringLiteral("channel"), channel}};
    if (!threadTs.isEmpty())
        frame.insert(QStringLiteral("thread_ts"), threadTs);
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    return true;
}

void RealtimeConnection::handleFrame(const QString& text)
{
    m_attempt = 0;
    heardFromServer();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCDebug(lcNet) << "dropped a real-time frame that is not a JSON object";
        return; // the connection stays
    }
    emit eventReceived(doc.object());
}

void RealtimeConnection::scheduleReopening()
{
    dropSocket();
    if (!m_active || m_reconnectTimer.isActive())
        return;
    const int attempt = m_attempt;
    const qint64 delay = reconnectDelay(attempt, m_draw);
    m_attempt = std::min(attempt + 1, kMaxReconnectAttempt);
    m_reconnectTimer.start(int(delay));
    emit reconnectScheduled(delay, attempt);
}

void RealtimeConnection::reopen()
{
    m_reopening = true;
    connectSocket();
}

void RealtimeConnection::heardFromServer()
{
    m_silenceTimer.stop();
}

void RealtimeConnection::ping()
{
    // One ping waits for its answer; a later tick adds nothing while it does.
    if (!isOpen() || m_silenceTimer.isActive())
        return;
    m_socket->ping();
    m_silenceTimer.start();
}

void RealtimeConnection::onSilence()
{
    qCDebug(lcNet) << "the real-time socket went silent; reopening it";
    scheduleReopening();
}

void RealtimeConnection::onConnected()
{
    heardFromServer();
    m_pingTimer.start();
    // The server takes the socket on before its handshake answer reaches us, so catch-up reads
    // sent from here on cannot miss a change: one made before a read is in what it reads, one
    // made after it comes on this socket.
    if (!std::exchange(m_reopening, false))
        return;
    emit reopened();
}

void RealtimeConnection::dropSocket()
{
    m_pingTimer.stop();
    m_silenceTimer.stop();
    for (const auto& connection : std::as_const(m_subscription))
        disconnect(connection);
    m_subscription.clear();
    if (!m_socket)
        return;
    QWebSocket* socket = m_socket;
    m_socket = nullptr;
    // Usually already closed; after a protocol error it may not be. It may be in the middle of
    // emitting the signal that brought us here, so it goes later.
    socket->abort();
    socket->deleteLater();
}

} // namespace ostrel
