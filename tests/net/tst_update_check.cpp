// The update check against an in-process HTTPS server, and the version ordering it relies on.

#include "support/task_runner.h"
#include "support/test_main.h"
#include "update_check.h"
#include "version_compare.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTest>

using namespace ostrel;
using namespace std::chrono_literals;

namespace {

// A self-signed certificate for 127.0.0.1, valid for a century; trusted only inside this test.
const char kCertificate[] = "-----BEGIN CERTIFICATE-----\n"
                            "MIIBnDCCAUGgAwIBAgIUcCyNCZItsFMsy/jIOkyo4pgS15swCgYIKoZIzj0EAwIw\n"
                            "FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNTA5MDkzM1oYDzIxMjYxMTIx\n"
                            "MDkwOTMzWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO\n"
                            "PQMBBwNCAARs96dMRe2oczH4qku+bugpihYqGPf/Tx7PsC5697pNHZ/vHq3TPHgo\n"
                            "Izj8LU3BD+0AXYsXaBMASxIiLEwrV/4Jo28wbTAdBgNVHQ4EFgQU0U4F1rJmVHFq\n"
                            "8WUlIHyyGCWMFjswHwYDVR0jBBgwFoAU0U4F1rJmVHFq8WUlIHyyGCWMFjswDwYD\n"
                            "VR0TAQH/BAUwAwEB/zAaBgNVHREEEzARhwR/AAABgglsb2NhbGhvc3QwCgYIKoZI\n"
                            "zj0EAwIDSQAwRgIhAPu+gGross/UXlrwdkHiDt0tR/jy8TUm7ezvgT8wEkbjAiEA\n"
                            "p45wZsHlSAhBXof4zWFazGgRz93iH8JfV29DDXMMP6U=\n"
                            "-----END CERTIFICATE-----\n";
const char kKey[] = "-----BEGIN PRIVATE KEY-----\n"
                    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg3/W7b5lxGZ7rKjHy\n"
                    "iuP2URSiMMzlPL95BozghTfEI0uhRANCAARs96dMRe2oczH4qku+bugpihYqGPf/\n"
                    "Tx7PsC5697pNHZ/vHq3TPHgoIzj8LU3BD+0AXYsXaBMASxIiLEwrV/4J\n"
                    "-----END PRIVATE KEY-----\n";

// Answers every HTTPS request with one canned status and body, or never answers at all.
class TlsManifestServer : public QObject
{
public:
    int status = 200;
    QByteArray body;
    bool answer = true;
    int requests = 0;

    bool listen()
    {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(QSslCertificate(QByteArray(kCertificate)));
        conf.setPrivateKey(QSslKey(QByteArray(kKey), QSsl::Ec));
        m_server.setSslConfiguration(conf);
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection()))
                serve(socket);
        });
        return m_server.listen(QHostAddress::LocalHost, 0);
    }

    [[nodiscard]] QUrl url() const
    {
        return QUrl(
            QStringLiteral("https://127.0.0.1:%1/downloads/versions.json").arg(m_server.serverPort()));
    }

private:
    void serve(QSslSocket* socket)
    {
        socket->setParent(this);
        connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
            m_pending[socket] += socket->readAll();
            if (!m_pending[socket].contains("\r\n\r\n"))
                return;
            ++requests;
            if (!answer)
                return;
            socket->write("HTTP/1.1 " + QByteArray::number(status) +
                          " Status\r\nContent-Type: application/json\r\n");
            if (status != 304)
                socket->write("Content-Length: " + QByteArray::number(body.size()) + "\r\n");
            socket->write("Connection: close\r\n\r\n");
            if (status != 304)
                socket->write(body);
            socket->disconnectFromHost();
        });
    }

    QSslServer m_server;
    QHash<QSslSocket*, QByteArray> m_pending;
};

UpdateCheckResult runCheck(const UpdateCheckSettings& settings)
{
    return ostrel::test::run(checkForUpdate(settings));
}

} // namespace

Q_DECLARE_METATYPE(std::optional<QString>)

class TstUpdateCheck : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void versions_data();
    void versions();
    void manifest_data();
    void manifest();
    void noAnswerInTime();
    void plainHttpManifestIsRefused();
};

void TstUpdateCheck::initTestCase()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificate(QSslCertificate(QByteArray(kCertificate)));
    QSslConfiguration::setDefaultConfiguration(conf);
}

void TstUpdateCheck::versions_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    QTest::newRow("v prefix, missing piece") << "v1.2.0"
                                             << "1.2" << 0;
    QTest::newRow("V prefix") << "V2"
                              << "2.0.0" << 0;
    QTest::newRow("numeric, not text") << "1.10"
                                       << "1.9" << 1;
    QTest::newRow("pre-release and build cut") << "1.2.3-beta+7"
                                               << "1.2.3" << 0;
    QTest::newRow("build before dash") << "1.2.3+build-5"
                                       << "1.2.3" << 0;
    QTest::newRow("non-numeric piece is 0") << "1.x"
                                            << "1.0" << 0;
    QTest::newRow("older") << "0.9.9"
                           << "1.0" << -1;
    QTest::newRow("spaces") << "  1.0.1 "
                            << "1.0" << 1;
    QTest::newRow("only one v dropped") << "vv1"
                                        << "0" << 0;
    QTest::newRow("longer list decides") << "1.0.0.1"
                                         << "1" << 1;
}

void TstUpdateCheck::versions()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    const auto signOf = [](int v) { return (v > 0) - (v < 0); };
    QCOMPARE(signOf(compareVersions(a, b)), sign);
    QCOMPARE(signOf(compareVersions(b, a)), -sign);
    QCOMPARE(isNewerVersion(a, b), sign > 0);
}

void TstUpdateCheck::manifest_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("reached");
    QTest::addColumn<std::optional<QString>>("update");
    QTest::addColumn<QString>("log");
    const auto none = std::optional<QString>();
    const QString malformed = "ostrel update check: malformed manifest or no \"ostrel\" entry";

    QTest::newRow("newer") << 200
                           << QByteArray(
                                  R"({"ostrel":{"version":" 1.2.0 ","installer":"https://x.example/i.pkg"}})")
                           << true << std::optional<QString>("1.2.0") << QString();
    QTest::newRow("same version")
        << 200 << QByteArray(R"({"ostrel":{"version":"v0.0.0","installer":"https://x.example/i"}})") << true
        << none << QString();
    QTest::newRow("extra keys accepted")
        << 200
        << QByteArray(R"({"other":1,"ostrel":{"version":"0.0.1","installer":"https://x/i","notes":"n"}})")
        << true << std::optional<QString>("0.0.1") << QString();
    QTest::newRow("304") << 304 << QByteArray() << false << none
                         << "ostrel update check: HTTP 304 from manifest";
    QTest::newRow("500") << 500 << QByteArray(R"({"error":"x"})") << false << none
                         << "ostrel update check: HTTP 500 from manifest";
    QTest::newRow("not json") << 200 << QByteArray("<html>") << false << none << malformed;
    QTest::newRow("no ostrel entry") << 200 << QByteArray(R"({"other":{}})") << false << none << malformed;
    QTest::newRow("http installer") << 200
                                    << QByteArray(
                                           R"({"ostrel":{"version":"9.0","installer":"http://x.example/i"}})")
                                    << false << none << malformed;
    QTest::newRow("upper-case scheme")
        << 200 << QByteArray(R"({"ostrel":{"version":"9.0","installer":"HTTPS://x.example/i"}})") << false
        << none << malformed;
    QTest::newRow("blank version") << 200
                                   << QByteArray(R"({"ostrel":{"version":"  ","installer":"https://x/i"}})")
                                   << false << none << malformed;
    QTest::newRow("version not text")
        << 200 << QByteArray(R"({"ostrel":{"version":2,"installer":"https://x/i"}})") << false << none
        << malformed;
    QTest::newRow("a list") << 200 << QByteArray(R"([{"ostrel":{}}])") << false << none << malformed;
}

void TstUpdateCheck::manifest()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, reached);
    QFETCH(std::optional<QString>, update);
    QFETCH(QString, log);
    TlsManifestServer server;
    server.status = status;
    server.body = body;
    QVERIFY(server.listen());
    if (!log.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, qPrintable(log));

    const UpdateCheckResult result = runCheck({server.url(), QStringLiteral("0.0.0"), 10s});
    QCOMPARE(server.requests, 1);
    QCOMPARE(result.reached, reached);
    QCOMPARE(result.update.has_value(), update.has_value());
    if (update)
        QCOMPARE(result.update->version, *update);
}

void TstUpdateCheck::noAnswerInTime()
{
    TlsManifestServer server;
    server.answer = false;
    QVERIFY(server.listen());
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^ostrel update check failed \\(fail-open\\): "));
    const UpdateCheckResult result = runCheck({server.url(), QStringLiteral("0.0.0"), 300ms});
    QCOMPARE(server.requests, 1);
    QVERIFY(!result.reached);
    QVERIFY(!result.update);
}

void TstUpdateCheck::plainHttpManifestIsRefused()
{
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^ostrel update check failed \\(fail-open\\): "));
    const UpdateCheckResult result =
        runCheck({QUrl("http://127.0.0.1:9/downloads/versions.json"), QStringLiteral("0.0.0"), 10s});
    QVERIFY(!result.reached);
}

OSTREL_TEST_MAIN(TstUpdateCheck)
#include "tst_update_check.moc"
