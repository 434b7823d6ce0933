#pragma once
// End-to-end support for the live path: the real kavro-server binary on loopback with its own data
// directory, members signed in through printed one-time codes, and a Tap in front of the server.
//
// The Tap is a transparent TCP relay, one per member, so the member's client talks to the server
// through it exactly as it would directly. It keeps what a test needs to see or do on that member's
// line: the REST requests in order, the text frames the client sent on its socket and those the
// server sent it, frames slipped
// into the server's stream (only ever between two whole frames), and the count of socket
// connections. When the server is gone, every connection it accepts is closed at once. goSilent()
// turns the connections open at that moment into a dead link: kept open, nothing forwarded either
// way; connections made after it work as before.

#include "api_error.h"
#include "app_state.h"
#include "kavro_api.h"
#include "state/tst_live_fixture.h"
#include "support/by_key.h"
#include "support/kavro_server.h"
#include "support/task_outcome.h"
#include "support/test_main.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <memory>

namespace ostrel {

namespace e2e {

using test::outcome;
using test::run;
using test::ServerProcess;

// The size of the first whole WebSocket frame at the start of `buf`, or -1 while it is incomplete.
inline qsizetype frameSize(const QByteArray& buf)
{
    if (buf.size() < 2)
        return -1;
    const auto b = reinterpret_cast<const quint8*>(buf.constData());
    quint64 length = b[1] & 0x7F;
    qsizetype header = 2;
    if (length == 126) {
        if (buf.size() < 4)
            return -1;
        length = (quint64(b[2]) << 8) | b[3];
        header = 4;
    } else if (length == 127) {
        if (buf.size() < 10)
            return -1;
        length = 0;
        for (int i = 2; i < 10; ++i)
            length = (length << 8) | b[i];
        header = 10;
    }
    if (b[1] & 0x80)
        header += 4;
    const qsizetype total = header + qsizetype(length);
    return buf.size() < total ? -1 : total;
}

// A whole unmasked frame, as a server sends it: opcode 1 for text, 2 for binary.
inline QByteArray serverFrame(const QByteArray& payload, quint8 opcode = 1)
{
    QByteArray f;
    f.append(char(0x80 | opcode));
    if (payload.size() < 126) {
        f.append(char(payload.size()));
    } else {
        f.append(char(126));
        f.append(char((payload.size() >> 8) & 0xFF));
        f.append(char(payload.size() & 0xFF));
    }
    return f + payload;
}

class Tap
{
public:
    explicit Tap(quint16 upstream)
        : m_upstream(upstream)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); });
    }

    bool listen(quint16 port = 0)
    {
        return m_server.listen(QHostAddress::LocalHost, port ? port : m_port) && remember();
    }
    // New connections are refused until listen() again; open ones stay.
    void stopListening() { m_server.close(); }
    void setUpstream(quint16 port) { m_upstream = port; }
    [[nodiscard]] QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    // Slips a raw frame into every open socket connection's server stream.
    void inject(const QByteArray& frame)
    {
        for (const auto& pipe : std::as_const(m_pipes)) {
            if (pipe->isSocket && pipe->upgraded)
                pipe->down->write(frame);
        }
    }

    // Cuts every open socket connection on the server's side, as a network fault would; the client
    // sees its socket end.
    void cutSockets()
    {
        // A copy: each abort closes its pipe, which takes it off the list.
        const auto pipes = m_pipes;
        for (const auto& pipe : pipes) {
            if (pipe->isSocket && m_pipes.contains(pipe))
                pipe->up->abort();
        }
    }

    // Every connection open now goes quiet for good: open, but what either side sends is dropped.
    void goSilent()
    {
        for (const auto& pipe : std::as_const(m_pipes))
            pipe->silent = true;
    }

    // "GET /kavro/users": the REST requests the client sent, in order, queries left out.
    QStringList restRequests;
    // The same requests' whole heads as sent: request line (query included) and headers.
    QList<QByteArray> requestHeads;
    // Text frames the client sent on its socket.
    QStringList sentFrames;
    // Text frames the server sent on the client's socket, as passed on to the client.
    QStringList receivedFrames;
    // Socket connections the client opened through the tap.
    int socketConnections = 0;

private:
    struct Pipe
    {
        QTcpSocket* down = nullptr;
        QTcpSocket* up = nullptr;
        bool decided = false;
        bool isSocket = false;
        bool upgraded = false;  // the server's handshake answer has gone through
        QByteArray toUp;        // waiting for the upstream connection
        QByteArray clientParse; // client bytes not yet understood
        QByteArray serverParse; // server bytes not yet forwarded (socket connections only)
        bool handshakeSent = false;
        bool upstreamGone = false;
        bool silent = false; // see goSilent()
    };

    bool remember()
    {
        m_port = m_server.serverPort();
        return true;
    }

    void accept()
    {
        while (QTcpSocket* down = m_server.nextPendingConnection()) {
            auto pipe = std::make_shared<Pipe>();
            pipe->down = down;
            pipe->up = new QTcpSocket(down);
            m_pipes.append(pipe);
            std::weak_ptr<Pipe> weak = pipe;
            QObject::connect(down, &QTcpSocket::readyRead, down, [this, weak] { fromClient(weak.lock()); });
            QObject::connect(pipe->up, &QTcpSocket::readyRead, down,
                             [this, weak] { fromServer(weak.lock()); });
            QObject::connect(pipe->up, &QTcpSocket::connected, down, [weak] {
                if (auto p = weak.lock()) {
                    p->up->write(p->toUp);
                    p->toUp.clear();
                }
            });
            QObject::connect(pipe->up, &QTcpSocket::disconnected, down,
                             [this, weak] { upstreamGone(weak.lock()); });
            QObject::connect(pipe->up, &QTcpSocket::errorOccurred, down,
                             [this, weak] { upstreamGone(weak.lock()); });
            QObject::connect(down, &QTcpSocket::disconnected, down, [this, weak] { close(weak.lock()); });
            pipe->up->connectToHost(QHostAddress::LocalHost, m_upstream);
        }
    }

    // The server went away or never answered. The client's first bytes are still awaited, so that
    // a socket connection is counted as one even when there is no server behind it.
    void upstreamGone(const std::shared_ptr<Pipe>& pipe)
    {
        if (!pipe)
            return;
        pipe->upstreamGone = true;
        // A dead link tells the client nothing, not even that the server let go.
        if (pipe->decided && !pipe->silent)
            close(pipe);
    }

    void close(const std::shared_ptr<Pipe>& pipe)
    {
        if (!pipe || !m_pipes.contains(pipe))
            return;
        m_pipes.removeAll(pipe);
        pipe->up->disconnect();
        pipe->down->disconnect();
        pipe->up->abort();
        pipe->down->disconnectFromHost();
        pipe->down->deleteLater();
    }

    void fromClient(const std::shared_ptr<Pipe>& pipe)
    {
        if (!pipe)
            return;
        const QByteArray data = pipe->down->readAll();
        if (pipe->silent)
            return;
        if (pipe->up->state() == QAbstractSocket::ConnectedState)
            pipe->up->write(data);
        else
            pipe->toUp += data;
        pipe->clientParse += data;
        if (!pipe->decided && pipe->clientParse.size() >= 14) {
            pipe->decided = true;
            pipe->isSocket = pipe->clientParse.startsWith("GET /kavro/ws");
            if (pipe->isSocket)
                ++socketConnections;
        }
        if (pipe->decided)
            pipe->isSocket ? readClientFrames(*pipe) : readRequests(*pipe);
        if (pipe->decided && pipe->upstreamGone && !pipe->silent)
            close(pipe);
    }

    void readRequests(Pipe& pipe)
    {
        for (;;) {
            const qsizetype end = pipe.clientParse.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = pipe.clientParse.left(end);
            static const QRegularExpression length("(?im)^content-length:\\s*(\\d+)");
            const qsizetype body = length.match(QString::fromLatin1(head)).captured(1).toLongLong();
            if (pipe.clientParse.size() < end + 4 + body)
                return;
            const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
            restRequests.append(
                QString::fromLatin1(requestLine.value(0) + ' ' + requestLine.value(1).split('?').first()));
            requestHeads.append(head);
            pipe.clientParse.remove(0, end + 4 + body);
        }
    }

    void readClientFrames(Pipe& pipe)
    {
        if (!pipe.handshakeSent) {
            const qsizetype end = pipe.clientParse.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            pipe.clientParse.remove(0, end + 4);
            pipe.handshakeSent = true;
        }
        for (qsizetype size; (size = frameSize(pipe.clientParse)) > 0; pipe.clientParse.remove(0, size)) {
            const auto b = reinterpret_cast<const quint8*>(pipe.clientParse.constData());
            if ((b[0] & 0x0F) != 1 || !(b[1] & 0x80))
                continue;
            // Client frames are always masked: the four mask bytes end the header.
            const quint8 length7 = b[1] & 0x7F;
            const qsizetype header = (length7 < 126 ? 2 : length7 == 126 ? 4 : 10) + 4;
            QByteArray payload = pipe.clientParse.mid(header, size - header);
            for (qsizetype i = 0; i < payload.size(); ++i)
                payload[i] = char(payload[i] ^ b[header - 4 + (i % 4)]);
            sentFrames.append(QString::fromUtf8(payload));
        }
    }

    void fromServer(const std::shared_ptr<Pipe>& pipe)
    {
        if (!pipe)
            return;
        const QByteArray data = pipe->up->readAll();
        if (pipe->silent)
            return;
        if (!pipe->isSocket) {
            pipe->down->write(data);
            return;
        }
        pipe->serverParse += data;
        if (!pipe->upgraded) {
            const qsizetype end = pipe->serverParse.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            pipe->down->write(pipe->serverParse.left(end + 4));
            pipe->serverParse.remove(0, end + 4);
            pipe->upgraded = true;
        }
        // Only whole frames go through, so an injected frame always lands between two.
        for (qsizetype size; (size = frameSize(pipe->serverParse)) > 0; pipe->serverParse.remove(0, size)) {
            const QByteArray frame = pipe->serverParse.left(size);
            pipe->down->write(frame);
            // Server frames are never masked; a text frame under 126 bytes has a two-byte header.
            const auto b = reinterpret_cast<const quint8*>(frame.constData());
            if ((b[0] & 0x0F) == 1 && !(b[1] & 0x80)) {
                const quint8 length7 = b[1] & 0x7F;
                const qsizetype header = length7 < 126 ? 2 : length7 == 126 ? 4 : 10;
                receivedFrames.append(QString::fromUtf8(frame.mid(header)));
            }
        }
    }

    QTcpServer m_server;
    quint16 m_port = 0;
    quint16 m_upstream;
    QList<std::shared_ptr<Pipe>> m_pipes;
};

// A member signed in through a printed code, with a store that talks through its own tap.
struct Member
{
    std::unique_ptr<Tap> tap;
    std::unique_ptr<AppState> state;

    [[nodiscard]] QString id() const { return state->api()->userId(); }
};

// Signs the member in and runs bootstrap; empty on failure (the test then fails on the result).
inline Member signIn(const ServerProcess& server, const QString& email, quint32 seed)
{
    Member m;
    m.tap = std::make_unique<Tap>(server.port);
    if (!m.tap->listen())
        return {};
    auto* api = new KavroApi(m.tap->baseUrl());
    if (outcome(api->ssoExchange(server.printCode(email))) != QLatin1String("ok")) {
        delete api;
        return {};
    }
    m.state = std::make_unique<AppState>(api, QRandomGenerator(seed));
    if (outcome(m.state->bootstrap()) != QLatin1String("ok"))
        return {};
    return m;
}

// Two members, ada and ben, signed in to their own kavro-server with `conversationId` selected and
// both sockets open: the set-up of the tests where one member acts and the other sees it.
struct TwoMembers
{
    QTemporaryDir dir;
    std::unique_ptr<ServerProcess> server;
    Member ada;
    Member ben;

    // Empty on success, otherwise what went wrong.
    QString start(const QString& conversationId)
    {
        server = std::make_unique<ServerProcess>(dir.path());
        if (!server->start())
            return QString::fromUtf8(server->log());
        ada = signIn(*server, QStringLiteral("ada@vennick.example"), 1);
        ben = signIn(*server, QStringLiteral("ben@vennick.example"), 2);
        if (!ada.state || !ben.state)
            return QStringLiteral("sign-in failed");
        for (Member* m : {&ada, &ben}) {
            if (const QString got = outcome(m->state->select(conversationId)); got != QLatin1String("ok"))
                return QStringLiteral("selecting %1: %2").arg(conversationId, got);
            if (!QTest::qWaitFor([m] { return m->state->isSocketOpen(); }, 10000))
                return QStringLiteral("the socket did not open");
        }
        return {};
    }

    // The members go before the server they talk to.
    void stop()
    {
        ada = {};
        ben = {};
        server.reset();
    }
};

inline QStringList tsOf(const QList<Message>& messages)
{
    QStringList out;
    for (const auto& m : messages)
        out.append(m.ts());
    return out;
}

inline std::optional<Message> findText(const QList<Message>& messages, const QString& text)
{
    for (const auto& m : messages) {
        if (m.text() == text)
            return m;
    }
    return std::nullopt;
}

inline std::optional<Message> findTs(const QList<Message>& messages, const QString& ts)
{
    for (const auto& m : messages) {
        if (m.ts() == ts)
            return m;
    }
    return std::nullopt;
}

} // namespace e2e

} // namespace ostrel
