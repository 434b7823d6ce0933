// Images from untrusted addresses: fetched without the workspace's credentials (no Authorization,
// no cookies, no user info), http(s) only, at most 10 MiB, decoded within bounds, same-origin
// redirects only; everything else ends as a broken image without further requests.

#include "content/untrusted_images.h"
#include "kavro_api.h"
#include "shell/current_api.h"
#include "support/http_stub.h"
#include "support/test_main.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace ostrel;
using ostrel::test::HttpStub;
using ostrel::test::StubRequest;
using ostrel::test::StubResponse;
using State = UntrustedImages::State;

namespace {

// Encodes an all-zero picture in memory. The format matters for the big sizes: 10000 x 5000 takes
// 200 MB as ARGB32 but about 6 MB as Format_Mono, at one bit a pixel.
QByteArray png(QSize size, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(size, format);
    // A new QImage holds uninitialised memory; filling it makes the bytes repeatable and lets
    // large pictures compress to small files.
    image.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

const QByteArray kToken = "secret-token-123";

} // namespace

// Runs the image loader against local HTTP servers and checks both the state it ends in and the
// requests the servers logged. The stubs live for the whole class, while the loader and the
// request logs are renewed before each test row.
class TstUntrustedImages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void loadsWithoutCredentials();
    void refused_data();
    void refused();
    void withoutLength_data();
    void withoutLength();
    void refusedAddressesAreNeverRequested_data();
    void refusedAddressesAreNeverRequested();
    void decodingIsBounded();

private:
    // Waits until `url` settles and gives its state.
    State settle(const QString& url);

    HttpStub m_stub;
    HttpStub m_other; // another origin
    std::unique_ptr<UntrustedImages> m_images;
};

void TstUntrustedImages::initTestCase()
{
    QVERIFY(m_stub.listen());
    QVERIFY(m_other.listen());
    // Any path here yields a valid picture, so a redirect wrongly followed to this origin would
    // end as ready and be logged, not fail for want of a route.
    m_other.setFallback([](const StubRequest&) { return HttpStub::raw(200, png({8, 8}), "image/png"); });
    // A signed-in client with a token exists while images load: none of it may leak into them.
    newCurrentApi(m_stub.baseUrl())->setToken(QString::fromLatin1(kToken));
}

// The loader keeps results by address and the rows of refused() share /x.png, so a loader kept
// between rows would answer from the previous row's result.
void TstUntrustedImages::init()
{
    m_images = std::make_unique<UntrustedImages>();
    m_stub.clearRoutes();
    m_stub.clearRequests();
    m_other.clearRequests();
}

// Only a loading answer is waited for; ready and failed are final at once. The signal is not
// matched to the address, so no other load may be under way. A timeout returns loading, which
// matches neither expected outcome and so fails the caller's comparison.
State TstUntrustedImages::settle(const QString& url)
{
    if (m_images->request(url) == State::loading) {
        QSignalSpy settled(m_images.get(), &UntrustedImages::settled);
        if (!settled.wait(10000))
            return State::loading;
    }
    return m_images->state(url);
}

void TstUntrustedImages::loadsWithoutCredentials()
{
    // Path=/ makes the cookie apply to /b.png too, so a loader that kept cookies would send it
    // with the second request.
    m_stub.on("GET", "/a.png",
              HttpStub::raw(200, png({30, 20}), "image/png").header("Set-Cookie", "sid=abc; Path=/"));
    m_stub.on("GET", "/b.png", HttpStub::raw(200, png({4, 4}), "image/png"));
    QCOMPARE(settle(m_stub.baseUrl() + "/a.png"), State::ready);
    QCOMPARE(m_images->image(m_stub.baseUrl() + "/a.png").size(), QSize(30, 20));
    QCOMPARE(settle(m_stub.baseUrl() + "/b.png"), State::ready);

    QCOMPARE(m_stub.requests().size(), 2);
    for (const StubRequest& r : m_stub.requests()) {
        QVERIFY(!r.hasHeader("authorization"));
        QVERIFY(!r.hasHeader("cookie")); // the first answer's cookie is not kept
        // Every header value is searched, so the token is also noticed under a name other than
        // Authorization.
        for (const auto& [name, value] : r.headers)
            QVERIFY(!value.contains(kToken));
    }
    // Asked again: served from memory.
    QCOMPARE(m_images->request(m_stub.baseUrl() + "/a.png"), State::ready);
    QCOMPARE(m_stub.requests().size(), 2);
}

void TstUntrustedImages::refused_data()
{
    QTest::addColumn<StubResponse>("answer");
    QTest::addColumn<State>("expected");

    QByteArray big = png({16, 16});
    // Zeros after the end of a PNG do not stop it from decoding, so size alone decides: this is
    // kMaxBytes + 1 bytes, and chopped(1) below gives exactly kMaxBytes.
    big.append(QByteArray(UntrustedImages::kMaxBytes + 1 - big.size(), '\0'));
    QTest::newRow("more than 10 MiB") << HttpStub::raw(200, big, "image/png") << State::failed;
    QTest::newRow("exactly 10 MiB is fine")
        << HttpStub::raw(200, big.chopped(1), "image/png") << State::ready;
    // The declared type says PNG, so the failure has to come from the content.
    QTest::newRow("not an image") << HttpStub::raw(200, "<html>hello</html>", "image/png") << State::failed;
    QTest::newRow("svg is not decoded")
        << HttpStub::raw(
               200,
               R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8"/></svg>)",
               "image/svg+xml")
        << State::failed;
    // The body is a valid picture; only the status can make this fail.
    QTest::newRow("error status") << HttpStub::raw(404, png({4, 4}), "image/png") << State::failed;
    QTest::newRow("asks for credentials")
        << HttpStub::raw(401, "", "text/plain").header("WWW-Authenticate", "Basic realm=\"x\"")
        << State::failed;
    QTest::newRow("redirect to another origin")
        << StubResponse::redirect(302, "OTHER/ok.png") << State::failed;
    QTest::newRow("redirect on the same origin") << StubResponse::redirect(302, "/ok.png") << State::ready;
}

void TstUntrustedImages::refused()
{
    QFETCH(StubResponse, answer);
    QFETCH(State, expected);
    // The rows write OTHER for the second stub's base address. It is filled in before the route is
    // registered, so the redirect carries a complete address on the other origin.
    for (auto& [name, value] : answer.headers)
        value.replace("OTHER", m_other.baseUrl().toUtf8());
    m_stub.on("GET", "/x.png", answer);
    m_stub.on("GET", "/ok.png", HttpStub::raw(200, png({4, 4}), "image/png"));

    QCOMPARE(settle(m_stub.baseUrl() + "/x.png"), expected);
    // The picture is looked up under the address first asked for, even when a redirect delivered
    // it from /ok.png.
    QCOMPARE(m_images->image(m_stub.baseUrl() + "/x.png").isNull(), expected == State::failed);
    QCOMPARE(m_other.requests().size(), 0);
    for (const StubRequest& r : m_stub.requests())
        QVERIFY(!r.hasHeader("authorization"));
}

void TstUntrustedImages::withoutLength_data()
{
    QTest::addColumn<int>("mebibytes");
    QTest::addColumn<State>("expected");
    QTest::newRow("within the limit") << 2 << State::ready;
    QTest::newRow("past the limit") << 12 << State::failed;
}

void TstUntrustedImages::withoutLength()
{
    // An answer that never says its length is cut off while it streams once it runs past the limit.
    QFETCH(int, mebibytes);
    QFETCH(State, expected);
    // A bare socket server is used so that the answer can leave out Content-Length; in HTTP/1.0
    // the closing connection then marks the end of the body.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    connect(&server, &QTcpServer::newConnection, this, [&server, mebibytes] {
        QTcpSocket* socket = server.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [socket, mebibytes] {
            socket->readAll();
            socket->write("HTTP/1.0 200 OK\r\nContent-Type: image/png\r\n\r\n");
            socket->write(png({16, 16}));
            const QByteArray chunk(1024 * 1024, '\0');
            for (int i = 0; i < mebibytes; ++i)
                socket->write(chunk);
            // Closes only after the queued bytes are written, so the 2 MiB answer arrives whole.
            socket->disconnectFromHost();
        });
    });
    QCOMPARE(settle(QStringLiteral("http://127.0.0.1:%1/stream.png").arg(server.serverPort())), expected);
}

void TstUntrustedImages::refusedAddressesAreNeverRequested_data()
{
    QTest::addColumn<QString>("url");
    // The ftp and user info rows point at the live stub, so a request sent there by mistake could
    // reach it.
    const QString hostPort = m_stub.baseUrl().mid(QStringLiteral("http://").size());
    QTest::newRow("file") << QStringLiteral("file:///etc/hostname");
    QTest::newRow("ftp") << QStringLiteral("ftp://%1/x.png").arg(hostPort);
    // The payload is a valid PNG, which leaves the scheme as the reason for refusal.
    QTest::newRow("data") << QStringLiteral("data:image/png;base64,") +
                                 QString::fromLatin1(png({2, 2}).toBase64());
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)");
    QTest::newRow("user info") << QStringLiteral("http://user:pass@%1/x.png").arg(hostPort);
    QTest::newRow("no host") << QStringLiteral("http:///x.png");
    QTest::newRow("empty") << QString();
}

void TstUntrustedImages::refusedAddressesAreNeverRequested()
{
    QFETCH(QString, url);
    m_stub.setFallback([](const StubRequest&) { return HttpStub::raw(200, png({2, 2}), "image/png"); });
    QSignalSpy settled(m_images.get(), &UntrustedImages::settled);
    // Refusal is immediate: request() itself returns failed, with no signal to wait for.
    QCOMPARE(m_images->request(url), State::failed);
    QCOMPARE(m_images->state(url), State::failed);
    // Nothing was sent: a request that went out would have reached the stub by now.
    m_images->request(m_stub.baseUrl() + "/probe.png");
    QVERIFY(settled.wait(10000));
    // The single logged request is the probe, sent last.
    QCOMPARE(m_stub.requests().size(), 1);
    QCOMPARE(m_stub.requests().at(0).path(), QByteArray("/probe.png"));
    m_stub.setFallback({});
}

void TstUntrustedImages::decodingIsBounded()
{
    // A small file that would unpack into 50 million pixels is not decoded at all.
    QVERIFY(UntrustedImages::decode(png({10000, 5000}, QImage::Format_Mono)).isNull());
    // A large picture is decoded scaled down to the largest side allowed.
    const QImage wide = UntrustedImages::decode(png({3000, 1000}, QImage::Format_Mono));
    // 3 million pixels are accepted but scaled, keeping the 3:1 shape with the height rounded
    // down: a side of 2048 gives 682.67, hence 682.
    QCOMPARE(wide.size(), QSize(UntrustedImages::kMaxSide, 682));
    QVERIFY(UntrustedImages::decode(QByteArray()).isNull());
}

OSTREL_GUI_TEST_MAIN(TstUntrustedImages)
#include "tst_untrusted_images.moc"
