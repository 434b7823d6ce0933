#pragma once
// The TCP side of the server: every accepted connection is a GuardedSocket that refuses what a
// StreamGuard finds before the HTTP or websocket code reads it; the Listener caps the number of
// open connections (503 past it) and closes connections that stall in a request head or go idle.

#include "stream_guard.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTimer>

#include <functional>

namespace kavro {

struct ConnectionLimits
{
    int maxConnections = 500;
    // One source address's share: open connections, and those that have not sent a whole head.
    int maxConnectionsPerSource = 100;
    int maxPendingHeadsPerSource = 20;
    int requestTimeoutMs = 20000; // a head must arrive, and a connection may stay silent, this long
    StreamGuard::Limits stream;
    // Where bodies handed over by the guard are kept while they arrive.
    QString bodyDir;
    // Called once a handed-over body is whole, with the file it is in; answers on the socket
    // before it returns (the file goes away after).
    std::function<void(QTcpSocket* socket, const StreamGuard::Head& head, const QString& bodyFile)>
        bodyReceived;
};

class Listener;

// A connection whose incoming bytes pass the guard before the HTTP or websocket code reads them:
// its inspecting slot runs first on every readyRead, and is put back first whenever that code
// disconnects the socket's signals to take it over (as the upgrade to a websocket does), so
// frames keep passing the guard after the upgrade. The guard is fed exactly the bytes taken from
// the kernel since its last look, whatever the readers left unread in between (a frame not
// complete yet, a head handed back at the upgrade).
class GuardedSocket : public QTcpSocket
{
    Q_OBJECT
public:
    GuardedSocket(const ConnectionLimits& limits, Listener* listener);
    ~GuardedSocket() override;

    [[nodiscard]] const StreamGuard& guard() const { return m_guard; }
    // The peer's address as the listener counts it (IPv4 for a v4-mapped address).
    [[nodiscard]] const QHostAddress& source() const { return m_source; }
    void setSource(const QHostAddress& source) { m_source = source; }
    // Connected, and no whole request head has come yet.
    [[nodiscard]] bool isPendingHead() const { return m_guard.headsSeen() == 0 && !m_refused; }
    // True once the connection stalled past the timeout: in a request head, or silent in a body.
    [[nodiscard]] bool isStalled(qint64 timeoutMs) const;

    // Feeds the bytes that arrived since the last look to the guard; refuses what it finds.
    void inspect();

protected:
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    void watch();
    // Reads and forgets what is waiting, kept by no one.
    void drop();
    void refuseRequest();
    void refuseFrames();
    // Takes the socket from the HTTP code for the rest of the connection and writes the body
    // to a file as it arrives; the last `bodyBytes` bytes waiting are its start.
    void takeOverBody(qint64 bodyBytes);
    void receiveBody();
    void writeBody(QByteArrayView bytes);

    StreamGuard m_guard;
    QMetaObject::Connection m_inspecting;
    qint64 m_fed = 0; // bytes of the connection the guard has been given
    // Told directly on destruction: the HTTP and websocket code disconnect every signal of a
    // socket they take over, destroyed() included.
    QPointer<Listener> m_listener;
    QElapsedTimer m_sinceRead;
    QElapsedTimer m_sinceHeadWait; // since the connection began waiting for a request head
    QHostAddress m_source;
    bool m_waitingForHead = true;
    bool m_refused = false;
    const ConnectionLimits* m_limits;
    bool m_takenOver = false;
    std::unique_ptr<QTemporaryFile> m_body;
    qint64 m_bodyLeft = 0;
    QMetaObject::Connection m_bodyGone;
};

class Listener : public QTcpServer
{
    Q_OBJECT
public:
    explicit Listener(ConnectionLimits limits, QObject* parent = nullptr);

    [[nodiscard]] int openConnections() const { return m_open; }
    // The connection with this peer address and port, if it is open.
    [[nodiscard]] GuardedSocket* find(const QHostAddress& peer, quint16 peerPort) const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    friend class GuardedSocket;
    void forget(GuardedSocket* socket);

    void sweep();
    // True when the source already holds its share of connections or of pending heads.
    [[nodiscard]] bool isOverShare(const QHostAddress& source) const;
    // Answers 503 on a connection that is not taken in, and closes it.
    void turnAway(qintptr descriptor);

    ConnectionLimits m_limits;
    QTimer m_sweep;
    QSet<GuardedSocket*> m_sockets;
    int m_open = 0;
};

} // namespace kavro
