// Event ingestion: 10,000 "message" events into the store of a signed-in member, (a) all into the
// selected conversation and (b) spread over 200 other conversations; once handed straight to the
// store's event path, once delivered by kavro-server over the real socket (another member posts
// them). Prints events per second, microseconds per event and notifications per event: those
// emitted while ingesting, and all of them once the reloads and read marks the events started have
// settled. Straight into the store, the time is the wall time of the whole run of events; through
// the socket, it is the CPU time the store spends on each frame (reading the JSON included), and
// the end-to-end rate, bounded by how fast the server takes the posts, is printed beside it.
//
// KAVRO_BENCH_EVENTS overrides the number of events; KAVRO_BENCH_SERVER the server binary.

#include "app_state.h"
#include "detached.h"
#include "kavro_api.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWebSocket>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

using namespace ostrel;

#ifndef KAVRO_SERVER_BIN
#error "bench_ingest needs KAVRO_SERVER_BIN (the kavro-server binary)"
#endif

// CPU time of the calling thread: the server runs on the same cores, so wall time inside a
// handler would also count the moments the server had the processor.
inline qint64 threadCpuNanos()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

namespace {

// Times every frame the store's socket hands to the store: the connection's own listener is replaced
// by one that does the same, inside a stopwatch.
void timeFrames(AppState& s, qint64* nanos, qint64* frames)
{
    RealtimeConnection* realtime = &s.realtime();
    QWebSocket* socket = realtime->socket();
    QObject::disconnect(socket, &QWebSocket::textMessageReceived, realtime, &RealtimeConnection::handleFrame);
    QObject::connect(socket, &QWebSocket::textMessageReceived, realtime,
                     [realtime, nanos, frames](const QString& t) {
                         const qint64 before = threadCpuNanos();
                         realtime->handleFrame(t);
                         *nanos += threadCpuNanos() - before;
                         ++*frames;
                     });
}

} // namespace

namespace {

const QString kGeneral = QStringLiteral("C01GENERAL");
constexpr int kOtherConversations = 200;

[[noreturn]] void die(const QString& why)
{
    std::fprintf(stderr, "bench_ingest: %s\n", qPrintable(why));
    std::exit(1);
}

QString serverBinary()
{
    return qEnvironmentVariable("KAVRO_BENCH_SERVER", QStringLiteral(KAVRO_SERVER_BIN));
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

template <typename T> T await(QCoro::Task<T>&& task, const QString& what)
{
    std::optional<T> value;
    bool failed = false;
    bool done = false;
    startDetached(
        [](QCoro::Task<T> t, std::optional<T>* out, bool* finished) -> QCoro::Task<> {
            struct Finish
            {
                bool* flag;
                ~Finish() { *flag = true; }
            } finish{finished};
            *out = co_await std::move(t);
        }(std::move(task), &value, &done),
        [&failed](std::exception_ptr) { failed = true; });
    waitFor([&] { return done; }, 120000, what);
    if (failed || !value)
        die(QStringLiteral("%1 failed").arg(what));
    return std::move(*value);
}

void await(QCoro::Task<>&& task, const QString& what)
{
    await(
        [](QCoro::Task<> t) -> QCoro::Task<bool> {
            co_await std::move(t);
            co_return true;
        }(std::move(task)),
        what);
}

// Waits until the store has been quiet for half a second: the reloads and read marks are done.
void settle(AppState& state)
{
    QElapsedTimer quiet;
    quiet.start();
    const auto connection = QObject::connect(&state, &AppState::changed, [&quiet] { quiet.restart(); });
    waitFor([&] { return quiet.elapsed() > 500; }, 300000, QStringLiteral("the store to settle"));
    QObject::disconnect(connection);
}

class Server
{
public:
    Server()
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_log += m_process.readAllStandardError(); });
        m_process.start(serverBinary(), {"--data", m_dir.path(), "--demo", "--listen", "127.0.0.1:0"});
        static const QRegularExpression listening(QStringLiteral("listening on http://127.0.0.1:(\\d+)"));
        waitFor(
            [&] { return (m_port = listening.match(QString::fromUtf8(m_log)).captured(1).toUShort()) != 0; },
            60000, QStringLiteral("the server to listen"));
    }
    ~Server()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    [[nodiscard]] QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    KavroApi* signIn(const QString& email)
    {
        QProcess p;
        p.start(serverBinary(), {"--data", m_dir.path(), "--print-code", email});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            die(QStringLiteral("no code for %1").arg(email));
        auto* api = new KavroApi(base());
        await(api->ssoExchange(QString::fromUtf8(p.readAllStandardOutput()).trimmed()), "sign-in");
        return api;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_log;
    quint16 m_port = 0;
};

QJsonObject messageEvent(const QString& channel, const QString& ts, const QString& user, int n)
{
    const QJsonObject message{
        {"type", "message"},
        {"channel", channel},
        {"ts", ts},
        {"user", user},
        {"text", QStringLiteral("Benchmark message number %1, with a little text.").arg(n)},
        {"reply_count", 0},
        {"reply_users", QJsonArray()}};
    return {{"type", "message"}, {"channel", channel}, {"message", message}};
}

struct Figures
{
    int events = 0;
    qint64 nanos = 0;      // time spent ingesting
    qint64 wallNanos = 0;  // first to last event, end to end
    qint64 syncNotes = 0;  // notifications while ingesting
    qint64 totalNotes = 0; // notifications once everything settled
};

void print(const char* path, const char* target, const Figures& f)
{
    const double perEvent = double(f.nanos) / 1000.0 / f.events;
    std::printf("%-7s %-28s %8d %12.0f %10.2f %12.3f %12.3f", path, target, f.events,
                f.events / (double(f.nanos) / 1e9), perEvent, double(f.syncNotes) / f.events,
                double(f.totalNotes) / f.events);
    if (f.wallNanos > 0)
        std::printf("   end to end %.0f events/s", f.events / (double(f.wallNanos) / 1e9));
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    const int total = qEnvironmentVariableIntValue("KAVRO_BENCH_EVENTS") > 0
                          ? qEnvironmentVariableIntValue("KAVRO_BENCH_EVENTS")
                          : 10000;

    Server server;
    // Ada's store is measured; Ben writes the messages.
    KavroApi* ben = server.signIn("ben@vennick.example");
    AppState ada(server.signIn("ada@vennick.example"));
    await(ada.bootstrap(), "bootstrap");
    await(ada.select(kGeneral), "select");

    QStringList others;
    for (int i = 0; i < kOtherConversations; ++i) {
        const auto channel =
            await(ben->createChannel(QStringLiteral("bench-%1").arg(i, 3, 10, QLatin1Char('0'))), "create");
        await(ada.api()->joinChannel(channel.id()), "join");
        others.append(channel.id());
    }
    await(ada.refreshConversations(), "conversations");
    settle(ada);
    std::printf("bench_ingest: %d message events; store of a member in %lld conversations\n", total,
                qlonglong(ada.conversations().size()));
    std::printf("%-7s %-28s %8s %12s %10s %12s %12s\n", "path", "target", "events", "events/s", "us/event",
                "notes/event", "notes total");

    qint64 notes = 0;
    QObject::connect(&ada, &AppState::changed, [&notes] { ++notes; });
    // Newer than the demo's history and older than what the server stamps later, so every event
    // lands at the end of its list, as live messages do.
    const qint64 base = (QDateTime::currentMSecsSinceEpoch() - 600000) * 1000;
    int serial = 0;
    const auto nextTs = [&] {
        const qint64 micros = base + ++serial;
        return QStringLiteral("%1.%2").arg(micros / 1000000).arg(micros % 1000000, 6, 10, QLatin1Char('0'));
    };

    // Straight into the event path.
    for (const bool spread : {false, true}) {
        QList<QJsonObject> events;
        events.reserve(total);
        for (int i = 0; i < total; ++i)
            events.append(messageEvent(spread ? others.at(i % kOtherConversations) : kGeneral, nextTs(),
                                       ben->userId(), i));
        Figures f;
        f.events = total;
        notes = 0;
        QElapsedTimer timer;
        timer.start();
        for (const auto& e : events)
            emit ada.realtime().eventReceived(e); // as the connection hands each event on
        f.nanos = timer.nsecsElapsed();
        f.syncNotes = notes;
        settle(ada);
        f.totalNotes = notes;
        print("direct", spread ? "(b) 200 other conversations" : "(a) selected conversation", f);
    }

    // Through the socket: Ben posts, the server pushes each message to Ada's socket.
    qint64 frameNanos = 0;
    qint64 frames = 0;
    waitFor([&] { return ada.isSocketOpen(); }, 30000, QStringLiteral("the socket"));
    timeFrames(ada, &frameNanos, &frames);
    for (const bool spread : {false, true}) {
        Figures f;
        f.events = total;
        settle(ada);
        notes = 0;
        frameNanos = 0;
        frames = 0;
        qint64 messageFrames = 0;
        const auto counter = QObject::connect(
            ada.realtime().socket(), &QWebSocket::textMessageReceived, [&](const QString& t) {
                const auto e = QJsonDocument::fromJson(t.toUtf8()).object();
                if (e.value(QLatin1String("type")) == QLatin1String("message"))
                    ++messageFrames;
            });
        QElapsedTimer wall;
        wall.start();
        int posted = 0;
        int inFlight = 0;
        const auto pump = [&] {
            while (inFlight < 16 && posted < total) {
                const QString channel = spread ? others.at(posted % kOtherConversations) : kGeneral;
                ++posted;
                ++inFlight;
                startDetached(
                    [](KavroApi* api, QString c, int n, int* flying) -> QCoro::Task<> {
                        struct Land
                        {
                            int* f;
                            ~Land() { --*f; }
                        } land{flying};
                        co_await api->postMessage(c, QStringLiteral("Posted message %1").arg(n));
                    }(ben, channel, posted, &inFlight),
                    [](std::exception_ptr) { die("a post failed"); });
            }
        };
        waitFor(
            [&] {
                pump();
                return messageFrames >= total;
            },
            600000, QStringLiteral("the messages to arrive"));
        f.wallNanos = wall.nsecsElapsed();
        f.nanos = frameNanos * total / std::max<qint64>(frames, 1);
        f.syncNotes = notes;
        QObject::disconnect(counter);
        settle(ada);
        f.totalNotes = notes;
        print("socket", spread ? "(b) 200 other conversations" : "(a) selected conversation", f);
    }
    return 0;
}
