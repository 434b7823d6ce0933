#pragma once
// The realtime side: every member's open sockets, fan-out of events to the members they concern,
// per-member "reacted" flags, pings for idle sockets, and incoming frames handed to the server.

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QWebSocket;

namespace kavro {

class GuardedSocket;

class Hub : public QObject
{
    Q_OBJECT
public:
    using FrameHandler = std::function<void(const QString& userId, const QJsonObject& frame)>;
    using PresenceHandler = std::function<void(const QString& userId, bool online)>;

    explicit Hub(QObject* parent = nullptr);
    ~Hub() override;

    void setFrameHandler(FrameHandler h) { m_onFrame = std::move(h); }
    void setPresenceHandler(PresenceHandler h) { m_onPresence = std::move(h); }
    // Sockets silent for this long are pinged; silent for three times as long, dropped.
    void setPingInterval(int ms);
    // Incoming frames and messages past this size close the socket with 1009.
    void setMaxFrameBytes(int bytes) { m_maxFrameBytes = bytes; }
    // A socket whose unsent output passes this is dropped; the client reconnects and catches up.
    void setMaxPendingOutput(qint64 bytes) { m_maxPendingOutput = bytes; }
    // Finds the guarded connection under a websocket (the websocket does not expose it).
    void setConnectionFinder(std::function<GuardedSocket*(QWebSocket*)> f)
    {
        m_findConnection = std::move(f);
    }

    // `tokenHash` names the sign-in the socket was opened with, for closeSignIn().
    void add(QWebSocket* socket, const QString& userId, const QString& tokenHash = {});
    // Closes (1008) every socket opened with the sign-in, once it has ended.
    void closeSignIn(const QString& tokenHash);
    // Sends the event to each listed member's sockets. Reaction lists get "reacted" for the receiver.
    void send(const QStringList& userIds, const QJsonObject& event);
    void sendToAll(const QJsonObject& event);

    [[nodiscard]] bool isOnline(const QString& userId) const { return m_byUser.contains(userId); }
    [[nodiscard]] QStringList onlineUsers() const { return m_byUser.keys(); }
    [[nodiscard]] int socketCount() const;
    [[nodiscard]] int socketCount(const QString& userId) const { return int(m_byUser.value(userId).size()); }

private:
    struct Connection
    {
        QPointer<QWebSocket> socket;
        QPointer<GuardedSocket> tcp; // the connection under it, for its unsent output
        QString userId;
        QString tokenHash;
        qint64 lastSeen = 0;
    };

    void remove(QWebSocket* socket);
    void onText(QWebSocket* socket, const QString& text);
    void sweep();
    // False (and the socket dropped) when the socket has too much unsent output to take more.
    bool canTakeMore(const Connection& c);

    QHash<QWebSocket*, Connection> m_connections;
    QHash<QString, QList<QWebSocket*>> m_byUser;
    QTimer m_pingTimer;
    int m_pingIntervalMs = 30000;
    int m_maxFrameBytes = 8 * 1024;
    qint64 m_maxPendingOutput = 4 * 1024 * 1024;
    std::function<GuardedSocket*(QWebSocket*)> m_findConnection;
    FrameHandler m_onFrame;
    PresenceHandler m_onPresence;
};

// The event as one member sees it: "reacted" set on every reaction list inside it.
[[nodiscard]] QJsonObject eventForViewer(const QJsonObject& event, const QString& viewer);

} // namespace kavro
