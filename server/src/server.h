#pragma once
// kavro::Server: the whole workspace server on one address and data directory. It owns the
// database, the HTTP front, the route table and the realtime hub, all on one event loop.

#include "database.h"
#include "http.h"
#include "listener.h"
#include "util.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <vector>

namespace kavro {

class Hub;

struct ServerOptions
{
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 0; // 0: any free port, see Server::port()
    QString dataDir;
    bool logRequests = true;
    int pingIntervalMs = 30000;
    // Bounds on what one peer can make the server hold.
    int maxConnections = 500;
    // Each source address's share of them, and of connections that have not sent a whole
    // request head yet; and the realtime sockets one member may hold open.
    int maxConnectionsPerSource = 100;
    int maxPendingHeadsPerSource = 20;
    int maxSocketsPerMember = 8;
    // How long a token works after it was issued.
    qint64 tokenLifetimeMs = 30LL * 24 * 60 * 60 * 1000;
    // One typing notice per member, conversation and thread is relayed at most this often.
    int typingIntervalMs = 3000;
    // How long one search may run before it is answered 400 "query_too_costly".
    int searchTimeLimitMs = 400;
    int requestTimeoutMs = 20000;
    int maxFrameBytes = 8 * 1024;
    qint64 maxPendingOutputBytes = 4 * 1024 * 1024;
    // Host names the sign-on page answers to besides the listen address, localhost and loopback.
    QStringList publicHosts;
};

class Server : public QObject
{
    Q_OBJECT
public:
    explicit Server(QObject* parent = nullptr);
    ~Server() override;

    bool start(const ServerOptions& options, QString* error);
    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] Database& db() { return m_db; }
    [[nodiscard]] Hub& hub() { return *m_hub; }
    [[nodiscard]] int openConnections() const;
    [[nodiscard]] QString dataDir() const { return m_options.dataDir; }
    [[nodiscard]] const ServerOptions& options() const { return m_options; }
    [[nodiscard]] QString filesDir() const;

    // Answers one request (also used directly by tests of the route table).
    Response dispatch(const Request& req);
    // Answers one request through the reply: at once, or for routes that run off this thread,
    // later on it once a worker has the answer.
    void answer(const Request& req, const HttpFront::Reply& reply);
    // Answers a request whose body was streamed to a file, on its connection, then closes it.
    void answerStreamed(QTcpSocket* socket, const StreamGuard::Head& head, const QString& bodyFile);

private:
    // What the head alone of a request with a body earns: the closing answer that refuses it
    // (unknown route, no or bad token, no right to post there), or empty to read the body.
    QByteArray checkHead(QByteArrayView method, QByteArrayView target,
                         const QList<QPair<QByteArray, QByteArray>>& headers);
    // The route's handler, or with `headOnly` its checks that need no body (the member they
    // found goes to `me`).
    Response run(const Request& req, bool headOnly, QString* me = nullptr);
    // The route's handler on a worker's own connection to the store.
    Response runOnWorker(const Route& route, const Request& req, const QStringList& args, const QString& me);
    [[nodiscard]] std::optional<Response> acceptSocket(const Request& req);
    [[nodiscard]] bool isAllowedHost(const QByteArray& hostHeader) const;
    [[nodiscard]] QStringList connectedMembers(const QString& conversationId);
    void onNewSocket();
    void onFrame(const QString& userId, const QJsonObject& frame);
    // True when this typing notice may go out now; false inside the interval of the last one.
    bool mayRelayTyping(const QString& userId, const QString& channel, const QString& threadTs);
    void onPresence(const QString& userId, bool online);

    ServerOptions m_options;
    Database m_db;
    Router m_router;
    std::unique_ptr<Hub> m_hub;
    std::unique_ptr<HttpFront> m_front;
    Listener* m_listener = nullptr;
    quint16 m_port = 0;
    QThreadPool m_workers;
    // When each member's typing was last relayed, by member, conversation and thread.
    QHash<QString, qint64> m_typingRelayed;
    QElapsedTimer m_clock;
};

// One queued socket event, sent after the request's transaction has committed.
struct Outgoing
{
    QStringList users;
    QString conversation; // when set: the conversation's members who are connected at sending time
    QJsonObject event;
};

// What a handler works with: the request, its path arguments, the signed-in member and an outbox.
class Ctx
{
public:
    Ctx(Server& server, const Request& req, QStringList args)
        : Ctx(server, server.db(), req, std::move(args))
    {}
    Ctx(Server& server, Database& db, const Request& req, QStringList args)
        : server(server)
        , db(db)
        , req(req)
        , args(std::move(args))
    {}

    Server& server;
    Database& db;
    const Request& req;
    QStringList args;
    QString me;
    std::vector<Outgoing> outbox;
    // Work that must wait for the commit, such as removing a deleted file's bytes.
    std::vector<std::function<void()>> afterCommit;

    [[nodiscard]] QString arg(int i) const { return args.value(i); }
    // The body as a JSON object ({} when empty); malformed JSON is a 400 "invalid_json".
    const Body& body();
    void send(const QStringList& users, const QJsonObject& event) { outbox.push_back({users, {}, event}); }
    void sendToMembers(const QString& conversationId, const QJsonObject& event)
    {
        outbox.push_back({{}, conversationId, event});
    }
    // An integer query parameter within [min, max]; missing gives the fallback, anything else a 400.
    [[nodiscard]] int queryInt(const QString& name, int fallback, int min, int max) const;

private:
    std::optional<Body> m_body;
};

// Route registration, one function per area.
void addAuthRoutes(Router& r);
void addConversationRoutes(Router& r);
void addMessageRoutes(Router& r);
void addPeopleRoutes(Router& r);
void addSideRoutes(Router& r);

} // namespace kavro
