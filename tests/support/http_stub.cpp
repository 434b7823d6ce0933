/*
 * Runs a small HTTP/1.1 server on the loopback address inside the test process and answers from
 * handlers the test registers. Bytes collect per socket in a Connection until takeRequest() can
 * cut out a whole request; that request is recorded, announced through requestReceived, and passed
 * to answer(), which writes, holds, stalls or drops the reply. m_connections owns the Connection
 * objects and its entries decide whether a socket is still served. Work happens in Qt signal
 * handlers, so the event loop has to run for a reply to go out.
 */
#include "support/http_stub.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

using namespace ostrel;

namespace ostrel::test {

namespace {

QByteArray standardReason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 500:
        return "Internal Server Error";
    // A status not listed still gets a non-empty phrase in the status line.
    default:
        return "Status";
    }
}

// Statuses for which HTTP forbids a body; write() then leaves out both the body and the computed
// Content-Length.
bool hasNoBody(int status)
{
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

// Decodes a complete chunked body starting at `from`; returns the index just past it, or -1 when
// more bytes are needed.
qsizetype takeChunked(const QByteArray& buf, qsizetype from, QByteArray& body)
{
    // For "3\r\nabc\r\n0\r\n\r\n" from 0: size 3 is read, data starts at 3, pos moves to 8, the
    // zero chunk's line ends at 9, and the result is 13 with body "abc".
    qsizetype pos = from;
    body.clear();
    for (;;) {
        const qsizetype lineEnd = buf.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return -1;
        // Anything after a semicolon is a chunk extension and is ignored: "1a;name=v" means 0x1a,
        // 26 bytes.
        QByteArray sizeText = buf.mid(pos, lineEnd - pos);
        if (const qsizetype semi = sizeText.indexOf(';'); semi >= 0)
            sizeText.truncate(semi);
        bool ok = false;
        const qsizetype size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok)
            return -1;
        pos = lineEnd + 2;
        if (size == 0) {
            // Trailers (none expected) end with an empty line.
            const qsizetype end = buf.indexOf("\r\n", pos);
            return end < 0 ? -1 : end + 2;
        }
        // The extra 2 is the line break that closes each chunk, which must have arrived too before
        // pos can step over it.
        if (buf.size() < pos + size + 2)
            return -1;
        body.append(buf.constData() + pos, size);
        pos += size + 2;
    }
}

} // namespace

QByteArray StubRequest::path() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QByteArray StubRequest::query() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

// Compares and returns the raw text without percent-decoding, and the first of several equal keys
// wins. For "/a?x=1&y", "x" gives "1", while "y" and an absent key both give an empty value.
QByteArray StubRequest::queryValue(const QByteArray& key) const
{
    for (const QByteArray& pair : query().split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (pair.left(eq < 0 ? pair.size() : eq) == key)
            return eq < 0 ? QByteArray() : pair.mid(eq + 1);
    }
    return {};
}

// Tells a header sent with an empty value from one not sent, which header() cannot.
bool StubRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray StubRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

StubResponse StubResponse::never()
{
    StubResponse r;
    r.kind = Kind::never;
    return r;
}

StubResponse StubResponse::drop()
{
    StubResponse r;
    r.kind = Kind::drop;
    return r;
}

StubResponse StubResponse::redirect(int status, const QByteArray& location)
{
    StubResponse r;
    r.status = status;
    r.headers.append({"Location", location});
    return r;
}

// Takes the response by value, so the caller's own copy stays ungated. answer() checks the kind
// first, so a gate has no effect on never() or drop().
StubResponse StubResponse::heldBy(std::shared_ptr<StubGate> gate, StubResponse response)
{
    response.gate = std::move(gate);
    return response;
}

struct HttpStub::Connection
{
    QByteArray buffer;
    bool stalled = false; // a never() answer is pending: later requests on this connection wait forever
};

HttpStub::HttpStub(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
    , m_fallback([](const StubRequest&) { return json(404, R"({"error":"stub_no_route"})"); })
{
    connect(m_server, &QTcpServer::newConnection, this, &HttpStub::onNewConnection);
}

// Connection objects have no QObject parent, so close() must run here to free those still in the
// map.
HttpStub::~HttpStub()
{
    close();
}

bool HttpStub::listen()
{
    // Port 0 lets the system pick a free port, so stubs in parallel tests do not collide; port()
    // and baseUrl() are meaningful only after this succeeds.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

void HttpStub::close()
{
    m_server->close();
    // Ownership moves to the local copy before any socket is touched, and each socket is
    // disconnected from this object before abort(), so the disconnected handler does not run while
    // the loop is deleting.
    const auto connections = m_connections;
    m_connections.clear();
    for (auto it = connections.begin(); it != connections.end(); ++it) {
        it.key()->disconnect(this);
        it.key()->abort();
        it.key()->deleteLater();
        delete it.value();
    }
}

quint16 HttpStub::port() const
{
    return m_server->serverPort();
}

QString HttpStub::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void HttpStub::on(const QByteArray& method, const QByteArray& path, const StubResponse& response)
{
    // Each request gets a copy of the same response; copies share the gate pointer, so one gate
    // holds them all.
    on(method, path, [response](const StubRequest&) { return response; });
}

void HttpStub::on(const QByteArray& method, const QByteArray& path, StubHandler handler)
{
    // Registering the same method and path again replaces the handler but keeps the route's place
    // in the search order.
    for (auto& route : m_routes) {
        if (route.first.first == method && route.first.second == path) {
            route.second = std::move(handler);
            return;
        }
    }
    m_routes.append({{method, path}, std::move(handler)});
}

void HttpStub::setFallback(StubHandler handler)
{
    m_fallback = std::move(handler);
}

void HttpStub::clearRoutes()
{
    m_routes.clear();
}

StubRequest HttpStub::lastRequest() const
{
    return m_requests.isEmpty() ? StubRequest() : m_requests.last();
}

StubResponse HttpStub::json(int status, const QByteArray& body, const QByteArray& contentType)
{
    return raw(status, body, contentType);
}

StubResponse HttpStub::raw(int status, const QByteArray& body, const QByteArray& contentType)
{
    StubResponse r;
    r.status = status;
    r.body = body;
    // An empty content type leaves the header out altogether.
    if (!contentType.isEmpty())
        r.headers.append({"Content-Type", contentType});
    return r;
}

void HttpStub::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        m_connections.insert(socket, new Connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // take() removes the entry as it hands over ownership; for a socket already forgotten
            // it gives null, which delete accepts.
            delete m_connections.take(socket);
            socket->deleteLater();
        });
    }
}

void HttpStub::onReadyRead(QTcpSocket* socket)
{
    Connection* conn = m_connections.value(socket);
    if (!conn)
        return;
    conn->buffer.append(socket->readAll());
    StubRequest request;
    while (!conn->stalled && takeRequest(*conn, request)) {
        // Recording comes before the signal and the answer, so a slot that calls lastRequest()
        // sees this request, even when its reply never comes.
        m_requests.append(request);
        emit requestReceived(request);
        answer(socket, request);
        conn = m_connections.value(socket); // drop() forgets the connection
        if (!conn)
            return;
    }
}

// Consumes nothing until a request is complete. With Content-Length: 5 and three body bytes
// received it returns false, leaves the buffer alone, and parses again from the start when more
// arrives.
bool HttpStub::takeRequest(Connection& conn, StubRequest& out)
{
    const qsizetype headEnd = conn.buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    const QList<QByteArray> lines = conn.buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    StubRequest req;
    req.method = requestLine.value(0);
    req.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            req.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }

    const qsizetype bodyStart = headEnd + 4;
    qsizetype end = bodyStart;
    if (req.header("transfer-encoding").toLower().contains("chunked")) {
        end = takeChunked(conn.buffer, bodyStart, req.body);
        if (end < 0)
            return false;
    } else {
        // A missing header reads as 0, so the request ends at the blank line.
        const qsizetype length = req.header("content-length").toLongLong();
        if (conn.buffer.size() < bodyStart + length)
            return false;
        req.body = conn.buffer.mid(bodyStart, length);
        end = bodyStart + length;
    }
    // Removes just this request; bytes of a following one stay for the next pass of the caller's
    // loop.
    conn.buffer.remove(0, end);
    out = std::move(req);
    return true;
}

StubHandler HttpStub::routeFor(const StubRequest& request) const
{
    for (const auto& route : m_routes) {
        const QByteArray& path = route.first.second;
        // A route path containing '?' must equal the whole target, otherwise the query is ignored.
        // A request for "/a?x=1" matches both "/a?x=1" and "/a", and the one registered first
        // wins.
        const QByteArray& candidate = path.contains('?') ? request.target : request.path();
        if (route.first.first == request.method && path == candidate)
            return route.second;
    }
    return m_fallback;
}

void HttpStub::answer(QTcpSocket* socket, const StubRequest& request)
{
    const StubResponse response = routeFor(request)(request);
    if (response.kind == StubResponse::Kind::never) {
        m_connections.value(socket)->stalled = true;
        return;
    }
    if (response.kind == StubResponse::Kind::drop) {
        delete m_connections.take(socket);
        // Disconnecting first keeps abort() from running the disconnected handler. Deletion is
        // deferred because this runs inside the socket's own readyRead signal.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        return;
    }

    if (response.gate && !response.gate->opened) {
        QPointer<QTcpSocket> target(socket);
        StubResponse held = response;
        // The held copy is stored inside the gate, so keeping its pointer to that gate would form
        // a reference cycle and neither would be freed.
        held.gate.reset();
        // The client may be gone when the gate opens; the QPointer is null once the socket is
        // deleted, and the write is skipped.
        response.gate->waiting.push_back([this, target, request, held] {
            if (target)
                write(target, request, held);
        });
        return;
    }
    write(socket, request, response);
}

void HttpStub::write(QTcpSocket* socket, const StubRequest& request, const StubResponse& response)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                     (response.reason.isEmpty() ? standardReason(response.status) : response.reason) + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : response.headers) {
        // A Content-Length given by the handler is kept as it is, so a test can announce a length
        // that differs from the body.
        hasLength = hasLength || name.compare("content-length", Qt::CaseInsensitive) == 0;
        out += name + ": " + value + "\r\n";
    }
    if (!hasLength && !hasNoBody(response.status))
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "\r\n";
    // A HEAD reply keeps the length but not the bytes: a 12-byte body gives "Content-Length: 12"
    // and nothing after the blank line. The socket stays open for further requests.
    if (!hasNoBody(response.status) && request.method != "HEAD")
        out += response.body;
    socket->write(out);
}

} // namespace ostrel::test
