/*
 * Carries requests from the listener to their answers and keeps connected members informed. start
 * opens the store and wires hub, HTTP front and listener together with callbacks that lead back
 * into this object. run is the centre: it checks route, ids, size and token, calls the handler in
 * a transaction, then sends the events the handler left. checkHead uses its head-only mode to
 * refuse a request early, and answer uses the same mode to admit off-thread routes before a worker
 * runs them on its own database connection. WebSocket sign-in, typing and presence share the main
 * database and the hub.
 */
#include "server.h"

#include "auth.h"
#include "hub.h"
#include "views.h"
#include "workspace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QWebSocket>

namespace kavro {

// Parses on first use and keeps the result, so a handler can call this repeatedly. A failed check
// stores nothing and leaves through fail.
const Body& Ctx::body()
{
    if (!m_body) {
        const QByteArray raw = req.body.trimmed();
        if (raw.isEmpty()) {
            // A blank body counts as an empty one, not as invalid JSON.
            m_body.emplace();
        } else {
            QJsonParseError err;
            const QJsonDocument doc = QJsonDocument::fromJson(raw, &err);
            // Valid JSON such as [1] is refused too, because a Body is built from an object.
            if (err.error != QJsonParseError::NoError || !doc.isObject())
                fail(400, QStringLiteral("invalid_json"), QStringLiteral("the body must be a JSON object"));
            // Qt's parser quietly turns a half surrogate pair into something else; refuse it instead.
            if (hasLoneSurrogateEscape(raw))
                fail(400, QStringLiteral("invalid_text"), QStringLiteral("texts must be valid UTF-16"));
            // Checked on the decoded strings: a control character written as an escape is visible
            // only after parsing.
            if (jsonHasForbiddenText(doc.object()))
                fail(400, QStringLiteral("invalid_text"),
                     QStringLiteral("texts may not hold noncharacters or control characters other than tab "
                                    "and line breaks"));
            m_body.emplace(doc.object());
        }
    }
    return *m_body;
}

// Both bounds are inclusive. With 1 to 100, "100" passes while "101", "ten" and an empty value
// fail with a 400. The fallback is returned without a range check.
int Ctx::queryInt(const QString& name, int fallback, int min, int max) const
{
    if (!req.query.hasQueryItem(name))
        return fallback;
    bool ok = false;
    const int n = req.query.queryItemValue(name).toInt(&ok);
    if (!ok || n < min || n > max)
        fail(400, QStringLiteral("invalid_arguments"),
             QStringLiteral("\"%1\" must be a whole number from %2 to %3").arg(name).arg(min).arg(max));
    return n;
}

Server::Server(QObject* parent)
    : QObject(parent)
{
    addAuthRoutes(m_router);
    addConversationRoutes(m_router);
    addMessageRoutes(m_router);
    addPeopleRoutes(m_router);
    addSideRoutes(m_router);
    // At most two off-thread requests run at once; further ones wait in the pool's queue.
    m_workers.setMaxThreadCount(2);
    m_clock.start();
}

// Workers use this object and its options, so they must finish before anything goes. The front
// goes before the hub, since its callbacks reach the hub.
Server::~Server()
{
    m_workers.waitForDone();
    m_front.reset();
    m_hub.reset();
}

QString Server::filesDir() const
{
    return m_options.dataDir + QStringLiteral("/files");
}

// Returns false with a message in *error, which must not be null, as soon as a step fails. The
// order matters: the store needs its directory, and the callbacks need the hub before the listener
// takes connections.
bool Server::start(const ServerOptions& options, QString* error)
{
    m_options = options;
    // Creating the files directory also creates the data directory above it, where the database is
    // opened next.
    if (!QDir().mkpath(filesDir())) {
        *error = QStringLiteral("cannot create the data directory %1").arg(m_options.dataDir);
        return false;
    }
    if (!m_db.open(m_options.dataDir + QStringLiteral("/kavro.sqlite3"), error))
        return false;
    try {
        ensureWorkspace(m_db);
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }

    m_hub = std::make_unique<Hub>();
    m_hub->setPingInterval(m_options.pingIntervalMs);
    m_hub->setMaxFrameBytes(m_options.maxFrameBytes);
    m_hub->setMaxPendingOutput(m_options.maxPendingOutputBytes);
    // A WebSocket is traced back to its connection by peer address and port. The test covers the
    // time before the listener exists.
    m_hub->setConnectionFinder([this](QWebSocket* ws) {
        return m_listener ? m_listener->find(ws->peerAddress(), ws->peerPort()) : nullptr;
    });
    m_hub->setFrameHandler([this](const QString& u, const QJsonObject& f) { onFrame(u, f); });
    m_hub->setPresenceHandler([this](const QString& u, bool online) { onPresence(u, online); });

    // The first callback answers ordinary requests, the second decides on WebSocket upgrades.
    m_front = std::make_unique<HttpFront>(
        [this](const Request& r, const HttpFront::Reply& reply) { answer(r, reply); },
        [this](const Request& r) { return acceptSocket(r); });
    m_front->setLogging(m_options.logRequests);
    connect(m_front.get(), &QAbstractHttpServer::newWebSocketConnection, this, &Server::onNewSocket);

    // The limits are moved into the listener below, so every field has to be set before that.
    ConnectionLimits limits;
    limits.maxConnections = m_options.maxConnections;
    limits.maxConnectionsPerSource = m_options.maxConnectionsPerSource;
    limits.maxPendingHeadsPerSource = m_options.maxPendingHeadsPerSource;
    limits.requestTimeoutMs = m_options.requestTimeoutMs;
    limits.stream.frameBytes = m_options.maxFrameBytes;
    limits.stream.bodyLimit = [this](QByteArrayView method, QByteArrayView path) {
        return m_router.bodyLimit(method.toByteArray(), QString::fromLatin1(path));
    };
    // An empty result lets the request continue; otherwise it is the complete answer to send.
    limits.stream.headCheck = [this](QByteArrayView method, QByteArrayView target,
                                     const StreamGuard::Headers& headers) {
        return checkHead(method, target, headers);
    };
    limits.stream.handsOverBody = [this](QByteArrayView method, QByteArrayView path) {
        return m_router.streamsBody(method.toByteArray(), QString::fromLatin1(path));
    };
    limits.bodyDir = m_options.dataDir;
    limits.bodyReceived = [this](QTcpSocket* socket, const StreamGuard::Head& head, const QString& file) {
        answerStreamed(socket, head, file);
    };
    // The front is the listener's parent, so Qt deletes the listener with it; m_listener owns
    // nothing.
    auto* tcp = new Listener(std::move(limits), m_front.get());
    m_listener = tcp;
    if (!tcp->listen(m_options.address, m_options.port)) {
        *error = QStringLiteral("cannot listen on %1:%2: %3")
                     .arg(m_options.address.toString())
                     .arg(m_options.port)
                     .arg(tcp->errorString());
        return false;
    }
    m_front->bind(tcp);
    // Read back from the socket, because a configured port of 0 lets the system choose one.
    m_port = tcp->serverPort();
    return true;
}

int Server::openConnections() const
{
    return m_listener ? m_listener->openConnections() : 0;
}

// Accepts localhost, the configured address, the public host names and any loopback address. An
// empty or missing header is refused.
bool Server::isAllowedHost(const QByteArray& hostHeader) const
{
    // "name", "name:port", "[v6]" or "[v6]:port"; the port does not matter here.
    QString host = QString::fromLatin1(hostHeader.trimmed()).toLower();
    // "[::1]:8080" has its bracket at index 4, so three characters are taken from index 1: "::1".
    if (host.startsWith(QLatin1Char('['))) {
        host = host.mid(1, host.indexOf(QLatin1Char(']')) - 1);
    } else if (host.count(QLatin1Char(':')) == 1) {
        // Exactly one colon means a port follows. A bare "::1" has two and stays whole.
        host = host.section(QLatin1Char(':'), 0, 0);
    }
    if (host.isEmpty())
        return false;
    if (host == QLatin1String("localhost") || host == m_options.address.toString().toLower())
        return true;
    // The port is already cut off here, so an entry in publicHosts matches only when it is a name
    // without one.
    for (const QString& name : m_options.publicHosts) {
        if (host == name.toLower())
            return true;
    }
    // A name that is not a literal address gives a null QHostAddress and is refused; nothing is
    // looked up in DNS.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

namespace {

// Builds a request with an empty body. The path stays percent-encoded, so a "%2F" inside an
// argument does not become a separator.
Request requestFromHead(QByteArrayView method, QByteArrayView target,
                        const QList<QPair<QByteArray, QByteArray>>& headers)
{
    const QUrl url = QUrl::fromEncoded(target.toByteArray());
    Request req;
    req.method = method.toByteArray();
    req.path = url.path(QUrl::FullyEncoded);
    req.query = QUrlQuery(url);
    req.headers = headers;
    return req;
}

} // namespace

// Answers a request whose body is already in a file: the handler finds it through bodyFile, and
// req.body stays empty.
void Server::answerStreamed(QTcpSocket* socket, const StreamGuard::Head& head, const QString& bodyFile)
{
    QElapsedTimer timer;
    timer.start();
    Request req = requestFromHead(head.method, head.target, head.headers);
    req.bodyFile = bodyFile;
    // The answer may come from a worker much later, when the socket is already deleted; the
    // pointer is then null and only the log line is written.
    const QPointer<QTcpSocket> peer(socket);
    // The connection ends with the answer: the HTTP code no longer follows it.
    answer(req, [this, peer, req, timer](const Response& resp) {
        if (peer && peer->state() == QAbstractSocket::ConnectedState) {
            peer->write(resp.toHttp(true));
            peer->disconnectFromHost();
        }
        m_front->log(req, resp.status, timer.nsecsElapsed());
    });
}

// A dry run on the head alone. Only refusals are logged here, because an admitted request still
// goes on to its real answer.
QByteArray Server::checkHead(QByteArrayView method, QByteArrayView target,
                             const QList<QPair<QByteArray, QByteArray>>& headers)
{
    QElapsedTimer timer;
    timer.start();
    const Request req = requestFromHead(method, target, headers);
    const Response resp = run(req, true);
    if (resp.status < 400)
        return {};
    m_front->log(req, resp.status, timer.nsecsElapsed());
    return resp.toHttp(true);
}

// Runs the request to its end on the calling thread, even for a route marked offThread.
Response Server::dispatch(const Request& req)
{
    return run(req, false);
}

// Replies at once for ordinary routes and later for off-thread ones, so callers may not rely on
// having the reply when this returns.
void Server::answer(const Request& req, const HttpFront::Reply& reply)
{
    const Router::Match match = m_router.match(req.method, req.path);
    // A path without a route also goes to run, which makes the 404 or 405.
    if (!match.route || !match.route->offThread) {
        reply(run(req, false));
        return;
    }
    QString me;
    // Admission happens on this thread with the main database and covers the body size too. It
    // also yields the member, so the worker does not look at the token again.
    const Response admitted = run(req, true, &me);
    if (admitted.status >= 400) {
        reply(admitted);
        return;
    }
    // Request, arguments and member are copied because the caller's are gone by the time a worker
    // starts. The route stays a pointer into m_router, which lives until the destructor has waited
    // for the workers.
    m_workers.start([this, route = match.route, req, args = match.args, me, reply] {
        const Response resp = runOnWorker(*route, req, args, me);
        // Queued back to the server's thread, where the sockets live.
        QMetaObject::invokeMethod(
            this, [reply, resp] { reply(resp); }, Qt::QueuedConnection);
    });
}

// Runs only the handler, for a request that run has already admitted. A fresh connection keeps the
// worker away from m_db, which belongs to the server's thread.
Response Server::runOnWorker(const Route& route, const Request& req, const QStringList& args,
                             const QString& me)
{
    Database db;
    QString error;
    if (!db.open(m_options.dataDir + QStringLiteral("/kavro.sqlite3"), &error)) {
        qWarning("kavro-server: a worker cannot open the store: %s", qPrintable(error));
        return Response::error(500, QStringLiteral("internal_error"));
    }
    Ctx ctx(*this, db, req, args);
    ctx.me = me;
    try {
        // Nothing commits here, and neither outbox nor afterCommit is looked at. A handler that
        // changes the database or sends events belongs on a route without offThread.
        Transaction tx(db, false);
        return route.handler(ctx);
    } catch (const ApiError& e) {
        return Response::error(e.status, e.code, e.detail);
    } catch (const std::exception& e) {
        // The cause goes to the log; the client sees only internal_error.
        qWarning("kavro-server: %s %s failed: %s", req.method.constData(), qPrintable(req.path), e.what());
        return Response::error(500, QStringLiteral("internal_error"));
    }
}

// With headOnly set it stops before the handler, changes nothing and puts the member's id into *me
// if given. Failures below come as exceptions and are turned into responses at the end.
Response Server::run(const Request& req, bool headOnly, QString* me)
{
    // The sign-on page lists members and hands out codes: a page on another site that rebinds
    // its own name to this address must not reach it.
    if (req.path == QLatin1String("/desktop-auth") && !isAllowedHost(req.header("host")))
        return Response::error(421, QStringLiteral("misdirected_request"),
                               QStringLiteral("this server does not answer to that host name"));

    const Router::Match match = m_router.match(req.method, req.path);
    if (!match.route) {
        return match.status == 405 ? Response::error(405, QStringLiteral("method_not_allowed"))
                                   : Response::error(404, QStringLiteral("not_found"));
    }
    const Route& route = *match.route;
    Ctx ctx(*this, req, match.args);
    try {
        // Every path argument must be a plain id or a ts, so handlers need not check its form
        // again.
        for (const QString& a : ctx.args) {
            if (!isPlainId(a) && !isTs(a))
                fail(400, QStringLiteral("invalid_id"));
        }
        if (req.body.size() > route.maxBody)
            fail(413, QStringLiteral("body_too_large"));
        // Opened before the token is looked up, so the sign-in check and the handler share one
        // transaction. A refusal leaves the block without reaching commit.
        Transaction tx(m_db, !headOnly && req.method != "GET");
        if (route.access != Access::open) {
            // The token in the query counts only on routes that allow it, and only when there is
            // no bearer token.
            QString token = req.bearerToken();
            if (token.isEmpty() && route.access == Access::tokenOrQuery)
                token = req.queryToken();
            if (token.isEmpty())
                fail(401, QStringLiteral("not_authed"));
            const auth::TokenOwner owner = auth::ownerOfToken(m_db, token, m_options.tokenLifetimeMs);
            // Tested before the empty user id, so an old token is reported as expired rather than
            // unknown.
            if (owner.expired)
                fail(401, QStringLiteral("token_expired"));
            ctx.me = owner.userId;
            if (ctx.me.isEmpty())
                fail(401, QStringLiteral("invalid_auth"));
        }
        if (headOnly) {
            // The result is ignored: a route's head check refuses by throwing.
            if (route.headCheck)
                (void)route.headCheck(ctx);
            if (me)
                *me = ctx.me;
            return Response::ok();
        }
        // A handler must throw to undo its changes; an error response it merely returns is still
        // committed.
        Response resp = route.handler(ctx);
        tx.commit();
        // Follow-up work and events wait for the commit. A failed request therefore tells nobody,
        // and a client that fetches on an event finds the new data.
        for (const auto& work : ctx.afterCommit)
            work();
        // An event that names a conversation goes to its members as they are now, after the
        // change; otherwise the handler's own list is used.
        for (const Outgoing& o : ctx.outbox)
            m_hub->send(o.conversation.isEmpty() ? o.users : connectedMembers(o.conversation), o.event);
        return resp;
    } catch (const ApiError& e) {
        return Response::error(e.status, e.code, e.detail);
    } catch (const std::exception& e) {
        qWarning("kavro-server: %s %s failed: %s", req.method.constData(), qPrintable(req.path), e.what());
        return Response::error(500, QStringLiteral("internal_error"));
    }
}

QStringList Server::connectedMembers(const QString& conversationId)
{
    // Only connected members can be told anything; asking for just them keeps big channels cheap.
    const QStringList online = m_hub->onlineUsers();
    if (online.isEmpty())
        return {};
    // Caps the query at 501 bound values. Above that the full member list is returned, connected
    // or not.
    if (online.size() > 500)
        return memberIds(m_db, conversationId);
    // The conversation id is bound first, then the users: three online members give "?,?,?" and
    // four values.
    QVariantList params{conversationId};
    QStringList marks;
    for (const QString& u : online) {
        params.append(u);
        marks.append(QStringLiteral("?"));
    }
    return m_db.column(
        QStringLiteral("SELECT user_id FROM members WHERE conversation_id = ? AND user_id IN (%1)")
            .arg(marks.join(QLatin1Char(','))),
        params);
}

// An empty optional lets the upgrade go ahead; a response refuses it. A database error leaves the
// owner empty and so ends as invalid_auth.
std::optional<Response> Server::acceptSocket(const Request& req)
{
    auth::TokenOwner owner;
    try {
        // The query comes first here, as browsers cannot set headers on a WebSocket.
        QString token = req.queryToken();
        if (token.isEmpty())
            token = req.bearerToken();
        owner = auth::ownerOfToken(m_db, token, m_options.tokenLifetimeMs);
    } catch (const std::exception&) {
    }
    const QString userId = owner.userId;
    if (owner.expired)
        return Response::error(401, QStringLiteral("token_expired"));
    if (userId.isEmpty())
        return Response::error(401, QStringLiteral("invalid_auth"));
    if (m_hub->socketCount(userId) >= m_options.maxSocketsPerMember)
        return Response::error(
            429, QStringLiteral("too_many_sockets"),
            QStringLiteral("at most %1 open sockets per member").arg(m_options.maxSocketsPerMember));
    return std::nullopt;
}

void Server::onNewSocket()
{
    // One signal may stand for several waiting sockets, so the queue is emptied.
    while (m_front->hasPendingWebSocketConnections()) {
        // Ownership leaves the smart pointer here: each path below must hand the socket to the hub
        // or delete it.
        QWebSocket* ws = m_front->nextPendingWebSocketConnection().release();
        QString userId;
        const QString token =
            QUrlQuery(ws->requestUrl()).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
        try {
            userId = auth::userForToken(m_db, token, m_options.tokenLifetimeMs);
        } catch (const std::exception&) {
        }
        if (userId.isEmpty()) {
            // The handshake is over, so a refusal can only be a close code, no longer an HTTP
            // status.
            ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("invalid_auth"));
            ws->deleteLater();
            continue;
        }
        // Upgrades let through together can still pass the member's share: the hub decides.
        if (m_hub->socketCount(userId) >= m_options.maxSocketsPerMember) {
            ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("too_many_sockets"));
            ws->deleteLater();
            continue;
        }
        m_hub->add(ws, userId, auth::tokenHash(token));
    }
}

// Relays typing notices and silently ignores any other or malformed frame.
void Server::onFrame(const QString& userId, const QJsonObject& frame)
{
    if (frame.value(QStringLiteral("type")).toString() != QLatin1String("typing"))
        return;
    const QJsonValue channel = frame.value(QStringLiteral("channel"));
    const QJsonValue threadTs = frame.value(QStringLiteral("thread_ts"));
    if (!channel.isString() || !isPlainId(channel.toString()) ||
        !(threadTs.isUndefined() || threadTs.isString()))
        return;
    try {
        // Membership is read for each frame, so someone who has left the conversation can no
        // longer signal there. The sender is then taken off the list.
        QStringList members = memberIds(m_db, channel.toString());
        if (!members.contains(userId))
            return;
        members.removeAll(userId);
        // A thread_ts that is a string but not a valid ts counts as absent, and the notice goes
        // out for the channel itself.
        const QString thread =
            threadTs.isString() && isTs(threadTs.toString()) ? threadTs.toString() : QString();
        // Asked last, so that a frame refused above does not use up the sender's interval.
        if (!mayRelayTyping(userId, channel.toString(), thread))
            return;
        QJsonObject event{{QStringLiteral("type"), QStringLiteral("user_typing")},
                          {QStringLiteral("channel"), channel},
                          {QStringLiteral("user"), userId}};
        if (!thread.isEmpty())
            event.insert(QStringLiteral("thread_ts"), thread);
        m_hub->send(members, event);
    } catch (const std::exception& e) {
        qWarning("kavro-server: typing relay failed: %s", e.what());
    }
}

// Says yes and records the time in one step, so it must be called once per notice. With an
// interval of 3000 ms, frames at 0, 1000 and 3000 are relayed, dropped and relayed: a dropped
// frame does not extend the wait.
bool Server::mayRelayTyping(const QString& userId, const QString& channel, const QString& threadTs)
{
    const qint64 now = m_clock.elapsed();
    const qint64 interval = m_options.typingIntervalMs;
    // Old entries are of no more use once their interval is over; forget them now and then.
    if (m_typingRelayed.size() > 4096)
        m_typingRelayed.removeIf([&](const auto& it) { return now - it.value() >= interval; });
    // The line breaks keep the parts apart; without them "a" with "bc" and "ab" with "c" would
    // share a key.
    const QString key = userId + QLatin1Char('\n') + channel + QLatin1Char('\n') + threadTs;
    const auto it = m_typingRelayed.constFind(key);
    if (it != m_typingRelayed.cend() && now - it.value() < interval)
        return false;
    m_typingRelayed.insert(key, now);
    return true;
}

// A member who connects is announced as active. For one who disconnects the stored presence
// decides, with "away" if it cannot be read, so the change is announced even when the database
// fails.
void Server::onPresence(const QString& userId, bool online)
{
    QString presence = QStringLiteral("active");
    if (!online) {
        try {
            presence = storedPresence(m_db, userId);
        } catch (const std::exception&) {
            presence = QStringLiteral("away");
        }
    }
    m_hub->sendToAll({{QStringLiteral("type"), QStringLiteral("presence_change")},
                      {QStringLiteral("user"), userId},
                      {QStringLiteral("presence"), presence}});
}

} // namespace kavro
