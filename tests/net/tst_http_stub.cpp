// The in-process HTTP stub that the client tests stand on: what it records and how it answers.

#include "support/http_stub.h"
#include "support/test_main.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

using namespace ostrel;

using ostrel::test::HttpStub;
using ostrel::test::StubRequest;
using ostrel::test::StubResponse;

// Checks the stub from both ends: what a real QNetworkAccessManager receives, and what the stub
// recorded. Each test listens on a stub of its own, registers routes and then sends, while the
// manager m_nam is shared. send blocks until the reply finishes or ten seconds pass, so it does
// not suit a route that never answers; that case calls m_nam directly and waits on the stub's
// record instead.
class TestHttpStub : public QObject
{
    Q_OBJECT

private:
    // Sends one request and waits for its end; the reply is owned by the manager.
    QNetworkReply* send(const QByteArray& verb, const QString& url, const QByteArray& body = {})
    {
        QNetworkRequest request{QUrl(url)};
        request.setRawHeader("X-Probe", "one");
        request.setRawHeader("Content-Type", "text/plain");
        QNetworkReply* reply = m_nam.sendCustomRequest(request, verb, body);
        // The spy is created after sending, so the isFinished check covers a reply that has
        // already ended; waiting for its signal would then run into the timeout.
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished())
            finished.wait(10000); // callers assert on the outcome
        return reply;
    }

    QNetworkAccessManager m_nam;

private slots:

    void recordsAndAnswersOverOneConnection()
    {
        HttpStub stub;
        QVERIFY(stub.listen());
        // 399 is an unusual status, which shows that the stub passes on the number it is given
        // along with the extra header.
        stub.on("GET", "/a/b",
                HttpStub::raw(399, "odd", "text/plain; charset=latin1").header("X-Extra", "1"));
        stub.on("POST", "/echo", [](const StubRequest& req) { return HttpStub::json(201, req.body); });

        QNetworkReply* get = send("GET", stub.baseUrl() + "/a/b?x=1%202&y=%26");
        QCOMPARE(get->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 399);
        QCOMPARE(get->readAll(), QByteArray("odd"));
        QCOMPARE(get->rawHeader("X-Extra"), QByteArray("1"));

        const QByteArray big(200000, 'z'); // arrives in several reads
        QNetworkReply* post = send("POST", stub.baseUrl() + "/echo", big);
        QCOMPARE(post->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
        QCOMPARE(post->readAll(), big);

        QNetworkReply* missing = send("DELETE", stub.baseUrl() + "/nowhere");
        QCOMPARE(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);

        // The DELETE matched no route and was answered 404, yet it is recorded like the other two.
        QCOMPARE(stub.requests().size(), 3);
        const StubRequest first = stub.requests().at(0);
        QCOMPARE(first.method, QByteArray("GET"));
        QCOMPARE(first.target, QByteArray("/a/b?x=1%202&y=%26"));
        QCOMPARE(first.path(), QByteArray("/a/b"));
        // Query values come back still percent-encoded: "%26" is not turned into "&".
        QCOMPARE(first.queryValue("y"), QByteArray("%26"));
        // Header lookup ignores case, as the name was sent as "X-Probe".
        QCOMPARE(first.header("x-probe"), QByteArray("one"));
        QCOMPARE(stub.requests().at(1).body, big);
    }

    void redirectsNeverAndDrop()
    {
        HttpStub stub;
        QVERIFY(stub.listen());
        stub.on("GET", "/moved", StubResponse::redirect(302, "/there"));
        stub.on("GET", "/silent", StubResponse::never());
        stub.on("GET", "/gone", StubResponse::drop());

        QNetworkRequest request{QUrl(stub.baseUrl() + "/moved")};
        // Without the manual policy Qt would follow the redirect itself, and the 302 and its
        // Location could not be read from the reply.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* moved = m_nam.get(request);
        QSignalSpy movedDone(moved, &QNetworkReply::finished);
        QVERIFY(movedDone.wait(10000));
        QCOMPARE(moved->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 302);
        QCOMPARE(moved->rawHeader("Location"), QByteArray("/there"));

        QNetworkReply* silent = m_nam.get(QNetworkRequest(QUrl(stub.baseUrl() + "/silent")));
        // The wait is on the record, so the request is known to have arrived before the reply is
        // checked for being still open.
        QTRY_COMPARE(stub.requests().size(), 2);
        QVERIFY(!silent->isFinished());
        silent->abort();

        QNetworkReply* gone = send("GET", stub.baseUrl() + "/gone");
        QVERIFY(gone->error() != QNetworkReply::NoError);
        // A dropped connection yields no status line, so the attribute is unset and not merely 0.
        QVERIFY(!gone->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    }
};

OSTREL_TEST_MAIN(TestHttpStub)
#include "tst_http_stub.moc"
