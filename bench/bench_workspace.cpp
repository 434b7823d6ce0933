// The signed-in window over a large workspace: kavro-server with a generated workspace of 5,000
// members and 500 conversations; the benchmarked member joins every public channel first, so the
// sidebar lists several hundred conversations. The OSTREL window itself runs in its own process
// (workspace_probe, the program's start-up signed in with a fresh code), so its memory and
// wake-ups are its own. Prints:
//   sign-in to the first painted workspace frame (median of 5 runs)
//   the sidebar's full repaint time (median and p95 of 300 repaints, median over the runs)
//   PSS after 10 s idle (goal: at most 60 MB) and wake-ups per second at idle (goal: at most 1.2)
//
// KAVRO_BENCH_SIZES overrides the generated workspace (users=N,conversations=N,messages=N).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#ifndef KAVRO_SERVER_BIN
#error "bench_workspace needs KAVRO_SERVER_BIN (the kavro-server binary)"
#endif

namespace {

constexpr int kRuns = 5;
const QString kMember = QStringLiteral("user1@generated.example");

[[noreturn]] void die(const QString& why)
{
    std::fprintf(stderr, "bench_workspace: %s\n", qPrintable(why));
    std::exit(1);
}

QString runServer(const QStringList& args, int timeoutMs)
{
    QProcess p;
    p.start(QStringLiteral(KAVRO_SERVER_BIN), args);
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

QJsonObject call(QNetworkAccessManager& nam, const QByteArray& verb, const QString& url, const QString& token,
                 const QJsonObject& body = {})
{
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply* reply =
        verb == "GET" ? nam.get(req) : nam.post(req, QJsonDocument(body).toJson(QJsonDocument::Compact));
    waitFor([reply] { return reply->isFinished(); }, 60000, url);
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        die(QStringLiteral("%1 %2 failed: %3").arg(QString::fromLatin1(verb), url, reply->errorString()));
    return QJsonDocument::fromJson(reply->readAll()).object();
}

// One run of the window; its "key=value" lines.
// A figure the probe printed, or -1 when it printed none.
double figure(const std::map<QString, double>& figures, const char* name)
{
    const auto it = figures.find(QString::fromLatin1(name));
    return it == figures.end() ? -1 : it->second;
}

std::map<QString, double> probe(const QString& base, const QString& dataDir, bool idle)
{
    const QString code = runServer({"--data", dataDir, "--print-code", kMember}, 60000);
    QTemporaryDir deviceDir;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OSTREL_DEVICE_DIR"), deviceDir.path());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args{base, code};
    if (idle)
        args << QStringLiteral("--idle");
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/workspace_probe"), args);
    if (!p.waitForFinished(180000) || p.exitCode() != 0)
        die(QStringLiteral("workspace_probe failed"));
    std::map<QString, double> out;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            out[QString::fromLatin1(line.left(eq))] = line.mid(eq + 1).toDouble();
    }
    if (!out.count(QStringLiteral("signin_to_frame_ms")))
        die(QStringLiteral("workspace_probe printed no sign-in time"));
    return out;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    const QString sizes =
        qEnvironmentVariable("KAVRO_BENCH_SIZES", "users=5000,conversations=500,messages=20000");

    QTemporaryDir dir;
    QElapsedTimer clock;
    clock.start();
    runServer({"--data", dir.path(), "--generate", sizes, "--print-code", kMember}, 600000);
    std::printf("bench_workspace: generated workspace %s in %.1f s\n", qPrintable(sizes),
                double(clock.elapsed()) / 1000);

    QProcess server;
    QByteArray serverLog;
    QObject::connect(&server, &QProcess::readyReadStandardError,
                     [&] { serverLog += server.readAllStandardError(); });
    server.start(QStringLiteral(KAVRO_SERVER_BIN), {"--data", dir.path(), "--listen", "127.0.0.1:0"});
    quint16 port = 0;
    static const QRegularExpression listening(QStringLiteral("listening on http://127.0.0.1:(\\d+)"));
    waitFor(
        [&] { return (port = listening.match(QString::fromUtf8(serverLog)).captured(1).toUShort()) != 0; },
        60000, QStringLiteral("the server to listen"));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);

    // The member joins every public channel, so the sidebar has hundreds of rows to paint.
    QNetworkAccessManager nam;
    const QString setupCode = runServer({"--data", dir.path(), "--print-code", kMember}, 60000);
    const QString token = call(nam, "POST", base + "/auth/sso-exchange", {}, {{"code", setupCode}})
                              .value("access_token")
                              .toString();
    if (token.isEmpty())
        die(QStringLiteral("sign-in for the set-up failed"));
    int joined = 0;
    for (const QJsonValue& c :
         call(nam, "GET", base + "/kavro/conversations/browse", token).value("channels").toArray()) {
        const QJsonObject channel = c.toObject();
        if (channel.value("is_member").toBool() || channel.value("is_private").toBool())
            continue;
        call(nam, "POST", base + "/kavro/conversations/" + channel.value("id").toString() + "/join", token,
             QJsonObject{});
        ++joined;
    }
    std::printf("bench_workspace: %s joined %d more public channels\n", qPrintable(kMember), joined);

    std::vector<double> signIn, repaintMedian, repaintP95;
    double rows = 0;
    for (int i = 0; i < kRuns; ++i) {
        const auto figures = probe(base, dir.path(), false);
        signIn.push_back(figures.at(QStringLiteral("signin_to_frame_ms")));
        repaintMedian.push_back(figures.at(QStringLiteral("sidebar_repaint_us_median")));
        repaintP95.push_back(figures.at(QStringLiteral("sidebar_repaint_us_p95")));
        rows = figures.at(QStringLiteral("sidebar_rows"));
    }
    std::printf("bench_workspace: sign-in to first painted workspace frame: median %.1f ms (min %.1f, max "
                "%.1f, %d runs)\n",
                median(signIn), *std::min_element(signIn.begin(), signIn.end()),
                *std::max_element(signIn.begin(), signIn.end()), kRuns);
    std::printf("bench_workspace: sidebar repaint (%.0f lines): median %.1f us, p95 %.1f us\n", rows,
                median(repaintMedian), median(repaintP95));

    const auto idle = probe(base, dir.path(), true);
    const double pssKb = figure(idle, "pss_kb");
    if (pssKb > 0)
        std::printf("bench_workspace: after 10 s idle: PSS %.1f MB (goal <= 60: %s), RSS %.1f MB\n",
                    pssKb / 1024.0, pssKb / 1024.0 <= 60 ? "met" : "NOT met",
                    figure(idle, "rss_kb") / 1024.0);
    else
        std::printf("bench_workspace: after 10 s idle: no PSS figure (no verdict)\n");
    // A count can only grow: a negative or missing rate is a measuring fault, never a goal met.
    const double wakeups = figure(idle, "wakeups_per_s");
    if (wakeups >= 0)
        std::printf("bench_workspace: wake-ups at idle: %.2f per second (goal <= 1.2: %s)\n", wakeups,
                    wakeups <= 1.2 ? "met" : "NOT met");
    else
        std::printf("bench_workspace: wake-ups at idle: no valid figure (no verdict)\n");
    server.terminate();
    server.waitForFinished(5000);
    return 0;
}
