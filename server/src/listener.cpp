#include "listener.h"

#include "http.h"

#include <QLoggingCategory>
#include <QMetaMethod>

#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstddef>

namespace kavro {

Q_LOGGING_CATEGORY(lcListener, "kavro.listener")

namespace {

// How many bytes of the connection have been read from the kernel so far: the bytes the peer
// sent that TCP took in, less those still queued unread. -1 when the kernel cannot tell.
qint64 bytesTakenFromKernel(int fd)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        int queuedBefore = 0;
        int queuedAfter = 0;
        tcp_info info{};
        socklen_t size = sizeof(info);
        if (::ioctl(fd, SIOCINQ, &queuedBefore) != 0 ||
            ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
            size < offsetof(tcp_info, tcpi_bytes_received) + sizeof(info.tcpi_bytes_received) ||
            ::ioctl(fd, SIOCINQ, &queuedAfter) != 0)
            return -1;
        // Equal counts around it: nothing arrived while the kernel was asked.
        if (queuedBefore == queuedAfter)
            return qint64(info.tcpi_bytes_received) - queuedAfter;
    }
    return -1;
}

// How long a refused connection is kept to drain what the peer is still sending, so that it
// reads the refusal instead of a reset.
constexpr int kLingerMs = 2000;

// How much of a body being received is read from the connection at a time.
constexpr qint64 kBodySlice = 256 * 1024;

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

// Sends the last bytes, then closes the sending side once they are out and drops the connection
// when the peer hangs up or after a short while.
void sendAndLinger(QTcpSocket* socket, const QByteArray& last)
{
    socket->write(last);
    const auto shutDownWhenSent = [socket] {
        if (socket->bytesToWrite() == 0 && socket->socketDescriptor() >= 0)
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    };
    QObject::connect(socket, &QIODevice::bytesWritten, socket, shutDownWhenSent);
    shutDownWhenSent();
    QTimer::singleShot(kLingerMs, socket, &QAbstractSocket::abort);
}

} // namespace

GuardedSocket::GuardedSocket(const ConnectionLimits& limits, Listener* listener)
    : QTcpSocket(listener)
    , m_guard(limits.stream)
    , m_listener(listener)
    , m_limits(&limits)
{
    m_sinceRead.start();
    m_sinceHeadWait.start();
    watch();
    // An answer still going out counts as progress: a slow download is not a stalled request.
    connect(this, &QIODevice::bytesWritten, this, [this] { m_sinceHeadWait.restart(); });
}

GuardedSocket::~GuardedSocket()
{
    disconnect(m_bodyGone);
    m_body.reset();
    if (m_listener)
        m_listener->forget(this);
}

void GuardedSocket::watch()
{
    m_inspecting = connect(this, &QIODevice::readyRead, this, &GuardedSocket::inspect);
}

void GuardedSocket::disconnectNotify(const QMetaMethod& signal)
{
    // Whoever takes the socket over connects after this, so the guard keeps reading first.
    if (!m_takenOver && !m_inspecting &&
        (!signal.isValid() || signal == QMetaMethod::fromSignal(&QIODevice::readyRead)))
        watch();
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
        drop();
        return;
    }
    const qint64 available = bytesAvailable();
    const qint64 taken = bytesTakenFromKernel(int(socketDescriptor()));
    // New bytes are at the end of the read buffer, behind whatever the readers left unread.
    const qint64 fresh = taken < 0 ? available : taken - m_fed;
    if (fresh <= 0)
        return;
    m_fed += fresh;
    m_sinceRead.restart();
    if (fresh > available) {
        // Read by someone before the guard saw them: it can no longer follow this connection.
        qCWarning(lcListener) << "connection read past its guard; closing it";
        m_refused = true;
        drop();
        abort();
        return;
    }
    const qsizetype passed = m_guard.feed(QByteArrayView(peek(available)).sliced(available - fresh));
    if (m_guard.isHandedOver()) {
        takeOverBody(fresh - passed);
        return;
    }
    if (m_guard.verdict() != StreamGuard::Verdict::ok) {
        m_refused = true;
        // Dropped unread, so the code after this slot never acts on the refused bytes.
        drop();
        if (m_guard.isWebSocket()) {
            refuseFrames();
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

void GuardedSocket::drop()
{
    // The HTTP code reads inside a transaction, which would keep every byte read since it began.
    if (isTransactionStarted())
        commitTransaction();
    readAll();
}

void GuardedSocket::takeOverBody(qint64 bodyBytes)
{
    // From here the HTTP code never reads this connection again: its slots go, and the answer
    // closes the connection, so its half-read request is never taken up.
    m_takenOver = true;
    m_waitingForHead = false;
    disconnect(this, &QIODevice::readyRead, nullptr, nullptr);
    connect(this, &QIODevice::readyRead, this, &GuardedSocket::receiveBody);
    // What the kernel holds for us is not taken in faster than the file takes it.
    setReadBufferSize(kBodySlice);
    // The file goes with the connection, however it ends.
    m_bodyGone = connect(this, &QAbstractSocket::disconnected, this, [this] { m_body.reset(); });
    m_body = std::make_unique<QTemporaryFile>(m_limits->bodyDir + QStringLiteral("/receiving-XXXXXX"));
    if (!m_body->open()) {
        qCWarning(lcListener) << "cannot keep a body:" << m_body->errorString();
        m_body.reset();
        m_refused = true;
        sendAndLinger(this, Response::error(500, QStringLiteral("storage_failed")).toHttp(true));
        return;
    }
    m_bodyLeft = m_guard.handedOverHead().contentLength;
    if (isTransactionStarted())
        commitTransaction();
    const QByteArray waiting = readAll();
    writeBody(QByteArrayView(waiting).last(std::min<qint64>(bodyBytes, waiting.size())));
}

void GuardedSocket::receiveBody()
{
    if (!m_body) {
        readAll();
        return;
    }
    m_sinceRead.restart();
    // In slices, so that a fast sender never makes the read buffer large.
    while (m_body && bytesAvailable() > 0)
        writeBody(read(kBodySlice));
}

void GuardedSocket::writeBody(QByteArrayView bytes)
{
    if (!m_body || bytes.isEmpty())
        return;
    // Bytes past the declared length would be the next request: none is taken after this one.
    const QByteArrayView mine = bytes.first(std::min<qint64>(bytes.size(), m_bodyLeft));
    if (m_body->write(mine.data(), mine.size()) != mine.size()) {
        qCWarning(lcListener) << "cannot keep a body:" << m_body->errorString();
        m_body.reset();
        m_refused = true;
        sendAndLinger(this, Response::error(500, QStringLiteral("storage_failed")).toHttp(true));
        return;
    }
    m_bodyLeft -= mine.size();
    if (m_bodyLeft > 0)
        return;
    if (!m_body->flush()) {
        m_body.reset();
        m_refused = true;
        sendAndLinger(this, Response::error(500, QStringLiteral("storage_failed")).toHttp(true));
        return;
    }
    const std::unique_ptr<QTemporaryFile> body = std::move(m_body);
    m_refused = true; // whatever follows is dropped
    if (m_limits->bodyReceived)
        m_limits->bodyReceived(this, m_guard.handedOverHead(), body->fileName());
}

void GuardedSocket::refuseRequest()
{
    sendAndLinger(this, m_guard.verdict() == StreamGuard::Verdict::refusedByHead
                            ? m_guard.refusal()
                            : refusalText(StreamGuard::httpStatus(m_guard.verdict())));
}

void GuardedSocket::refuseFrames()
{
    // A close frame with the reason's code, written under the websocket, which never sees the
    // refused frame; the peer's own close or the linger timeout ends the connection.
    const quint16 code = m_guard.verdict() == StreamGuard::Verdict::unmaskedFrame ? 1002 : 1009;
    const char frame[4] = {char(0x88), 2, char(code >> 8), char(code & 0xff)};
    sendAndLinger(this, QByteArray(frame, 4));
}

Listener::Listener(ConnectionLimits limits, QObject* parent)
    : QTcpServer(parent)
    , m_limits(std::move(limits))
{
    connect(&m_sweep, &QTimer::timeout, this, &Listener::sweep);
    m_sweep.start(std::max(m_limits.requestTimeoutMs / 4, 20));
}

namespace {

QHostAddress peerOf(qintptr descriptor)
{
    sockaddr_storage peer{};
    socklen_t size = sizeof(peer);
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr*>(&peer), &size) != 0)
        return {};
    QHostAddress address(reinterpret_cast<const sockaddr*>(&peer));
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

} // namespace

void Listener::incomingConnection(qintptr descriptor)
{
    const QHostAddress source = peerOf(descriptor);
    if (m_open >= m_limits.maxConnections || isOverShare(source)) {
        turnAway(descriptor);
        return;
    }
    auto* socket = new GuardedSocket(m_limits, this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setSource(source);
    m_sockets.insert(socket);
    m_open = int(m_sockets.size());
    addPendingConnection(socket);
}

bool Listener::isOverShare(const QHostAddress& source) const
{
    int open = 0;
    int pending = 0;
    for (const GuardedSocket* s : m_sockets) {
        if (s->source() != source)
            continue;
        ++open;
        if (s->isPendingHead())
            ++pending;
    }
    return open >= m_limits.maxConnectionsPerSource || pending >= m_limits.maxPendingHeadsPerSource;
}

void Listener::turnAway(qintptr descriptor)
{
    auto* busy = new QTcpSocket(this);
    if (!busy->setSocketDescriptor(descriptor)) {
        delete busy;
        return;
    }
    connect(busy, &QIODevice::readyRead, busy, [busy] { busy->readAll(); });
    connect(busy, &QAbstractSocket::disconnected, busy, &QObject::deleteLater);
    sendAndLinger(busy, refusalText(503));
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
