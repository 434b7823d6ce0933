#pragma once
// The TCP side of the server: every accepted connection is a GuardedSocket that refuses what a
// StreamGuard finds before the HTTP or websocket code reads it; the Listener caps the number of
// open connections (503 past it) and closes connections that stall in a request head or go idle.

#include "stream_guard.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

namespace kavro {

struct ConnectionLimits
{
    int maxConnections = 500;
    int requestTimeoutMs = 20000; // a head must arrive, and a connection may stay silent, this long
    StreamGuard::Limits stream;
};

class Listener;

// A connection whose incoming bytes pass the guard before the HTTP code reads them: its
// inspecting slot is connected ahead of the HTTP reader's. Once upgraded, the websocket's own
// frame and message caps apply.
class GuardedSocket : public QTcpSocket
{
    Q_OBJECT
public:
    GuardedSocket(const StreamGuard::Limits& limits, Listener* listener);
    ~GuardedSocket() override;

    [[nodiscard]] const StreamGuard& guard() const { return m_guard; }
    // True once the connection stalled past the timeout: in a request head, or silent in a body.
    [[nodiscard]] bool isStalled(qint64 timeoutMs) const;

    // Feeds the bytes that arrived since the last look to the guard; refuses what it finds.
    void inspect();

private:
    void refuseRequest();

    StreamGuard m_guard;
    // Told directly on destruction: the HTTP and websocket code disconnect every signal of a
    // socket they take over, destroyed() included.
    QPointer<Listener> m_listener;
    QElapsedTimer m_sinceRead;
    QElapsedTimer m_sinceHeadWait; // since the connection began waiting for a request head
    bool m_waitingForHead = true;
    bool m_refused = false;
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

    ConnectionLimits m_limits;
    QTimer m_sweep;
    QSet<GuardedSocket*> m_sockets;
    int m_open = 0;
};

} // namespace kavro
