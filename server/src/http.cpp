/*
 * Turns Qt's HTTP requests into the plain Request that handlers read, and their Response back into
 * bytes. handleRequest() gives a request to the dispatcher, or to the acceptor when it is a
 * websocket upgrade on the socket path. An answer leaves in one of two ways: through write() while
 * that call is still running, or through Response::toHttp() afterwards, so a header added to one
 * belongs in the other too.
 */
#include "http.h"

#include "util.h"

#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>

#include <cstdio>
#include <memory>

namespace kavro {

namespace {

// Router::match() compares method names byte for byte, so these spellings must equal the ones
// routes are added with, such as "GET" from Router::get().
QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Connect:
        return "CONNECT";
    case QHttpServerRequest::Method::Trace:
        return "TRACE";
    default:
        return "UNKNOWN";
    }
}

Request toRequest(const QHttpServerRequest& r)
{
    Request req;
    req.method = methodName(r.method());
    // Matched in encoded form so that an encoded "/" can never split a segment.
    req.path = r.url().path(QUrl::FullyEncoded);
    req.query = r.query();
    req.body = r.body();
    req.headers = r.headers();
    return req;
}

// The responder sends these pieces as they come, so status line, headers and body must keep this
// order, and the length is given by hand.
void write(QHttpServerResponder& responder, const Response& resp)
{
    responder.writeStatusLine(QHttpServerResponder::StatusCode(resp.status));
    responder.writeHeader("Content-Type", resp.contentType);
    responder.writeHeader("Cache-Control", "no-store");
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    for (const auto& [name, value] : resp.headers)
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(resp.body.size()));
    responder.writeBody(resp.body);
}

bool isWebSocketUpgrade(const Request& req)
{
    return req.header("upgrade").trimmed().compare("websocket", Qt::CaseInsensitive) == 0;
}

} // namespace

QByteArray Request::header(const QByteArray& name) const
{
    // The first match wins when a header is repeated. An absent header and one with an empty value
    // both come back empty.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString Request::bearerToken() const
{
    // "Bearer abc" passes on its first 7 characters and leaves "abc". Because of the trimming,
    // "Bearer " without a token shrinks to 6 characters and gives an empty string.
    const QByteArray h = header("authorization").trimmed();
    if (h.size() < 7 || h.left(7).toLower() != "bearer ")
        return {};
    return QString::fromLatin1(h.mid(7).trimmed());
}

QString Request::queryToken() const
{
    return query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
}

Response Response::json(const QJsonObject& object, int status)
{
    Response r;
    r.status = status;
    r.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return r;
}

Response Response::error(int status, const QString& code, const QString& detail)
{
    QJsonObject o{{QStringLiteral("error"), code}};
    if (!detail.isEmpty())
        o.insert(QStringLiteral("detail"), detail);
    return json(o, status);
}

QByteArray Response::toHttp(bool closing) const
{
    QByteArray reason;
    switch (status) {
    case 400:
        reason = "Bad Request";
        break;
    case 401:
        reason = "Unauthorized";
        break;
    case 403:
        reason = "Forbidden";
        break;
    case 404:
        reason = "Not Found";
        break;
    case 405:
        reason = "Method Not Allowed";
        break;
    case 200:
        reason = "OK";
        break;
    case 500:
        reason = "Internal Server Error";
        break;
    default:
        reason = "Error";
        break;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                     "\r\nContent-Type: " + contentType +
                     "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
    for (const auto& [name, value] : headers)
        out += name + ": " + value + "\r\n";
    // The lines before this end with their own break, but Content-Length does not, so both endings
    // start with one. The empty line then separates the headers from the body.
    return out + "Content-Length: " + QByteArray::number(body.size()) +
           (closing ? "\r\nConnection: close\r\n\r\n" : "\r\n\r\n") + body;
}

void Router::add(const QByteArray& method, const QString& path, Handler h, Access access, qint64 maxBody,
                 Handler headCheck)
{
    // "/a/{id}" is escaped to "\/a\/\{id\}" and ends up as "^\/a\/([^/]+)$". Only lower-case
    // letters and underscores make a placeholder; "{id2}" would stay literal text.
    QString pattern = QRegularExpression::escape(path);
    // escape() turned "{id}" into "\{id\}"; each becomes one captured path segment.
    static const QRegularExpression placeholder(QStringLiteral("\\\\\\{[a-z_]+\\\\\\}"));
    pattern.replace(placeholder, QStringLiteral("([^/]+)"));
    m_routes.push_back(Route{method, QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$')),
                             access, maxBody, std::move(h), std::move(headCheck)});
}

Router::Match Router::match(const QByteArray& method, const QString& path) const
{
    Match result;
    for (const Route& route : m_routes) {
        const QRegularExpressionMatch m = route.pattern.match(path);
        if (!m.hasMatch())
            continue;
        // A path match with the wrong method is only remembered as 405 and the search goes on,
        // since a later route may serve the same path for this method. With only POST added, GET
        // ends at 405; with GET added after it, that route wins.
        if (route.method != method) {
            result.status = 405;
            continue;
        }
        // Points into m_routes, so a Match must not be used after a later add(), which may move
        // the routes.
        result.route = &route;
        result.status = 200;
        // Group 0 is the whole path, so arguments start at 1. Decoding after the match keeps
        // "a%2Fb" one argument, "a/b".
        for (int i = 1; i <= m.lastCapturedIndex(); ++i)
            result.args.append(QUrl::fromPercentEncoding(m.captured(i).toUtf8()));
        return result;
    }
    return result;
}

qint64 Router::bodyLimit(const QByteArray& method, const QString& path) const
{
    // A 405 carries no route either, so a wrong method on a known path also gets the default cap.
    const Match m = match(method, path);
    return m.route ? m.route->maxBody : kDefaultMaxBody;
}

bool Router::streamsBody(const QByteArray& method, const QString& path) const
{
    const Match m = match(method, path);
    return m.route && m.route->streamsBody;
}

HttpFront::HttpFront(Dispatcher dispatcher, SocketAcceptor acceptor, QObject* parent)
    : QAbstractHttpServer(parent)
    , m_dispatcher(std::move(dispatcher))
    , m_acceptor(std::move(acceptor))
{}

bool HttpFront::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QElapsedTimer timer;
    timer.start();
    const Request req = toRequest(request);
    if (req.path == QLatin1String("/kavro/ws") && isWebSocketUpgrade(req)) {
        // Accepting means writing nothing here: the websocket handshake answers instead.
        if (const std::optional<Response> refusal = m_acceptor(req)) {
            // Kept for missingHandler(), which Qt calls straight after a false return, so one slot
            // is enough.
            m_socketRefusal = *refusal;
            return false; // refused: missingHandler() answers
        }
        log(req, 101, timer.nsecsElapsed());
        return true;
    }
    // Within this call the answer goes through the responder, as the request expects; later
    // (from a worker) it is written straight to the connection, if that is still open.
    const auto inCall = std::make_shared<bool>(true);
    const QPointer<QTcpSocket> peer(socket);
    const bool closing = req.header("connection").trimmed().compare("close", Qt::CaseInsensitive) == 0;
    // Valid only until this function returns, so the reply uses it only while inCall is true; what
    // a late reply needs is copied into the lambda.
    const QHttpServerRequest* const head = &request;
    m_dispatcher(req, [this, inCall, head, peer, closing, req, timer](const Response& resp) {
        if (*inCall) {
            *inCall = false;
            QHttpServerResponder responder = makeResponder(*head, peer.data());
            write(responder, resp);
        } else {
            // The client left before a late answer was ready: nothing is written and no line is
            // logged.
            if (!peer || peer->state() != QAbstractSocket::ConnectedState)
                return;
            peer->write(resp.toHttp(closing));
            // disconnectFromHost() lets pending output go out first, so the answer is not cut
            // short.
            if (closing)
                peer->disconnectFromHost();
        }
        log(req, resp.status, timer.nsecsElapsed());
    });
    *inCall = false;
    return true;
}

void HttpFront::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // Only refused socket upgrades get here; every other request is answered by handleRequest().
    const Request req = toRequest(request);
    const Response resp = m_socketRefusal;
    QHttpServerResponder responder = makeResponder(request, socket);
    write(responder, resp);
    log(req, resp.status, 0);
}

// For a dispatched request the time runs from the start of handleRequest() to the reply, waiting
// included; 1500000 nanoseconds print as 1.5ms.
void HttpFront::log(const Request& req, int status, qint64 nanos) const
{
    if (!m_logging)
        return;
    // The path is logged percent-encoded and without its query, where tokens travel.
    std::fprintf(stderr, "%s %s %d %.1fms\n", req.method.constData(), req.path.toUtf8().constData(), status,
                 double(nanos) / 1e6);
}

} // namespace kavro
