// The real-time connection against an in-process WebSocket server on loopback: events handed on,
// malformed frames dropped with the connection kept, exactly one reopening per failure, the store
// told of a reopening only once the socket is up, the attempt counter, closing for good, and the
// typing frame.

#include "realtime_connection.h"
#include "support/test_main.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

using namespace ostrel;

namespace {

// Accepts every connection and keeps it, so a test can talk to or break the latest one.
class Peer : public QObject
{
public:
    Peer()
        : m_server(QStringLiteral("peer"), QWebSocketServer::NonSecureMode)
    {
        QObject::connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* s = m_server.nextPendingConnection()) {
                s->setParent(this);
                QObject::connect(s, &QWebSocket::textMessageReceived, this,
                                 [this](const QString& t) { received.append(t); });
                paths.append(s->requestUrl().path());
                if (closeAtOnce)
                    s->close();
                else
                    sockets.append(s);
            }
        });
    }
    bool listen(quint16 port = 0) { return m_server.listen(QHostAddress::LocalHost, port); }
    // New connections are refused until listen() again; open ones stay.
    void stopListening() { m_server.close(); }
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    [[nodiscard]] QUrl url() const
    {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/kavro/ws?token=t0k").arg(m_server.serverPort()));
    }
    QWebSocket* latest() const { return sockets.isEmpty() ? nullptr : sockets.last(); }

    QList<QWebSocket*> sockets;
    QStringList paths;
    QStringList received;
    // Closes each connection as soon as it is made: every opening fails.
    bool closeAtOnce = false;

private:
    QWebSocketServer m_server;
};

// A server end that stops talking: it takes TCP connections and, when `handshakes` is set, answers
// the opening handshake, then reads and drops everything (pings included) without a word back.
class SilentPeer : public QObject
{
public:
    explicit SilentPeer(bool handshakes)
        : m_handshakes(handshakes)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                s->setParent(this);
                ++connections;
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { take(s); });
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    [[nodiscard]] QUrl url() const
    {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/kavro/ws?token=t0k").arg(m_server.serverPort()));
    }

    int connections = 0;

private:
    void take(QTcpSocket* s)
    {
        QByteArray& head = m_heads[s];
        if (head.endsWith("\r\n\r\n")) {
            s->readAll(); // frames after the handshake: dropped unanswered
            return;
        }
        head += s->readAll();
        if (!m_handshakes || !head.contains("\r\n\r\n"))
            return;
        static const QRegularExpression keyRe(QStringLiteral("(?im)^sec-websocket-key:\\s*(\\S+)"));
        const QByteArray key = keyRe.match(QString::fromLatin1(head)).captured(1).toLatin1();
        const QByteArray accept =
            QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
                .toBase64();
        s->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Accept: " +
                 accept + "\r\n\r\n");
        head = head.left(head.indexOf("\r\n\r\n") + 4);
    }

    bool m_handshakes;
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_heads;
};

// Draws the smallest delay, so reopenings come after the 250 ms floor.
qint64 lowest(qint64)
{
    return 0;
}

} // namespace

class TstRealtimeConnection : public QObject
{
    Q_OBJECT

    std::unique_ptr<Peer> m_peer;
    std::unique_ptr<RealtimeConnection> m_connection;

    // Opens a connection to the peer and waits until both ends are up.
    bool connectToPeer()
    {
        m_connection = std::make_unique<RealtimeConnection>([url = m_peer->url()] { return url; }, lowest);
        m_connection->open();
        return QTest::qWaitFor([&] { return m_connection->isOpen() && m_peer->latest(); }, 5000);
    }

private slots:

    void init()
    {
        m_peer = std::make_unique<Peer>();
        QVERIFY(m_peer->listen());
    }

    void cleanup()
    {
        m_connection.reset();
        m_peer.reset();
    }

    void frames_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("event") << R"({"type":"presence_change","user":"u2"})" << true;
        QTest::newRow("empty object") << "{}" << true;
        QTest::newRow("not json") << "not json" << false;
        QTest::newRow("cut short") << R"({"type":"message")" << false;
        QTest::newRow("array") << "[1,2]" << false;
        QTest::newRow("text") << R"("message")" << false;
        QTest::newRow("null") << "null" << false;
        QTest::newRow("empty") << "" << false;
    }
    // Each frame is an event or is dropped; either way the connection carries on.
    void frames()
    {
        QFETCH(QString, frame);
        QFETCH(bool, delivered);
        QVERIFY(connectToPeer());
        QSignalSpy events(m_connection.get(), &RealtimeConnection::eventReceived);
        QSignalSpy reopenings(m_connection.get(), &RealtimeConnection::reconnectScheduled);
        QWebSocket* socket = m_connection->socket();

        m_peer->latest()->sendTextMessage(frame);
        m_peer->latest()->sendTextMessage(QStringLiteral(R"({"type":"after"})"));
        QTRY_COMPARE(events.count(), delivered ? 2 : 1);
        if (delivered)
            QCOMPARE(events.first().first().toJsonObject(), QJsonDocument::fromJson(frame.toUtf8()).object());
        QCOMPARE(events.last().first().toJsonObject().value("type").toString(), QString("after"));
        QVERIFY(m_connection->isOpen());
        QCOMPARE(m_connection->socket(), socket);
        QCOMPARE(reopenings.count(), 0);
        QCOMPARE(m_peer->paths, QStringList({"/kavro/ws"}));
    }

    void oneReopeningPerFailure_data()
    {
        QTest::addColumn<bool>("abort");
        QTest::newRow("closed by the server") << false;
        QTest::newRow("connection dropped") << true;
    }
    // However Qt reports the failure (an error, the end, or both), one reopening is scheduled, and
    // when it comes the store is told so it can catch up.
    void oneReopeningPerFailure()
    {
        QFETCH(bool, abort);
        QVERIFY(connectToPeer());
        QSignalSpy scheduled(m_connection.get(), &RealtimeConnection::reconnectScheduled);
        QSignalSpy reopened(m_connection.get(), &RealtimeConnection::reopened);
        QSignalSpy errors(m_connection->socket(),
                          qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
        QSignalSpy ends(m_connection->socket(), &QWebSocket::disconnected);
        if (abort)
            m_peer->latest()->abort();
        else
            m_peer->latest()->close();
        QTRY_COMPARE(scheduled.count(), 1);
        QCOMPARE(scheduled.first().at(0).toLongLong(), kMinReconnectDelayMs);
        QCOMPARE(scheduled.first().at(1).toInt(), 0);
        QVERIFY(!m_connection->isOpen());
        QVERIFY(m_connection->isReopeningPending());
        QVERIFY(!m_connection->sendTyping("C1", {}));

        QTRY_COMPARE(m_peer->sockets.size(), 2);
        QTRY_VERIFY(m_connection->isOpen());
        QCOMPARE(reopened.count(), 1);
        QCOMPARE(scheduled.count(), 1);
        QVERIFY(errors.count() + ends.count() >= 1);
        QCOMPARE(m_connection->reconnectAttempt(), 1);
    }

    void anyFrameResetsTheAttempts_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("binary");
        QTest::newRow("event") << QByteArray(R"({"type":"hello"})") << false;
        QTest::newRow("malformed") << QByteArray("not json") << false;
        QTest::newRow("binary") << QByteArray("\x00\x01", 2) << true;
    }
    void anyFrameResetsTheAttempts()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, binary);
        QVERIFY(connectToPeer());
        QSignalSpy scheduled(m_connection.get(), &RealtimeConnection::reconnectScheduled);
        // Two failed reopenings in a row: the counter climbs and the delays grow with it.
        m_peer->closeAtOnce = true;
        m_peer->latest()->close();
        QTRY_VERIFY_WITH_TIMEOUT(scheduled.count() == 3, 10000);
        QCOMPARE(m_connection->reconnectAttempt(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(scheduled.at(i).at(1).toInt(), i);

        m_peer->closeAtOnce = false;
        const qsizetype before = m_peer->sockets.size();
        QTRY_VERIFY_WITH_TIMEOUT(m_peer->sockets.size() == before + 1 && m_connection->isOpen(), 10000);
        QCOMPARE(m_connection->reconnectAttempt(), 3);
        if (binary)
            m_peer->latest()->sendBinaryMessage(frame);
        else
            m_peer->latest()->sendTextMessage(QString::fromUtf8(frame));
        QTRY_COMPARE(m_connection->reconnectAttempt(), 0);
    }

    // The store is told of a reopening once the new socket is up, so its catch-up reads start when
    // the server already pushes every later change to it. Told at the attempt, the catch-up could
    // read the history before the server had the socket, and miss what came in between for good.
    void reopenedOnceTheSocketIsUp()
    {
        QVERIFY(connectToPeer());
        const quint16 port = m_peer->port();
        QSignalSpy scheduled(m_connection.get(), &RealtimeConnection::reconnectScheduled);
        QList<bool> openWhenTold;
        connect(m_connection.get(), &RealtimeConnection::reopened, this,
                [&] { openWhenTold.append(m_connection->isOpen()); });
        m_peer->stopListening();
        m_peer->latest()->abort();
        // The first reopening found no server and failed.
        QTRY_VERIFY_WITH_TIMEOUT(scheduled.count() >= 2, 10000);
        QCOMPARE(openWhenTold, QList<bool>());

        QVERIFY(m_peer->listen(port));
        QTRY_VERIFY_WITH_TIMEOUT(m_connection->isOpen(), 10000);
        QCOMPARE(openWhenTold, QList<bool>({true}));
    }

    // Closing for good while a reopening waits cancels it; a later failure schedules nothing.
    void closeForGoodCancelsThePendingReopening()
    {
        QVERIFY(connectToPeer());
        QSignalSpy scheduled(m_connection.get(), &RealtimeConnection::reconnectScheduled);
        m_peer->latest()->close();
        QTRY_COMPARE(scheduled.count(), 1);
        QVERIFY(m_connection->isReopeningPending());
        m_connection->closeForGood();
        QVERIFY(!m_connection->isReopeningPending());
        QVERIFY(!m_connection->socket());
        QVERIFY(!m_connection->isOpen());
        QCOMPARE(scheduled.count(), 1);
    }

    // Closing for good while connected drops the socket; the server sees the end, nothing reopens.
    void closeForGoodWhileOpen()
    {
        QVERIFY(connectToPeer());
        QSignalSpy scheduled(m_connection.get(), &RealtimeConnection::reconnectScheduled);
        QSignalSpy peerEnd(m_peer->latest(), &QWebSocket::disconnected);
        m_connection->closeForGood();
        QVERIFY(peerEnd.wait(5000));
        QVERIFY(!m_connection->isReopeningPending());
        QCOMPARE(scheduled.count(), 0);
        QCOMPARE(m_peer->sockets.size(), 1);
    }

    // A socket whose other end stops answering is given up and reopened, once the ping or the
    // opening has gone unanswered for the silence limit.
    void aSilentLinkIsNoticed_data()
    {
        QTest::addColumn<bool>("handshakes");
        QTest::newRow("pings unanswered") << true;
        QTest::newRow("opening unanswered") << false;
    }
    void aSilentLinkIsNoticed()
    {
        QFETCH(bool, handshakes);
        SilentPeer silent(handshakes);
        QVERIFY(silent.listen());
        m_connection = std::make_unique<RealtimeConnection>([url = silent.url()] { return url; }, lowest);
        m_connection->setLiveness(std::chrono::milliseconds(100), std::chrono::milliseconds(200));
        QSignalSpy scheduled(m_connection.get(), &RealtimeConnection::reconnectScheduled);
        m_connection->open();
        if (handshakes)
            QTRY_VERIFY_WITH_TIMEOUT(m_connection->isOpen(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!scheduled.isEmpty(), 5000);
        QVERIFY(!m_connection->isOpen());
        // The reopening is a new connection, given up in its turn while the peer stays silent.
        QTRY_VERIFY_WITH_TIMEOUT(silent.connections >= 2, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(scheduled.size() >= 2, 5000);
    }

    void messagesPastTheCapCloseTheSocket_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("just under 1 MB") << int(RealtimeConnection::kMaxIncomingBytes) - 64 << true;
        QTest::newRow("over 1 MB") << int(RealtimeConnection::kMaxIncomingBytes) + 64 << false;
        QTest::newRow("8 MB") << 8 * 1024 * 1024 << false;
    }
    void messagesPastTheCapCloseTheSocket()
    {
        QFETCH(int, bytes);
        QFETCH(bool, delivered);
        QVERIFY(connectToPeer());
        QSignalSpy events(m_connection.get(), &RealtimeConnection::eventReceived);
        QSignalSpy scheduled(m_connection.get(), &RealtimeConnection::reconnectScheduled);
        const QString frame =
            QStringLiteral("{\"type\":\"x\",\"pad\":\"%1\"}").arg(QString(bytes - 24, u'a'));
        m_peer->latest()->sendTextMessage(frame);
        m_peer->latest()->sendTextMessage(QStringLiteral("{\"type\":\"after\"}"));
        if (delivered) {
            QTRY_COMPARE_WITH_TIMEOUT(events.size(), 2, 10000);
            QCOMPARE(scheduled.size(), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(scheduled.size(), 1, 10000);
        QCOMPARE(events.size(), 0);
    }

    void aLinkThatAnswersItsPingsStays()
    {
        m_connection = std::make_unique<RealtimeConnection>([url = m_peer->url()] { return url; }, lowest);
        m_connection->setLiveness(std::chrono::milliseconds(50), std::chrono::milliseconds(200));
        QSignalSpy scheduled(m_connection.get(), &RealtimeConnection::reconnectScheduled);
        m_connection->open();
        QTRY_VERIFY_WITH_TIMEOUT(m_connection->isOpen(), 5000);
        QSignalSpy pongs(m_connection->socket(), &QWebSocket::pong);
        QTRY_VERIFY_WITH_TIMEOUT(pongs.size() >= 10, 10000);
        QCOMPARE(scheduled.size(), 0);
        QCOMPARE(m_peer->paths.size(), 1);
    }

    void typingFrame_data()
    {
        QTest::addColumn<QString>("threadTs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("conversation") << ""
                                      << R"({"channel":"C1","type":"typing"})";
        QTest::newRow("thread") << "100.000001"
                                << R"({"channel":"C1","thread_ts":"100.000001","type":"typing"})";
    }
    void typingFrame()
    {
        QFETCH(QString, threadTs);
        QFETCH(QString, expected);
        QVERIFY(connectToPeer());
        QVERIFY(m_connection->sendTyping("C1", threadTs));
        QTRY_COMPARE(m_peer->received.size(), 1);
        QCOMPARE(QJsonDocument::fromJson(m_peer->received.first().toUtf8()).object(),
                 QJsonDocument::fromJson(expected.toUtf8()).object());
    }
};

OSTREL_TEST_MAIN(TstRealtimeConnection)
#include "tst_realtime_connection.moc"
