#pragma once
// The HTTP side: a request as handlers see it, the answer they give, the route table, and the
// listener that parses requests, hands socket upgrades to the hub and logs one line per request.

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <optional>
#include <vector>

namespace kavro {

class Ctx;

struct Request
{
    QByteArray method;
    QString path;
    QUrlQuery query;
    QByteArray body;
    // For a route that streams its body: the file the body was written to as it arrived, in
    // place of `body`.
    QString bodyFile;
    QList<QPair<QByteArray, QByteArray>> headers;

    // Header value by case-insensitive name, or empty.
    [[nodiscard]] QByteArray header(const QByteArray& name) const;
    [[nodiscard]] QString bearerToken() const;
    [[nodiscard]] QString queryToken() const;
};

struct Response
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> headers;

    static Response json(const QJsonObject& object, int status = 200);
    static Response error(int status, const QString& code, const QString& detail = {});
    static Response ok() { return json({{QStringLiteral("ok"), true}}); }

    // The whole answer as it goes on the wire, saying whether the connection ends after it.
    [[nodiscard]] QByteArray toHttp(bool closing) const;
};

// Who may call a route: anyone, the bearer of a token in the header, or also with ?token=.
enum class Access { open, token, tokenOrQuery };

using Handler = std::function<Response(Ctx&)>;

struct Route
{
    QByteArray method;
    QRegularExpression pattern;
    Access access;
    qint64 maxBody;
    Handler handler;
    // Run from the request head alone, before any body is read: throws what the handler would
    // refuse without looking at the body (no such conversation, no right to post there).
    Handler headCheck;
    // Answered on a worker thread with its own database connection, so that a slow one holds
    // no one else up; its handler may use only the request, the member and the database.
    bool offThread = false;
    // Its body, of declared length, goes to a file as it arrives instead of into memory.
    bool streamsBody = false;
};

// A table of routes; paths use "{name}" for one path segment, which must be a plain id or a ts.
class Router
{
public:
    static constexpr qint64 kDefaultMaxBody = 1024 * 1024;

    void get(const QString& path, Handler h, Access a = Access::token) { add("GET", path, std::move(h), a); }
    void getOffThread(const QString& path, Handler h)
    {
        add("GET", path, std::move(h), Access::token);
        m_routes.back().offThread = true;
    }
    // The route added last streams its body to a file (see Request::bodyFile).
    void streamLastBody() { m_routes.back().streamsBody = true; }
    void post(const QString& path, Handler h, Access a = Access::token)
    {
        add("POST", path, std::move(h), a);
    }
    void put(const QString& path, Handler h) { add("PUT", path, std::move(h), Access::token); }
    void patch(const QString& path, Handler h) { add("PATCH", path, std::move(h), Access::token); }
    void del(const QString& path, Handler h) { add("DELETE", path, std::move(h), Access::token); }
    void add(const QByteArray& method, const QString& path, Handler h, Access access,
             qint64 maxBody = kDefaultMaxBody, Handler headCheck = {});

    struct Match
    {
        const Route* route = nullptr;
        QStringList args;
        int status = 404; // when no route: 404, or 405 when the path exists for another method
    };
    [[nodiscard]] Match match(const QByteArray& method, const QString& path) const;
    // The body cap of the route that would answer; the default cap when none would.
    [[nodiscard]] qint64 bodyLimit(const QByteArray& method, const QString& path) const;
    [[nodiscard]] bool streamsBody(const QByteArray& method, const QString& path) const;

private:
    std::vector<Route> m_routes;
};

// Accepts connections and answers every request through the dispatcher; "/kavro/ws" upgrades
// are checked by the acceptor and, when accepted, continue as websockets.
class HttpFront : public QAbstractHttpServer
{
    Q_OBJECT
public:
    using Reply = std::function<void(const Response&)>;
    // Answers through the reply, now or later on this thread.
    using Dispatcher = std::function<void(const Request&, Reply)>;
    // The refusal of a socket upgrade, or nothing to let it go on.
    using SocketAcceptor = std::function<std::optional<Response>(const Request&)>;

    HttpFront(Dispatcher dispatcher, SocketAcceptor acceptor, QObject* parent = nullptr);

    void setLogging(bool on) { m_logging = on; }
    void log(const Request& req, int status, qint64 nanos) const;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Dispatcher m_dispatcher;
    SocketAcceptor m_acceptor;
    Response m_socketRefusal; // the last refused upgrade's answer, for missingHandler()
    bool m_logging = true;
};

} // namespace kavro
