// kavro-server under load: a generated workspace, 20 members connected on the realtime socket,
// messages posted into the channel they all share. Prints messages posted per second, events
// delivered per second and the post-to-delivery latency (p50, p99).
//
// KAVRO_BENCH_SIZES overrides the generated workspace (users=N,conversations=N,messages=N),
// KAVRO_BENCH_MESSAGES the number of messages posted and KAVRO_BENCH_SERVER the server binary.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#ifndef KAVRO_SERVER_BIN
#error "bench_server needs KAVRO_SERVER_BIN (the kavro-server binary)"
#endif

namespace {

constexpr int kSockets = 20;
constexpr int kInFlight = 8;
const QString kChannel = QStringLiteral("C000000"); // the generated "general": every member is in it

[[noreturn]] void die(const QString& why)
{
    std::fprintf(stderr, "bench_server: %s\n", qPrintable(why));
    std::exit(1);
}

QString serverBinary()
{
    return qEnvironmentVariable("KAVRO_BENCH_SERVER", QStringLiteral(KAVRO_SERVER_BIN));
}

QString run(const QStringList& args, int timeoutMs)
{
    QProcess p;
    p.start(serverBinary(), args);
    if (!p.waitForFinished(timeoutMs) || p.exitCode() != 0)
        die(QStringLiteral("kavro-server %1 failed: %2")
                .arg(args.join(' '), QString::fromUtf8(p.readAllStandardError())));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void waitFor(const std::function<bool()>& done, int timeoutMs, const QString& what)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            die(QStringLiteral("timed out waiting for %1").arg(what));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

QJsonObject postJson(QNetworkAccessManager& nam, const QUrl& url, const QJsonObject& body,
                     const QString& token = {})
{
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply* reply = nam.post(req, QJsonDocument(body).toJson(QJsonDocument::Compact));
    waitFor([reply] { return reply->isFinished(); }, 60000, url.path());
    reply->deleteLater();
    return QJsonDocument::fromJson(reply->readAll()).object();
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    const QString sizes =
        qEnvironmentVariable("KAVRO_BENCH_SIZES", "users=5000,conversations=500,messages=100000");
    const int total = qEnvironmentVariableIntValue("KAVRO_BENCH_MESSAGES") > 0
                          ? qEnvironmentVariableIntValue("KAVRO_BENCH_MESSAGES")
                          : 2000;

    QTemporaryDir dir;
    QElapsedTimer clock;
    clock.start();
    run({"--data", dir.path(), "--generate", sizes, "--print-code", "user1@generated.example"}, 600000);
    std::printf("bench_server: generated workspace %s in %.1f s\n", qPrintable(sizes),
                double(clock.elapsed()) / 1000);

    QProcess server;
    QByteArray serverLog;
    QObject::connect(&server, &QProcess::readyReadStandardError,
                     [&] { serverLog += server.readAllStandardError(); });
    server.start(serverBinary(), {"--data", dir.path(), "--listen", "127.0.0.1:0"});
    quint16 port = 0;
    static const QRegularExpression listening(QStringLiteral("listening on http://127.0.0.1:(\\d+)"));
    waitFor(
        [&] { return (port = listening.match(QString::fromUtf8(serverLog)).captured(1).toUShort()) != 0; },
        60000, QStringLiteral("the server to listen"));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);

    // Twenty members signed in with codes printed while the server runs, each with a socket.
    QNetworkAccessManager nam;
    QStringList tokens;
    for (int i = 1; i <= kSockets; ++i) {
        const QString code = run(
            {"--data", dir.path(), "--print-code", QStringLiteral("user%1@generated.example").arg(i)}, 60000);
        tokens.append(postJson(nam, QUrl(base + "/auth/sso-exchange"), {{"code", code}})
                          .value("access_token")
                          .toString());
        if (tokens.last().isEmpty())
            die(QStringLiteral("sign-in failed for user%1").arg(i));
    }

    QElapsedTimer since;
    since.start();
    std::vector<qint64> sentAt(size_t(total), 0);
    std::vector<double> latenciesMs;
    latenciesMs.reserve(size_t(total) * kSockets);
    qint64 delivered = 0;
    std::vector<std::unique_ptr<QWebSocket>> sockets;
    int connected = 0;
    for (const QString& token : tokens) {
        auto ws = std::make_unique<QWebSocket>();
        QObject::connect(ws.get(), &QWebSocket::connected, [&] { ++connected; });
        QObject::connect(ws.get(), &QWebSocket::textMessageReceived, [&](const QString& text) {
            const QJsonObject event = QJsonDocument::fromJson(text.toUtf8()).object();
            if (event.value("type").toString() != QLatin1String("message"))
                return;
            const QString body = event.value("message").toObject().value("text").toString();
            if (!body.startsWith(QLatin1String("bench ")))
                return;
            const int n = body.mid(6).toInt();
            if (n < 0 || n >= total || sentAt[size_t(n)] == 0)
                return;
            latenciesMs.push_back(double(since.nsecsElapsed() - sentAt[size_t(n)]) / 1e6);
            ++delivered;
        });
        ws->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/kavro/ws?token=%2").arg(port).arg(token)));
        sockets.push_back(std::move(ws));
    }
    waitFor([&] { return connected == kSockets; }, 60000, QStringLiteral("20 sockets"));

    // Post with a few requests in flight, from the twenty members in turn.
    int next = 0;
    int answered = 0;
    int failed = 0;
    std::function<void()> postNext = [&] {
        if (next >= total)
            return;
        const int n = next++;
        QNetworkRequest req(QUrl(base + "/kavro/conversations/" + kChannel + "/messages"));
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        req.setRawHeader("Authorization", "Bearer " + tokens[n % kSockets].toUtf8());
        sentAt[size_t(n)] = since.nsecsElapsed();
        QNetworkReply* reply =
            nam.post(req, QJsonDocument(QJsonObject{{"text", QStringLiteral("bench %1").arg(n)}})
                              .toJson(QJsonDocument::Compact));
        QObject::connect(reply, &QNetworkReply::finished, [&, reply] {
            ++answered;
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                ++failed;
            reply->deleteLater();
            postNext();
        });
    };
    const qint64 start = since.nsecsElapsed();
    for (int i = 0; i < kInFlight; ++i)
        postNext();
    waitFor([&] { return answered == total && delivered == qint64(total) * kSockets; }, 600000,
            QStringLiteral("every message on every socket"));
    const double seconds = double(since.nsecsElapsed() - start) / 1e9;

    std::printf("bench_server: %d messages posted into a %s-member channel with %d sockets connected\n",
                total, qPrintable(sizes.section(',', 0, 0).section('=', 1)), kSockets);
    std::printf("bench_server: messages posted per second:   %.0f (%d failed)\n", total / seconds, failed);
    std::printf("bench_server: events delivered per second:   %.0f (%lld events)\n",
                double(delivered) / seconds, static_cast<long long>(delivered));
    std::printf("bench_server: post-to-delivery latency:      p50 %.1f ms, p99 %.1f ms\n",
                percentile(latenciesMs, 0.50), percentile(latenciesMs, 0.99));

    sockets.clear();
    server.terminate();
    server.waitForFinished(10000);
    return failed == 0 ? 0 : 1;
}
