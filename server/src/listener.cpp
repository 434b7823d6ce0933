#include "listener.h"

#include <sys/socket.h>

namespace kavro {

namespace {

// How long a refused connection is kept to drain what the peer is still sending, so that it
// reads the refusal instead of a reset.
constexpr int kLingerMs = 2000;

QByteArray refusalText(int status)
{
    QByteArray reason;
    QByteArray code;
    switch (status) {
    case 413:
        reason = "Payload Too Large";
        code = "body_too_large";
        break;
    case 431:
        reason = "Request Header Fields Too Large";
        code = "header_too_large";
        break;
    case 503:
        reason = "Service Unavailable";
        code = "too_many_connections";
        break;
    default:
        reason = "Bad Request";
        code = "bad_request";
        break;
    }
    const QByteArray body = "{\"error\":\"" + code + "\"}";
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
           "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Sends the answer, then closes the sending side once it is out and drops the connection when
// the peer hangs up or after a short while.
void answerAndLinger(QTcpSocket* socket, int status)
{
    socket->write(refusalText(status));
    const auto shutDownWhenSent = [socket] {
        if (socket->bytesToWrite() == 0 && socket->socketDescriptor() >= 0)
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    };
    QObject::connect(socket, &QIODevice::bytesWritten, socket, shutDownWhenSent);
    shutDownWhenSent();
    QTimer::singleShot(kLingerMs, socket, &QAbstractSocket::abort);
}

} // namespace

GuardedSocket::GuardedSocket(const StreamGuard::Limits& limits, Listener* listener)
    : QTcpSocket(listener)
    , m_guard(limits)
    , m_listener(listener)
{
    m_sinceRead.start();
    m_sinceHeadWait.start();
    // An answer still going out counts as progress: a slow download is not a stalled request.
    connect(this, &QIODevice::bytesWritten, this, [this] { m_sinceHeadWait.restart(); });
}

GuardedSocket::~GuardedSocket()
{
    if (m_listener)
        m_listener->forget(this);
}

bool GuardedSocket::isStalled(qint64 timeoutMs) const
{
    if (m_refused || m_guard.isWebSocket())
        return false;
    if (m_waitingForHead)
        return m_sinceHeadWait.elapsed() > timeoutMs;
    return m_sinceRead.elapsed() > timeoutMs;
}

void GuardedSocket::inspect()
{
    if (m_refused) {
        // Refused: whatever else arrives is read and dropped before anyone else sees it.
        readAll();
        return;
    }
    // The HTTP reader takes everything it is given, so what is buffered now is new.
    const qint64 available = bytesAvailable();
    if (available <= 0)
        return;
    m_sinceRead.restart();
    (void)m_guard.feed(peek(available));
    if (m_guard.verdict() != StreamGuard::Verdict::ok) {
        m_refused = true;
        // Dropped unread, so the code after this slot never acts on the refused bytes.
        readAll();
        if (m_guard.isWebSocket()) {
            abort();
        } else {
            QMetaObject::invokeMethod(this, &GuardedSocket::refuseRequest, Qt::QueuedConnection);
        }
        return;
    }
    const bool waiting = m_guard.isAwaitingHead();
    if (waiting && !m_waitingForHead)
        m_sinceHeadWait.restart();
    m_waitingForHead = waiting;
}

void GuardedSocket::refuseRequest()
{
    answerAndLinger(this, StreamGuard::httpStatus(m_guard.verdict()));
}

Listener::Listener(ConnectionLimits limits, QObject* parent)
    : QTcpServer(parent)
    , m_limits(std::move(limits))
{
    connect(&m_sweep, &QTimer::timeout, this, &Listener::sweep);
    m_sweep.start(std::max(m_limits.requestTimeoutMs / 4, 20));
}

void Listener::incomingConnection(qintptr descriptor)
{
    if (m_open >= m_limits.maxConnections) {
        auto* busy = new QTcpSocket(this);
        if (!busy->setSocketDescriptor(descriptor)) {
            delete busy;
            return;
        }
        connect(busy, &QIODevice::readyRead, busy, [busy] { busy->readAll(); });
        connect(busy, &QAbstractSocket::disconnected, busy, &QObject::deleteLater);
        answerAndLinger(busy, 503);
        return;
    }
    auto* socket = new GuardedSocket(m_limits.stream, this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Connected before the HTTP code connects its reader, so the guard sees new bytes first.
    connect(socket, &QIODevice::readyRead, socket, &GuardedSocket::inspect);
    m_sockets.insert(socket);
    m_open = int(m_sockets.size());
    addPendingConnection(socket);
}

GuardedSocket* Listener::find(const QHostAddress& peer, quint16 peerPort) const
{
    for (GuardedSocket* s : m_sockets) {
        if (s->peerPort() == peerPort && s->peerAddress() == peer)
            return s;
    }
    return nullptr;
}

void Listener::forget(GuardedSocket* socket)
{
    m_sockets.remove(socket);
    m_open = int(m_sockets.size());
}

void Listener::sweep()
{
    QList<GuardedSocket*> stalled;
    for (GuardedSocket* s : std::as_const(m_sockets)) {
        if (s->isStalled(m_limits.requestTimeoutMs))
            stalled.append(s);
    }
    for (GuardedSocket* s : stalled)
        s->abort();
}

} // namespace kavro
