// Threads on the workspace screen at 1400×900 (offscreen platform), over a small HTTP responder
// in this process that serves a channel whose one root has 1,000 replies and a list of 500 followed
// threads:
//
// - open: a click on the root's thread summary to the first fully painted frame of the screen with
//   the panel showing all 1,001 messages (goal p95 ≤ 50 ms over 40 runs, the loopback round trip for
//   the replies included);
// - threads: a click on the Threads tab, with the 500 rows already loaded, to the first fully painted
//   frame of the threads view (goal p95 ≤ 50 ms over 40 runs).
//
// Times are wall-clock, with this thread's CPU time beside them (less stretched when other
// processes share the cores); KAVRO_BENCH_RUNS overrides the 40 runs per figure. The frame is
// painted synchronously with QWidget::repaint. The responder's answers are built once before timing,
// as a separate server process would not charge its work to the client.

#include "app_controllers.h"
#include "app_state.h"
#include "common/element_keys.h"
#include "common/row_list_view.h"
#include "conversation/thread_panel.h"
#include "kavro_api.h"
#include "navigation/threads_view.h"
#include "shell/nav_tab_strip.h"
#include "shell/workspace_rail.h"
#include "shell/workspace_screen.h"
#include "sidebar_width_controller.h"
#include "store_changes.h"
#include "support/task_runner.h"
#include "timeline/message_list.h"
#include "timeline/message_pane.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxyFactory>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace ostrel;

namespace {

constexpr int kReplies = 1000;
constexpr int kFollowed = 500;
const QString kRoot = QStringLiteral("1700000000.000001");

QByteArray compactJson(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QString replyText(int i)
{
    static const QStringList words{"deploy", "review", "the",     "build",  "is",
                                   "green",  "again",  "merge",   "ticket", "rollback",
                                   "looks",  "good",   "staging", "cache",  "latency"};
    QStringList out;
    for (int k = 0; k < 4 + (i * 7) % 30; ++k)
        out.append(words.at((i * 13 + k * 5) % words.size()));
    return out.join(u' ');
}

// The canned workspace, one answer per path.
QByteArray answerFor(const QByteArray& path)
{
    if (path == "/kavro/users") {
        QJsonArray users;
        for (int i = 1; i <= 6; ++i)
            users.append(QJsonObject{{"id", QStringLiteral("u%1").arg(i)},
                                     {"display_name", QStringLiteral("member %1").arg(i)}});
        return compactJson({{"users", users}});
    }
    if (path == "/kavro/presence")
        return R"({"presence":{}})";
    if (path == "/kavro/conversations")
        return R"({"conversations":[{"id":"C1","name":"general","latest_ts":"1700000000.000001"}]})";
    if (path == "/kavro/conversations/C1/history") {
        const QJsonObject root{{"ts", kRoot},
                               {"user", "u2"},
                               {"text", "the root"},
                               {"reply_count", kReplies},
                               {"reply_users", QJsonArray{"u2", "u3", "u1"}}};
        return compactJson({{"messages", QJsonArray{root}}, {"has_more", false}});
    }
    if (path == "/kavro/conversations/C1/replies") {
        QJsonArray list{QJsonObject{{"ts", kRoot}, {"user", "u2"}, {"text", "the root"}}};
        for (int i = 1; i <= kReplies; ++i) {
            list.append(
                QJsonObject{{"ts", QStringLiteral("1700001%1.000001").arg(i, 4, 10, QLatin1Char('0'))},
                            {"user", QStringLiteral("u%1").arg(1 + i % 6)},
                            {"text", replyText(i)},
                            {"thread_ts", kRoot}});
        }
        return compactJson({{"messages", list}});
    }
    if (path.startsWith("/kavro/conversations/C1/threads/"))
        return R"({"resolved":false})";
    if (path == "/kavro/threads") {
        QJsonArray rows;
        for (int i = 0; i < kFollowed; ++i) {
            rows.append(QJsonObject{
                {"conversation", QJsonObject{{"id", "C1"}, {"kind", "channel"}, {"name", "general"}}},
                {"ts", QStringLiteral("1600000%1.000001").arg(i, 3, 10, QLatin1Char('0'))},
                {"user", QStringLiteral("u%1").arg(1 + i % 6)},
                {"text", replyText(i)},
                {"reply_count", 1 + i % 40},
                {"has_unread", i % 3 == 0}});
        }
        return compactJson({{"threads", rows}});
    }
    return R"({"messages":[],"has_more":false})";
}

// The answer for `path`, built on its first request.
QByteArray cachedAnswer(const QByteArray& path)
{
    static QHash<QByteArray, QByteArray> answers;
    auto it = answers.find(path);
    if (it == answers.end())
        it = answers.insert(path, answerFor(path));
    return *it;
}

// Answers each request from answerFor and closes the connection.
class Responder : public QTcpServer
{
public:
    Responder()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [s] { serve(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

private:
    static void serve(QTcpSocket* s)
    {
        QByteArray buf = s->property("buf").toByteArray() + s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0) {
            s->setProperty("buf", buf);
            return;
        }
        const QByteArray head = buf.left(end);
        qsizetype length = 0;
        for (const QByteArray& line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (buf.size() < end + 4 + length) {
            s->setProperty("buf", buf);
            return;
        }
        QByteArray target = head.split(' ').value(1);
        const QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
        // The real-time socket is left waiting: the store runs without live events, as over a slow
        // network, and never re-selects on a reopening.
        if (path == "/kavro/ws")
            return;
        const QByteArray body = cachedAnswer(path);
        s->write(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
            QByteArray::number(body.size()) + "\r\n\r\n" + body);
        s->disconnectFromHost();
    }
};

// This thread's CPU time in ms.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Figures
{
    std::vector<double> ms;
    [[nodiscard]] double at(double q) const
    {
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s[std::min(s.size() - 1, size_t(q * double(s.size() - 1) + 0.5))];
    }
};

bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// What the application's running event loop does between two clicks: posted events, then the
// deletion of retired views. Without exec() the deferred deletions would never run here, and every
// retired thread panel or threads view would stay connected to the store, working on each change.
void settleLikeTheApp()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

[[noreturn]] void die(const char* why)
{
    std::fprintf(stderr, "bench_threads: %s\n", why);
    std::exit(1);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir device;
    qputenv("OSTREL_DEVICE_DIR", device.path().toUtf8());
    QApplication app(argc, argv);
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    installDeviceStores();
    appSidebarWidth().setWidth(260);

    // The 1,000 replies are built now, not in the first timed run.
    cachedAnswer("/kavro/conversations/C1/replies");
    Responder responder;
    if (!responder.listen(QHostAddress::LocalHost))
        die("cannot listen");
    auto* api = new KavroApi(QStringLiteral("http://127.0.0.1:%1").arg(responder.serverPort()));
    api->setToken(QStringLiteral("t0k"));
    api->setIdentity(QStringLiteral("u1"), QStringLiteral("T1"));
    AppState state(api, QRandomGenerator(7));
    try {
        ostrel::test::run(state.bootstrap());
    } catch (...) {
        die("the workspace did not start");
    }

    WorkspaceScreen screen(&state);
    screen.resize(1400, 900);
    screen.show();
    screen.activateWindow();
    if (!QTest::qWaitForWindowActive(&screen))
        die("no window");
    auto* pane = screen.findChild<MessagePane*>();
    if (!waitUntil(
            [&] { return pane->list() && !pane->list()->elementRect(keys::threadSummary(kRoot)).isEmpty(); }))
        die("no thread summary");

    const int runs = qEnvironmentVariableIntValue("KAVRO_BENCH_RUNS") > 0
                         ? qEnvironmentVariableIntValue("KAVRO_BENCH_RUNS")
                         : 40;
    Figures open;
    Figures openCpu;
    for (int run = 0; run < runs; ++run) {
        state.closeThread();
        if (!waitUntil([&] { return !screen.findChild<ThreadPanel*>(keys::threadPanel); }))
            die("the panel did not close");
        settleLikeTheApp();
        MessageList* list = pane->list();
        const QPoint at = list->elementRect(keys::threadSummary(kRoot)).center();
        QElapsedTimer t;
        t.start();
        const double cpu = threadCpuMs();
        QTest::mouseMove(list->viewport(), at);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        if (!waitUntil([&] {
                // The store first: walking the widget tree on every poll would be timed too.
                if (state.threadMessages().size() != kReplies + 1)
                    return false;
                auto* panel = screen.findChild<ThreadPanel*>(keys::threadPanel);
                return panel && panel->list() && panel->list()->rowCount() == kReplies + 1;
            })) {
            auto* panel = screen.findChild<ThreadPanel*>(keys::threadPanel);
            std::fprintf(stderr, "at %d,%d on %s; ", at.x(), at.y(), qPrintable(list->elementAt(at)));
            std::fprintf(stderr, "open: thread %s, %lld replies loaded, panel %s, %lld rows\n",
                         qPrintable(state.threadTs().value_or(QStringLiteral("none"))),
                         qint64(state.threadMessages().size()), panel ? "shown" : "absent",
                         panel && panel->list() ? qint64(panel->list()->rowCount()) : qint64(-1));
            die("the thread did not open");
        }
        screen.repaint();
        open.ms.push_back(double(t.nsecsElapsed()) / 1e6);
        openCpu.ms.push_back(threadCpuMs() - cpu);
    }
    std::printf(
        "open a thread of %d replies, click to painted frame: median %.1f ms, p95 %.1f ms (goal p95 <= 50); "
        "thread CPU time median %.1f ms, p95 %.1f ms\n",
        kReplies, open.at(0.5), open.at(0.95), openCpu.at(0.5), openCpu.at(0.95));

    ostrel::test::run(state.loadThreads());
    if (!state.threads() || state.threads()->size() != kFollowed)
        die("the threads did not load");
    NavTabStrip* strip = screen.findChild<WorkspaceRail*>()->strip();
    auto* threadsTab = strip->findChild<QAbstractButton*>(keys::navTab(QStringLiteral("threads")));
    auto* homeTab = strip->findChild<QAbstractButton*>(keys::navTab(QStringLiteral("home")));
    // Entering the view also reloads the rows; each reload is let through before the next entry.
    int reloads = 0;
    QObject::connect(&state, &AppState::changed,
                     [&](const ChangeSet& what) { reloads += what.has(StoreChange::sideData); });
    Figures enter;
    Figures enterCpu;
    for (int run = 0; run < runs; ++run) {
        const int reloadsBefore = reloads;
        QTest::mouseClick(homeTab, Qt::LeftButton);
        settleLikeTheApp();
        QElapsedTimer t;
        t.start();
        const double cpu = threadCpuMs();
        QTest::mouseClick(threadsTab, Qt::LeftButton);
        auto* view = screen.findChild<ThreadsView*>(keys::threadsView);
        if (!view || view->list()->rowCount() != kFollowed)
            die("the threads view did not list the rows");
        screen.repaint();
        enter.ms.push_back(double(t.nsecsElapsed()) / 1e6);
        enterCpu.ms.push_back(threadCpuMs() - cpu);
        if (view->list()->paintedRows() == 0)
            die("no row painted");
        if (!waitUntil([&] { return reloads > reloadsBefore; }))
            die("the rows were not reloaded");
    }
    std::printf(
        "threads view with %d followed threads, entering to painted frame: median %.1f ms, p95 %.1f ms "
        "(goal p95 <= 50); thread CPU time median %.1f ms, p95 %.1f ms\n",
        kFollowed, enter.at(0.5), enter.at(0.95), enterCpu.at(0.5), enterCpu.at(0.95));
    return 0;
}
