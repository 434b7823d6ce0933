/*
 * Tracks the live websockets of each user and pushes JSON events to them. Two tables describe the
 * same sockets, m_connections by socket and m_byUser by user, so add() and remove() must change
 * both together. Incoming text goes through onText() to the frame handler; outgoing events go
 * through send(), which checks each socket's backlog. A timer runs sweep() to end silent sockets,
 * and the disconnected signal leads to remove().
 */
#include "hub.h"

#include "listener.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QWebSocket>

namespace kavro {

namespace {

const QString kReactions = QStringLiteral("reactions");
const QString kMessage = QStringLiteral("message");

// With users ["a","b"], viewer "b" gets true and "c" false. A missing user list counts as empty,
// and a "reacted" already present is overwritten.
QJsonArray reactionsForViewer(const QJsonArray& reactions, const QString& viewer)
{
    QJsonArray out;
    for (const QJsonValue v : reactions) {
        QJsonObject r = v.toObject();
        r.insert(QStringLiteral("reacted"), r.value(QStringLiteral("users")).toArray().contains(viewer));
        out.append(r);
    }
    return out;
}

// Must look in the same places as eventForViewer(); a list found only there would go out in the
// shared text, without flags.
bool hasReactions(const QJsonObject& event)
{
    return !event.value(kReactions).toArray().isEmpty() ||
           !event.value(kMessage).toObject().value(kReactions).toArray().isEmpty();
}

qint64 monotonicMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

QJsonObject eventForViewer(const QJsonObject& event, const QString& viewer)
{
    QJsonObject out = event;
    if (out.contains(kReactions))
        out.insert(kReactions, reactionsForViewer(out.value(kReactions).toArray(), viewer));
    if (out.value(kMessage).isObject()) {
        QJsonObject m = out.value(kMessage).toObject();
        if (m.contains(kReactions)) {
            m.insert(kReactions, reactionsForViewer(m.value(kReactions).toArray(), viewer));
            out.insert(kMessage, m);
        }
    }
    return out;
}

Hub::Hub(QObject* parent)
    : QObject(parent)
{
    // Sweeping at half the interval limits how late silence is noticed: with 30000 ms it runs
    // every 15000 ms, so a ping comes after roughly 30 to 45 seconds.
    connect(&m_pingTimer, &QTimer::timeout, this, &Hub::sweep);
    m_pingTimer.start(m_pingIntervalMs / 2);
}

Hub::~Hub()
{
    for (const Connection& c : std::as_const(m_connections)) {
        if (c.socket) {
            // Cut first, so that abort() cannot reach remove() and erase entries from the table
            // this loop walks.
            c.socket->disconnect(this);
            c.socket->abort();
            delete c.socket;
        }
    }
}

void Hub::setPingInterval(int ms)
{
    m_pingIntervalMs = ms;
    // The floor avoids a zero timeout, which would fire on every pass of the event loop: 1000
    // gives 500, 12 gives 10.
    m_pingTimer.start(std::max(ms / 2, 10));
}

void Hub::add(QWebSocket* socket, const QString& userId, const QString& tokenHash)
{
    // The hub owns the socket from here on. The frame limits are applied once, so a later
    // setMaxFrameBytes() affects only sockets added after it.
    socket->setParent(this);
    socket->setMaxAllowedIncomingFrameSize(quint64(m_maxFrameBytes));
    socket->setMaxAllowedIncomingMessageSize(quint64(m_maxFrameBytes));
    GuardedSocket* tcp = m_findConnection ? m_findConnection(socket) : nullptr;
    m_connections.insert(socket, Connection{socket, tcp, userId, tokenHash, monotonicMs()});
    // Asked before the next line creates the user's entry, so only a first socket reports the user
    // online.
    const bool cameOnline = !m_byUser.contains(userId);
    m_byUser[userId].append(socket);
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& text) { onText(socket, text); });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket] {
        // Binary frames carry nothing in this protocol; they only count as a sign of life.
        m_connections[socket].lastSeen = monotonicMs();
    });
    connect(socket, &QWebSocket::pong, this,
            [this, socket] { m_connections[socket].lastSeen = monotonicMs(); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { remove(socket); });
    // Called last, when both tables hold the socket, so an event sent from the handler can reach
    // it.
    if (cameOnline && m_onPresence)
        m_onPresence(userId, true);
}

void Hub::closeSignIn(const QString& tokenHash)
{
    QList<QWebSocket*> ended;
    for (const Connection& c : std::as_const(m_connections)) {
        if (c.tokenHash == tokenHash && c.socket)
            ended.append(c.socket);
    }
    for (QWebSocket* socket : ended)
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("invalid_auth"));
}

void Hub::remove(QWebSocket* socket)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    const QString userId = it->userId;
    m_connections.erase(it);
    auto& list = m_byUser[userId];
    list.removeAll(socket);
    // Empty lists are not kept, because isOnline() only checks that the key exists. The result is
    // saved since removing the key destroys the list.
    const bool wentOffline = list.isEmpty();
    if (wentOffline)
        m_byUser.remove(userId);
    socket->disconnect(this);
    // Deletion waits for the event loop, as this runs inside the socket's own disconnected signal.
    socket->deleteLater();
    if (wentOffline && m_onPresence)
        m_onPresence(userId, false);
}

void Hub::onText(QWebSocket* socket, const QString& text)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->lastSeen = monotonicMs();
    const QString userId = it->userId;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    // Malformed frames are dropped; the connection stays open.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return;
    if (m_onFrame)
        m_onFrame(userId, doc.object());
}

void Hub::send(const QStringList& userIds, const QJsonObject& event)
{
    // Without reactions one serialised text serves everybody; with them, each online user gets
    // their own.
    const bool perViewer = hasReactions(event);
    QString shared;
    if (!perViewer)
        shared = QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact));
    QSet<QString> seen;
    for (const QString& user : userIds) {
        const auto it = m_byUser.constFind(user);
        if (it == m_byUser.constEnd() || seen.contains(user))
            continue;
        seen.insert(user);
        const QString text =
            perViewer
                ? QString::fromUtf8(QJsonDocument(eventForViewer(event, user)).toJson(QJsonDocument::Compact))
                : shared;
        for (QWebSocket* s : *it) {
            const auto c = m_connections.constFind(s);
            if (c != m_connections.constEnd() && canTakeMore(*c))
                s->sendTextMessage(text);
        }
    }
}

void Hub::sendToAll(const QJsonObject& event)
{
    send(m_byUser.keys(), event);
}

// The limit itself still passes: with 4194304 bytes allowed, 4194305 waiting is refused. The abort
// is queued because send() is walking the user's socket list, which remove() would change. Without
// a known connection there is no limit.
bool Hub::canTakeMore(const Connection& c)
{
    if (!c.tcp || c.tcp->bytesToWrite() <= m_maxPendingOutput)
        return true;
    // A reader this far behind is cut off rather than buffered for without end; the socket's
    // disconnected() signal removes it.
    QMetaObject::invokeMethod(c.socket, &QWebSocket::abort, Qt::QueuedConnection);
    return false;
}

int Hub::socketCount() const
{
    return int(m_connections.size());
}

void Hub::sweep()
{
    const qint64 now = monotonicMs();
    QList<QWebSocket*> dead;
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (!it->socket)
            continue;
        const qint64 idle = now - it->lastSeen;
        // With 30000 ms, a socket idle for 45000 is pinged, and its pong resets lastSeen. One that
        // stays silent is pinged on each sweep until it reaches 90000.
        if (idle >= 3 * qint64(m_pingIntervalMs))
            dead.append(it->socket);
        else if (idle >= m_pingIntervalMs)
            it->socket->ping();
    }
    // Aborted after the loop, since remove() erases from the table being walked.
    for (QWebSocket* s : dead)
        s->abort();
}

} // namespace kavro
