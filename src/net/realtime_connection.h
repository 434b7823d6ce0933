#pragma once
// RealtimeConnection: the one socket on which the server pushes every change, kept open for the
// store. It opens the socket, reads each text frame as one JSON event (anything else is dropped and
// the connection kept), and after a failure or the end of the connection schedules exactly one
// reopening after a random, growing delay. A link that dies without a word is noticed too: the
// socket pings every 30 s, and an opening or a ping answered by nothing at all for 15 s counts as
// a failure. The store hears of each event and of each reopening, after which it catches up on what
// it missed.

#include "reconnect_delay.h"

#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>

class QWebSocket;

namespace ostrel {

class RealtimeConnection : public QObject
{
    Q_OBJECT
public:
    // `url` gives the socket's address at each opening; it carries the access token, so it is never
    // logged or shown. `draw` is the random source of the reconnection delays.
    RealtimeConnection(std::function<QUrl()> url, DelayDraw draw, QObject* parent = nullptr);
    ~RealtimeConnection() override;

    static constexpr std::chrono::milliseconds kPingInterval{30000};
    // The largest message (and frame) read from the server; a larger one closes the socket (1009),
    // which then reopens as after any failure.
    static constexpr quint64 kMaxIncomingBytes = 1024 * 1024;
    static constexpr std::chrono::milliseconds kSilenceLimit{15000};

    // How often the open socket pings, and how long an opening or a ping may go without any frame
    // in answer before the socket counts as dead. For tests; takes effect at the next opening.
    void setLiveness(std::chrono::milliseconds pingInterval, std::chrono::milliseconds silenceLimit);

    // Opens a new socket (dropping any current one) and keeps the connection going from now on.
    void open();
    // Closes the socket and cancels any pending reopening; nothing reopens until open() again.
    void closeForGood();

    // Whether the socket is open, so a frame can go out.
    [[nodiscard]] bool isOpen() const;
    // Consecutive failed reopenings so far, 0 to 5; any frame received resets it.
    [[nodiscard]] int reconnectAttempt() const { return m_attempt; }
    // Whether a reopening is scheduled and has not happened yet.
    [[nodiscard]] bool isReopeningPending() const { return m_reconnectTimer.isActive(); }
    // The current socket, none while disconnected. For tests that watch or break the wire.
    [[nodiscard]] QWebSocket* socket() const { return m_socket; }

    // Sends the typing signal for `channel` (and the thread `threadTs` when not empty). Returns
    // whether it went out: nothing goes while the socket is not open.
    bool sendTyping(const QString& channel, const QString& threadTs);

    // Handles one text frame as if the socket had delivered it: any frame shows the connection
    // works; an object is reported as an event, anything else is dropped.
    void handleFrame(const QString& text);

signals:
    // One event from the server, in arrival order.
    void eventReceived(const QJsonObject& event);
    // The socket is open again after a failure; what happened meanwhile is unknown. Told once the
    // new socket is up, so what the server sends from then on reaches it.
    void reopened();
    // A reopening was scheduled `delayMs` from now; `attempt` is the number of consecutive failures
    // it follows (0 for the first).
    void reconnectScheduled(qint64 delayMs, int attempt);

private:
    void connectSocket();
    // The socket ended or failed: drop it and schedule exactly one reopening.
    void scheduleReopening();
    void reopen();
    void onConnected();
    // Any frame or pong: the link is alive.
    void heardFromServer();
    void ping();
    // Nothing came in time: the socket is given up as a failure.
    void onSilence();
    // Stops listening and drops the socket.
    void dropSocket();

    std::function<QUrl()> m_url;
    DelayDraw m_draw;
    QWebSocket* m_socket = nullptr;
    QList<QMetaObject::Connection> m_subscription;
    QTimer m_reconnectTimer;
    QTimer m_pingTimer;
    QTimer m_silenceTimer; // runs from an opening or a ping until any frame comes
    int m_attempt = 0;
    // Between open() and closeForGood(): only then does a failure schedule a reopening.
    bool m_active = false;
    // A failure happened since the socket was last up: its next opening is a reopening.
    bool m_reopening = false;
};

} // namespace ostrel
