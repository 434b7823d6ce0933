#pragma once
// A bare TCP connection to the test server, for what Qt's own clients will not send: any head,
// unfinished requests, and websocket frames built byte by byte (masked or not).

#include <QByteArray>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTest>

namespace kavro::test {

class RawConnection
{
public:
    // With `reading` false nothing is ever read after the websocket handshake, and the receive
    // buffer is made small, as a member who stopped reading would look.
    explicit RawConnection(bool reading = true)
        : m_reading(reading)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
    }

    // From `source`, a loopback address of its own, when given: the server tells clients apart by it.
    bool open(quint16 port, const QString& source = {})
    {
        if (!source.isEmpty() && !socket.bind(QHostAddress(source)))
            return false;
        if (!m_reading) {
            socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
            socket.setReadBufferSize(4096);
        }
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        return QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 10000);
    }

    void send(const QByteArray& bytes) { socket.write(bytes); }

    // Waits for a whole answer (head and Content-Length body) or the end of the connection, and
    // returns its status; 0 when none came.
    int waitForStatus()
    {
        (void)QTest::qWaitFor([&] { return isAnswerComplete() || isClosed(); }, 20000);
        if (!received.startsWith("HTTP/1."))
            return 0;
        return received.mid(9, 3).toInt();
    }

    [[nodiscard]] bool isClosed() const { return socket.state() == QAbstractSocket::UnconnectedState; }
    bool waitClosed(int ms = 20000)
    {
        return QTest::qWaitFor([&] { return isClosed(); }, ms);
    }

    // Upgrades to a websocket with the token; true once the server answered 101.
    bool upgrade(const QString& token)
    {
        send("GET /kavro/ws?token=" + token.toUtf8() +
             " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        const bool done = QTest::qWaitFor([&] { return received.contains("\r\n\r\n") || isClosed(); }, 20000);
        const bool ok = done && received.startsWith("HTTP/1.1 101");
        upgradeAnswer = received.left(received.indexOf("\r\n\r\n"));
        received = received.mid(received.indexOf("\r\n\r\n") + 4);
        if (!ok)
            return false;
        if (!m_reading)
            QObject::disconnect(&socket, &QTcpSocket::readyRead, nullptr, nullptr);
        return true;
    }

    // One text frame, masked as clients must, or not.
    static QByteArray textFrame(const QByteArray& payload, bool masked)
    {
        QByteArray f;
        f.append(char(0x81));
        const char maskBit = masked ? char(0x80) : char(0);
        if (payload.size() < 126) {
            f.append(char(maskBit | char(payload.size())));
        } else {
            f.append(char(maskBit | 126));
            f.append(char((payload.size() >> 8) & 0xff));
            f.append(char(payload.size() & 0xff));
        }
        if (!masked)
            return f + payload;
        const quint32 key = QRandomGenerator::global()->generate();
        const char k[4] = {char(key >> 24), char(key >> 16), char(key >> 8), char(key)};
        f.append(k, 4);
        for (qsizetype i = 0; i < payload.size(); ++i)
            f.append(char(payload[i] ^ k[i % 4]));
        return f;
    }

    QTcpSocket socket;
    QByteArray received;
    QByteArray upgradeAnswer; // the head of the answer to upgrade()

private:
    [[nodiscard]] bool isAnswerComplete() const
    {
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const QByteArray head = received.left(end).toLower();
        const qsizetype at = head.indexOf("content-length:");
        if (at < 0)
            return true;
        const qsizetype eol = head.indexOf('\r', at);
        const qint64 length = head.mid(at + 15, eol < 0 ? -1 : eol - at - 15).trimmed().toLongLong();
        return received.size() >= end + 4 + length;
    }

    bool m_reading;
};

} // namespace kavro::test
