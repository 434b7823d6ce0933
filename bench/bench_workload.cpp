// The standard long-conversation workload, measured in the signed-in window the way a member meets
// it, so the figures can be set beside another client's run of the same fixtures.
//
// The window is WorkspaceScreen (sidebar, header, message list, composer) at BENCH_WIDTH x
// BENCH_HEIGHT under the platform given (Xvfb's xcb by default), over a store signed in through its
// real REST client against a loopback server in this file. The server hands out the fixture files as
// they are on disk: the fixture's "messages" are the conversation's history, its "users" the roster.
// Prints one line "BENCH_JSON {...}" on standard output, then the same figures as a table:
//
//   load      selecting the long conversation to the end of the first frame that shows its latest
//             message; fetch (request to answer in hand), parse (the same bytes through the JSON
//             parser, timed on their own), and the rest (records, store, list and layout, and the
//             side loads the store makes when a conversation opens, answered at once on loopback);
//             and the whole run from exec to that frame
//   memory    proportional set (all and anonymous) after BENCH_IDLE_MS at the latest message
//   scroll    BENCH_SCROLL_STEPS wheel steps of BENCH_WHEEL_PX upwards, each painted at once
//   relayout  BENCH_RELAYOUT_STEPS narrowings of the window by BENCH_RELAYOUT_DELTA_PX
//   switch    selecting the 50-message conversation to the end of its first frame, BENCH_SWITCHES
//             times after one warm-up (the long one is selected again, untimed, in between)
//
// Fixtures: BENCH_FIXTURE and BENCH_SWITCH_FIXTURE, else the nearest ../shared/bench-workload/.

#include "app_controllers.h"
#include "app_state.h"
#include "json_bytes.h"
#include "kavro_api.h"
#include "message.h"
#include "shell/workspace_screen.h"
#include "support/task_runner.h"
#include "theme/fonts.h"
#include "theme/ostrel_style.h"
#include "theme/theme_scope.h"
#include "timeline/message_list.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QScrollBar>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include <unistd.h>

using namespace ostrel;

namespace {

[[noreturn]] void die(const char* why)
{
    std::fprintf(stderr, "bench_workload: %s\n", why);
    std::exit(1);
}

qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double nowMs()
{
    return double(monotonicNs()) / 1e6;
}

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v >= 0 ? v : fallback;
}

// The fixture named by `variable`, else `file` in the nearest ../shared/bench-workload/ seen from
// the working directory or from the source tree and its parents.
QString fixturePath(const char* variable, const char* file)
{
    if (!qEnvironmentVariableIsEmpty(variable))
        return qEnvironmentVariable(variable);
    const QString relative = QStringLiteral("../shared/bench-workload/") + QLatin1String(file);
    QStringList starts{QDir::currentPath()};
    for (QDir d(QStringLiteral(OSTREL_SOURCE_DIR)); !d.isRoot(); d.cdUp())
        starts.append(d.absolutePath());
    for (const QString& start : starts) {
        const QString candidate = QDir(start).absoluteFilePath(relative);
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
    }
    return relative;
}

QByteArray compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A loopback HTTP/1.1 server answering by method and path, whose "/kavro/ws" accepts the socket and
// then stays quiet, so the store's live connection is up and never reconnects during the run.
class WorkloadServer : public QObject
{
public:
    using Handler = std::function<QByteArray()>;

    bool listen()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection())
                m_reads.insert(s, connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); }));
        });
        connect(&m_sockets, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* ws = m_sockets.nextPendingConnection())
                ws->setParent(this);
        });
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    [[nodiscard]] QString baseUrl() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }
    void on(const QByteArray& methodAndPath, Handler handler)
    {
        m_routes.insert(methodAndPath, std::move(handler));
    }

private:
    void serve(QTcpSocket* socket)
    {
        if (socket->peek(14).startsWith("GET /kavro/ws")) {
            disconnect(m_reads.take(socket));
            m_sockets.handleConnection(socket);
            return;
        }
        QByteArray& buffer = m_buffers[socket];
        buffer.append(socket->readAll());
        for (;;) {
            const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QByteArray head = buffer.left(headEnd);
            qsizetype length = 0;
            for (const QByteArray& line : head.split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (buffer.size() < headEnd + 4 + length)
                return;
            buffer.remove(0, headEnd + 4 + length);
            const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
            const QByteArray path = requestLine.value(1).split('?').value(0);
            const auto route = m_routes.constFind(requestLine.value(0) + ' ' + path);
            const bool found = route != m_routes.constEnd();
            const QByteArray answer = found ? (*route)() : QByteArray(R"({"error":"no_route"})");
            socket->write("HTTP/1.1 " + QByteArray(found ? "200 OK" : "404 Not Found") +
                          "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                          QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
        }
    }

    QTcpServer m_server;
    QWebSocketServer m_sockets{QStringLiteral("bench"), QWebSocketServer::NonSecureMode};
    QHash<QTcpSocket*, QMetaObject::Connection> m_reads;
    QHash<QByteArray, Handler> m_routes;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// Marks where each frame of a window begins and ends: the event that paints it (the window's update
// request or expose) is delivered once more from inside this filter, with clocks around it.
class FrameClock : public QObject
{
public:
    struct Frame
    {
        double beginMs = 0;
        double endMs = 0;
    };

    explicit FrameClock(QWidget* window)
        : m_window(window)
    {
        window->installEventFilter(this);
        window->windowHandle()->installEventFilter(this);
    }
    // Called after each frame, with whether `watched` (a list's viewport) was painted in it.
    std::function<void(const Frame&)> onFrame;
    // Paints of the watched widget during the frame now being delivered.
    int paintsInFrame = 0;

    void watch(QWidget* widget)
    {
        if (m_watched == widget)
            return;
        if (m_watched)
            m_watched->removeEventFilter(this);
        m_watched = widget;
        if (widget)
            widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_watched && event->type() == QEvent::Paint) {
            ++paintsInFrame;
            return false;
        }
        const bool frameEvent = event->type() == QEvent::UpdateRequest || event->type() == QEvent::Expose;
        if (!frameEvent || m_inside || (watched != m_window && watched != m_window->windowHandle()))
            return false;
        m_inside = true;
        paintsInFrame = 0;
        Frame f;
        f.beginMs = nowMs();
        QCoreApplication::sendEvent(watched, event);
        f.endMs = nowMs();
        m_inside = false;
        if (onFrame && paintsInFrame > 0)
            onFrame(f);
        return true;
    }

private:
    QWidget* m_window;
    QPointer<QWidget> m_watched;
    bool m_inside = false;
};

// Stamps the end of one kind of event on one object, the same way.
class EventEnd : public QObject
{
public:
    EventEnd(QObject* target, QEvent::Type type)
        : m_target(target)
        , m_type(type)
    {
        target->installEventFilter(this);
    }
    double lastEndMs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_target || event->type() != m_type || m_inside)
            return false;
        m_inside = true;
        QCoreApplication::sendEvent(watched, event);
        lastEndMs = nowMs();
        m_inside = false;
        return true;
    }

private:
    QObject* m_target;
    QEvent::Type m_type;
    bool m_inside = false;
};

// Runs the event loop, sleeping between events, until `done` (checked at least every 10 ms).
void spinUntil(const std::function<bool()>& done, const char* what, int limitMs = 60000)
{
    QTimer tick;
    tick.start(10);
    const double start = nowMs();
    while (!done()) {
        if (nowMs() - start > limitMs) {
            std::fprintf(stderr, "bench_workload: timed out waiting for %s\n", what);
            std::exit(1);
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void spinFor(int ms)
{
    const double start = nowMs();
    spinUntil([&] { return nowMs() - start >= ms; }, "the clock", ms + 60000);
}

double quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

// "Pss:" and "Pss_Anon:" of a process in kB, added to `pss` and `anon`; then its children's.
void addPss(const QString& pid, long& pss, long& anon)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (rollup.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : rollup.readAll().split('\n')) {
            if (line.startsWith("Pss:"))
                pss += line.mid(4).trimmed().split(' ').value(0).toLong();
            else if (line.startsWith("Pss_Anon:"))
                anon += line.mid(9).trimmed().split(' ').value(0).toLong();
        }
    }
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(tid) + QStringLiteral("/children"));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& child : children.readAll().simplified().split(' ')) {
            if (!child.isEmpty())
                addPss(QString::fromLatin1(child), pss, anon);
        }
    }
}

MessageList* listOf(QWidget* screen, const QString& conversationId)
{
    const QString identity = QStringLiteral("msglist-") + conversationId;
    for (MessageList* list : screen->findChildren<MessageList*>()) {
        if (list->identity() == identity && list->isVisible())
            return list;
    }
    return nullptr;
}

// One wheel notch's worth of `px` upwards over the list, as the window system would deliver it.
void wheelUp(MessageList* list, int px)
{
    const int perNotch = list->verticalScrollBar()->singleStep() * QApplication::wheelScrollLines();
    const int angle = perNotch > 0 ? px * 120 / perNotch : 120;
    const QPointF at(list->viewport()->width() / 2.0, list->viewport()->height() / 2.0);
    QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), QPoint(0, px), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list->viewport(), &wheel);
}

struct Row
{
    const char* label;
    QString value;
};

} // namespace

int main(int argc, char** argv)
{
    // Exec the benchmark once more, so the launch is timed from a known instant before exec.
    if (qEnvironmentVariableIsEmpty("BENCH_EXEC_NS")) {
        qputenv("BENCH_EXEC_NS", QByteArray::number(monotonicNs()));
        execv("/proc/self/exe", argv);
        qunsetenv("BENCH_EXEC_NS");
    }
    const double execMs = qEnvironmentVariableIsEmpty("BENCH_EXEC_NS")
                              ? -1
                              : double(qgetenv("BENCH_EXEC_NS").toLongLong()) / 1e6;

    qputenv("TZ", "UTC");
    tzset();
    qputenv("QT_SCALE_FACTOR", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            die("needs an X display: run it under xvfb-run (make bench does)");
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    // Default device settings: the colour mode from the environment, a 260 px sidebar.
    QTemporaryDir deviceDir;
    qputenv("OSTREL_DEVICE_DIR", deviceDir.path().toLocal8Bit());

    const int width = envInt("BENCH_WIDTH", 1400);
    const int height = envInt("BENCH_HEIGHT", 900);
    const int idleMs = envInt("BENCH_IDLE_MS", 5000);
    const int scrollSteps = envInt("BENCH_SCROLL_STEPS", 500);
    const int wheelPx = envInt("BENCH_WHEEL_PX", 120);
    const int relayoutSteps = envInt("BENCH_RELAYOUT_STEPS", 5);
    const int relayoutDelta = envInt("BENCH_RELAYOUT_DELTA_PX", 40);
    const int switches = envInt("BENCH_SWITCHES", 200);
    const QString mainPath = fixturePath("BENCH_FIXTURE", "fixture-10k.json");
    const QString switchPath = fixturePath("BENCH_SWITCH_FIXTURE", "fixture-50.json");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OSTREL"));
    // The loopback server leaves the side loads unanswered; the store's notes on that are noise here.
    QLoggingCategory::setFilterRules(QStringLiteral("ostrel.*.debug=false"));
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    installDeviceStores();
    installAppFonts();
    installAppStyle();
    ThemeScope::instance().apply();

    // What the server needs up front: the two conversations and the roster. The long history is
    // read from disk again on every request, the fetch the load measures.
    const auto readFixture = [](const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "bench_workload: cannot read %s\n", qPrintable(path));
            std::exit(1);
        }
        return file.readAll();
    };
    QString mainId;
    QString switchId;
    qsizetype mainCount = 0;
    qsizetype switchCount = 0;
    QByteArray roster;
    QByteArray conversations;
    {
        // Parsed here once and let go before anything is measured.
        const QJsonObject mainFixture = QJsonDocument::fromJson(readFixture(mainPath)).object();
        const QJsonObject switchFixture = QJsonDocument::fromJson(readFixture(switchPath)).object();
        const QJsonObject mainConv = mainFixture.value("conversation").toObject();
        const QJsonObject switchConv = switchFixture.value("conversation").toObject();
        mainId = mainConv.value("id").toString();
        switchId = switchConv.value("id").toString();
        mainCount = mainFixture.value("messages").toArray().size();
        switchCount = switchFixture.value("messages").toArray().size();
        if (mainId.isEmpty() || switchId.isEmpty() || mainId == switchId || mainCount == 0 ||
            switchCount == 0)
            die("the fixtures need a conversation id each and messages");
        QJsonArray users = mainFixture.value("users").toArray();
        QSet<QString> known;
        for (const QJsonValue& u : users)
            known.insert(u.toObject().value("id").toString());
        for (const QJsonValue& u : switchFixture.value("users").toArray()) {
            if (!known.contains(u.toObject().value("id").toString()))
                users.append(u);
        }
        if (users.isEmpty())
            die("the fixture has no users");
        roster = compact({{"users", users}});
        // The short conversation first: the store opens it while signing in.
        conversations = compact({{"conversations", QJsonArray{switchConv, mainConv}}});
    }
    const QString memberId = QJsonDocument::fromJson(roster)
                                 .object()
                                 .value("users")
                                 .toArray()
                                 .at(0)
                                 .toObject()
                                 .value("id")
                                 .toString();

    WorkloadServer server;
    if (!server.listen())
        die("cannot listen on loopback");
    server.on("GET /kavro/users", [&] { return roster; });
    server.on("GET /kavro/presence", [] { return QByteArray(R"({"presence":{}})"); });
    server.on("GET /kavro/conversations", [&] { return conversations; });
    server.on("GET /kavro/conversations/" + mainId.toUtf8() + "/history",
              [&] { return readFixture(mainPath); });
    server.on("GET /kavro/conversations/" + switchId.toUtf8() + "/history",
              [&] { return readFixture(switchPath); });

    auto* api = new KavroApi(server.baseUrl());
    api->setToken(QStringLiteral("bench"));
    api->setIdentity(memberId, QStringLiteral("TBENCH"));
    AppState state(api);
    try {
        test::run(state.bootstrap());
    } catch (...) {
        die("signing in failed");
    }

    WorkspaceScreen screen(&state);
    screen.resize(width, height);
    screen.show();
    spinUntil([&] { return screen.windowHandle() && screen.windowHandle()->isExposed(); }, "the window");
    FrameClock frames(&screen);
    // The load starts once the first conversation is on screen.
    bool firstShown = false;
    frames.onFrame = [&](const FrameClock::Frame&) { firstShown = true; };
    spinUntil(
        [&] {
            if (MessageList* first = listOf(&screen, switchId); first && !firstShown) {
                frames.watch(first->viewport());
                first->viewport()->update();
            }
            return firstShown;
        },
        "the first conversation");
    std::vector<Row> table;
    QJsonObject out;

    // ---- load ----
    auto* nam = api->findChild<QNetworkAccessManager*>();
    double fetchEndMs = -1;
    double fetchStartMs = -1;
    const QMetaObject::Connection fetched =
        nam ? QObject::connect(nam, &QNetworkAccessManager::finished, nam,
                               [&](QNetworkReply* reply) {
                                   if (fetchEndMs < 0 &&
                                       reply->url().path().endsWith(QStringLiteral("/history"))) {
                                       fetchEndMs = nowMs();
                                   }
                               })
            : QMetaObject::Connection();
    double loadFrameEndMs = -1;
    double loadFrameBeginMs = -1;
    frames.onFrame = [&](const FrameClock::Frame& f) {
        MessageList* list = listOf(&screen, mainId);
        if (loadFrameEndMs < 0 && list && list->rowCount() == mainCount && list->isAtBottom()) {
            loadFrameBeginMs = f.beginMs;
            loadFrameEndMs = f.endMs;
        }
    };
    fetchStartMs = nowMs();
    auto loading = test::start(state.select(mainId));
    spinUntil(
        [&] {
            if (MessageList* list = listOf(&screen, mainId))
                frames.watch(list->viewport());
            return loadFrameEndMs >= 0;
        },
        "the long conversation's first frame");
    spinUntil([&] { return loading->done; }, "the long conversation to load");
    QObject::disconnect(fetched);
    double parseMs = 1e9;
    {
        // The client's own reading of the fetched answer, on the same bytes on their own (best of 3):
        // its byte reader parses and builds the messages in one pass, so this is parse and decode.
        const QByteArray body = readFixture(mainPath);
        for (int i = 0; i < 3; ++i) {
            const double t = nowMs();
            const QList<Message> read = decodeRecordList<Message>(body, "messages");
            parseMs = std::min(parseMs, nowMs() - t);
            if (read.size() != mainCount)
                die("the fixture's messages did not read back whole");
        }
    }
    QJsonObject load;
    load.insert("firstFrameMs", loadFrameEndMs - fetchStartMs);
    if (execMs > 0)
        load.insert("launchToFirstFrameMs", loadFrameEndMs - execMs);
    if (fetchEndMs >= 0) {
        load.insert("fixtureFetchMs", fetchEndMs - fetchStartMs);
        load.insert("jsonParseMs", parseMs);
        load.insert("domBuildMs", std::max(0.0, loadFrameBeginMs - fetchEndMs - parseMs));
    }
    out.insert("load", load);

    // ---- memory ----
    spinFor(idleMs);
    long pss = 0;
    long anon = 0;
    addPss(QString::number(QCoreApplication::applicationPid()), pss, anon);
    out.insert("memory", QJsonObject{{"pssMB", double(pss) / 1024.0}, {"pssAnonMB", double(anon) / 1024.0}});

    // ---- scroll ----
    MessageList* list = listOf(&screen, mainId);
    if (!list)
        die("the long conversation's list is gone");
    frames.onFrame = nullptr;
    std::vector<double> intervals;
    std::vector<double> moved;
    double busyMs = 0;
    double last = nowMs();
    for (int i = 0; i < scrollSteps; ++i) {
        const double cpu = threadCpuMs();
        // How far the row at the top moved on screen (the scroll value also takes in the rows
        // above that were measured for the first time).
        const QString topKey = QStringLiteral("msg-") + list->topRowTs();
        const int before = list->elementRect(topKey).top();
        wheelUp(list, wheelPx);
        moved.push_back(list->elementRect(topKey).top() - before);
        list->viewport()->repaint();
        busyMs += threadCpuMs() - cpu;
        const double t = nowMs();
        intervals.push_back(t - last);
        last = t;
        QCoreApplication::processEvents();
    }
    out.insert("scroll", QJsonObject{{"p50", quantile(intervals, 0.5)},
                                     {"p95", quantile(intervals, 0.95)},
                                     {"p99", quantile(intervals, 0.99)},
                                     {"max", quantile(intervals, 1.0)},
                                     {"clock", "synchronous"},
                                     {"mainThreadMsPerStep", scrollSteps > 0 ? busyMs / scrollSteps : 0.0},
                                     {"wheelPxMedian", quantile(moved, 0.5)}});

    // ---- relayout ----
    list->snapToBottom();
    spinFor(100);
    EventEnd resized(list, QEvent::Resize);
    std::vector<double> layoutMs;
    std::vector<double> frameMs;
    double frameEnd = -1;
    frames.watch(list->viewport());
    frames.onFrame = [&](const FrameClock::Frame& f) { frameEnd = f.endMs; };
    for (int i = 0; i < relayoutSteps; ++i) {
        const int listWidth = list->width();
        frameEnd = -1;
        resized.lastEndMs = -1;
        const double t = nowMs();
        screen.resize(screen.width() - relayoutDelta, screen.height());
        spinUntil([&] { return list->width() != listWidth && resized.lastEndMs >= 0 && frameEnd >= 0; },
                  "the narrower frame");
        layoutMs.push_back(resized.lastEndMs - t);
        frameMs.push_back(frameEnd - t);
    }
    out.insert("relayout", QJsonObject{{"layoutMsMedian", quantile(layoutMs, 0.5)},
                                       {"layoutMsMax", quantile(layoutMs, 1.0)},
                                       {"mainThreadMsMedian", quantile(frameMs, 0.5)}});
    screen.resize(width, height);
    spinFor(200);

    // ---- switch ----
    std::vector<double> switchMs;
    std::vector<double> syncMs;
    for (int i = 0; i <= switches; ++i) {
        double begin = -1;
        double end = -1;
        frames.onFrame = [&](const FrameClock::Frame& f) {
            MessageList* shown = listOf(&screen, switchId);
            if (end < 0 && shown && shown->rowCount() == switchCount) {
                begin = f.beginMs;
                end = f.endMs;
            }
        };
        const double t = nowMs();
        auto toShort = test::start(state.select(switchId));
        spinUntil(
            [&] {
                if (MessageList* shown = listOf(&screen, switchId))
                    frames.watch(shown->viewport());
                return end >= 0;
            },
            "the short conversation's frame");
        if (i > 0) {
            switchMs.push_back(end - t);
            syncMs.push_back(begin - t);
        }
        spinUntil([&] { return toShort->done; }, "the short conversation to load");
        frames.onFrame = nullptr;
        auto toLong = test::start(state.select(mainId));
        spinUntil([&] { return toLong->done; }, "the long conversation to load again");
        spinFor(20);
    }
    out.insert("switch", QJsonObject{{"p50", quantile(switchMs, 0.5)},
                                     {"p95", quantile(switchMs, 0.95)},
                                     {"syncP50", quantile(syncMs, 0.5)}});

    out.insert("meta", QJsonObject{{"fixture", QFileInfo(mainPath).fileName()},
                                   {"messages", mainCount},
                                   {"switchFixture", QFileInfo(switchPath).fileName()},
                                   {"switchMessages", switchCount},
                                   {"platform", QGuiApplication::platformName()},
                                   {"width", width},
                                   {"height", height},
                                   {"switches", int(switchMs.size())},
                                   {"scrollSteps", scrollSteps}});
    std::printf("BENCH_JSON %s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);

    // The same figures for a reader.
    std::printf("  %-32s %12s\n", "figure", "ms / MB / px");
    for (const QString& group : {QStringLiteral("load"), QStringLiteral("memory"), QStringLiteral("scroll"),
                                 QStringLiteral("relayout"), QStringLiteral("switch")}) {
        const QJsonObject o = out.value(group).toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QString value = it->isString() ? it->toString() : QString::number(it->toDouble(), 'f', 2);
            std::printf("  %-32s %12s\n", qPrintable(group + u'.' + it.key()), qPrintable(value));
        }
    }
    return 0;
}
