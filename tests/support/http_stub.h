#pragma once
// HttpStub: a tiny HTTP/1.1 server for tests, living in the test's own thread and event loop.
//
// It listens on 127.0.0.1 with a port chosen by the system, answers every request from a table of
// canned answers keyed by (method, path), and records every request it receives so that a test can
// assert on exactly what went over the wire (raw path and query, headers, body bytes).
//
//     ostrel::test::HttpStub stub;
//     QVERIFY(stub.listen());
//     stub.on("GET", "/kavro/users", HttpStub::json(R"({"users":[]})"));
//     stub.on("POST", "/kavro/dm", [](const StubRequest& req) {
//         return HttpStub::json(200, req.body);             // echo
//     });
//     KavroApi api(stub.baseUrl());                          // "http://127.0.0.1:<port>"
//     ...
//     QCOMPARE(stub.requests().size(), 1);
//     QCOMPARE(stub.lastRequest().header("authorization"), QByteArray("Bearer t"));
//
// Routes: a route whose path holds no "?" matches the request path with the query stripped; a route
// with a "?" must match the whole request target. Paths are compared as raw bytes, as sent (so a
// percent-encoded segment is matched in its encoded form). Unrouted requests get 404 with
// {"error":"stub_no_route"}; setFallback() changes that.
//
// Answers: any status (reason phrase optional), any headers in the given order and case, raw body
// bytes (Content-Length is added unless the answer sets it, and left off for 1xx/204/304).
// StubResponse::redirect() sends a Location; never() keeps the connection open without answering;
// drop() closes the connection without a word. Request bodies are read by Content-Length (or
// chunked transfer coding); multipart bodies are recorded raw. Connections are kept alive.
//
// The test main (support/test_main.h) turns the proxy off: Debian's Qt would send even loopback
// requests to $http_proxy.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace ostrel::test {

// One request as the stub received it.
struct StubRequest
{
    QByteArray method; // "GET", "POST", ...
    QByteArray target; // raw path with query, e.g. "/kavro/search?limit=40&q=a%20b"
    QList<QPair<QByteArray, QByteArray>> headers; // in arrival order, names as sent
    QByteArray body;                              // raw bytes (de-chunked)

    [[nodiscard]] QByteArray path() const;  // target without "?query"
    [[nodiscard]] QByteArray query() const; // raw text after the first "?", or empty
    [[nodiscard]] QByteArray queryValue(const QByteArray& key) const; // raw (still encoded) value
    [[nodiscard]] bool hasHeader(const QByteArray& name) const;       // name compared case-insensitively
    [[nodiscard]] QByteArray header(const QByteArray& name) const;    // first value, or empty
};

// Holds answers back until the test opens it, so answers can arrive in an order the test chooses:
//
//     auto gate = std::make_shared<StubGate>();
//     stub.on("GET", "/kavro/search", StubResponse::heldBy(gate, HttpStub::json(...)));
//     ...                                   // the request has arrived and waits
//     gate->open();                         // now its answer goes out
struct StubGate
{
    // Lets every held answer go, and every later one straight through.
    void open()
    {
        opened = true;
        const auto release = std::exchange(waiting, {});
        for (const auto& write : release)
            write();
    }
    bool opened = false;
    std::vector<std::function<void()>> waiting;
};

// One canned answer.
struct StubResponse
{
    enum class Kind { answer, never, drop };

    Kind kind = Kind::answer;
    int status = 200;
    QByteArray reason; // empty: a standard phrase (or "Status")
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    StubResponse& header(const QByteArray& name, const QByteArray& value)
    {
        headers.append({name, value});
        return *this;
    }

    // Keep the connection open and never answer (the client waits until it gives up or is destroyed).
    static StubResponse never();
    // Close the connection without answering.
    static StubResponse drop();
    // A redirect (301/302/303/307/308) to `location`, which may be relative or absolute.
    static StubResponse redirect(int status, const QByteArray& location);
    // `response`, written only once `gate` is open.
    static StubResponse heldBy(std::shared_ptr<StubGate> gate, StubResponse response);
    std::shared_ptr<StubGate> gate;
};

using StubHandler = std::function<StubResponse(const StubRequest&)>;

class HttpStub : public QObject
{
    Q_OBJECT
public:
    explicit HttpStub(QObject* parent = nullptr);
    ~HttpStub() override;

    // Binds 127.0.0.1 on a free port. False when the socket could not be bound.
    bool listen();
    // Stops listening and closes every open connection (a later request fails as "connection refused").
    void close();
    [[nodiscard]] quint16 port() const;
    // "http://127.0.0.1:<port>", no trailing slash.
    [[nodiscard]] QString baseUrl() const;

    // Registers (or replaces) the answer for method + path; the handler runs on every matching request.
    void on(const QByteArray& method, const QByteArray& path, const StubResponse& response);
    void on(const QByteArray& method, const QByteArray& path, StubHandler handler);
    // The answer for requests no route matches.
    void setFallback(StubHandler handler);
    // Forgets every route (the fallback stays).
    void clearRoutes();

    [[nodiscard]] const QList<StubRequest>& requests() const { return m_requests; }
    [[nodiscard]] StubRequest lastRequest() const;
    void clearRequests() { m_requests.clear(); }

    // A JSON (or any) answer: status, body bytes and Content-Type as given.
    static StubResponse json(int status, const QByteArray& body,
                             const QByteArray& contentType = "application/json; charset=utf-8");
    static StubResponse json(const QByteArray& body) { return json(200, body); }
    // Any status and body, with the Content-Type given or none at all when it is empty.
    static StubResponse raw(int status, const QByteArray& body, const QByteArray& contentType = {});

signals:
    // Emitted after a request has been recorded and before its answer is written.
    void requestReceived(const ostrel::test::StubRequest& request);

private:
    struct Connection;

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    bool takeRequest(Connection& conn, StubRequest& out);
    void answer(QTcpSocket* socket, const StubRequest& request);
    void write(QTcpSocket* socket, const StubRequest& request, const StubResponse& response);
    [[nodiscard]] StubHandler routeFor(const StubRequest& request) const;

    QTcpServer* m_server = nullptr;
    QHash<QTcpSocket*, Connection*> m_connections;
    QList<QPair<QPair<QByteArray, QByteArray>, StubHandler>> m_routes;
    StubHandler m_fallback;
    QList<StubRequest> m_requests;
};

} // namespace ostrel::test
