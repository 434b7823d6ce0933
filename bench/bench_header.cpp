// Around the messages: how fast the conversation tabs switch and the profile panel opens, in the
// signed-in window (WorkspaceScreen, 1400 x 900) over a store loaded through its real REST client
// from a small loopback server in this file. The conversation's files tab lists 500 files and its
// pins tab 200 pinned messages. Prints, over many runs, the median and p95 of:
//   a tab click to the first painted frame of the new tab (spinner or messages),
//   a tab click to the painted frame of the loaded list (files or pins, fetch included),
//   a click on "open profile" to the painted panel with the loaded profile.
// Goals: tab switch p95 <= 50 ms once loaded; profile panel p95 <= 30 ms.
//
// KAVRO_BENCH_RUNS overrides the number of runs per figure (default 60).

#include "app_state.h"
#include "common/element_keys.h"
#include "conversation/async_tab.h"
#include "conversation/conversation_area.h"
#include "conversation/profile_panel.h"
#include "kavro_api.h"
#include "shell/workspace_screen.h"
#include "support/task_runner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace ostrel;

namespace {

// Leaves through std::exit, so the locals of main, among them the server and the window, are not
// destroyed; a failed setup step ends the run with status 1 before a figure is printed.
[[noreturn]] void die(const char* why)
{
    std::fprintf(stderr, "bench_header: %s\n", why);
    std::exit(1);
}

QByteArray compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A loopback HTTP/1.1 server answering GET and POST by path with fixed bodies.
class HeaderBenchServer : public QObject
{
public:
    bool listen()
    {
        // Requests are served from the same event loop that drives the window, so the time spent
        // in serve() is part of each fetched figure. A blocking wait for an answer on this thread
        // would never end.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
        });
        // Port 0 lets the system pick a free port, so baseUrl() is right only after this has
        // succeeded.
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    [[nodiscard]] QString baseUrl() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }
    // The key is the method, one space and the path without its query, as serve() builds it; a
    // second call with the same key replaces the body.
    void on(const QByteArray& methodAndPath, const QByteArray& body) { m_routes.insert(methodAndPath, body); }

private:
    // TCP may deliver a request in pieces or several at once, so the bytes gather in a buffer per
    // socket. Each pass of the loop takes one complete request off the front and answers it; an
    // incomplete one stays until the next readyRead.
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer.append(socket->readAll());
        for (;;) {
            const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QByteArray head = buffer.left(headEnd);
            qsizetype length = 0;
            for (const QByteArray& line : head.split('\n')) {
                // Header names are case-insensitive, hence toLower(). 15 is the length of
                // "content-length:", and trimmed() also drops the carriage return left by
                // splitting at the line feed. Without this header the body counts as empty.
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (buffer.size() < headEnd + 4 + length)
                return;
            // The body is dropped unread, but it has to be removed with the head, or its bytes
            // would be parsed as the start of the next request.
            buffer.remove(0, headEnd + 4 + length);
            const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
            // The query is cut off, so "GET /kavro/users?limit=5 HTTP/1.1" looks up "GET
            // /kavro/users". A malformed request line gives empty parts through value() and ends
            // in the 404 answer.
            const QByteArray path = requestLine.value(1).split('?').value(0);
            const auto route = m_routes.constFind(requestLine.value(0) + ' ' + path);
            const bool found = route != m_routes.constEnd();
            const QByteArray answer = found ? *route : QByteArray(R"({"error":"no_route"})");
            // The connection stays open after the answer, so Content-Length is what tells the
            // client where the body ends.
            socket->write("HTTP/1.1 " + QByteArray(found ? "200 OK" : "404 Not Found") +
                          "\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
        }
    }

    QTcpServer m_server;
    QHash<QByteArray, QByteArray> m_routes;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// Counts paint events of a widget it filters.
class PaintWatch : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The filter runs before the widget handles the event, but spinUntil tests the count after
        // processEvents has returned, when that paint is done. Returning false lets the event
        // reach the widget.
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Counts paint events of a widget and of everything inside it (children come and go as it rebuilds).
class TreePaintWatch : public QObject
{
public:
    explicit TreePaintWatch(QWidget* root)
        : m_root(root)
    {
        // An event filter on one widget does not see its children's events, so this one sits on
        // the application and picks out the tree by ancestry. The root must outlive the watch,
        // since each widget paint may dereference it.
        qApp->installEventFilter(this);
    }
    ~TreePaintWatch() override { qApp->removeEventFilter(this); }
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // isAncestorOf() does not count the widget itself, hence the separate comparison with the
        // root. The isWidgetType() test has to come before the cast.
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            (watched == m_root || m_root->isAncestorOf(static_cast<QWidget*>(watched))))
            ++paints;
        return false;
    }

private:
    QWidget* m_root;
};

// Runs the event loop until `done`, at most 10 s.
void spinUntil(const std::function<bool()>& done, const char* what = "an outcome")
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 10000) {
            std::fprintf(stderr, "bench_header: timed out waiting for %s\n", what);
            std::exit(1);
        }
        // Without WaitForMoreEvents this returns as soon as nothing is pending, so the loop polls
        // and adds no sleep to the measured time.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

struct Figures
{
    double median = 0;
    double p95 = 0;
};

// Needs at least one sample: with none, size() - 1 would wrap around and at() would throw.
Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) {
        // Rounds to the nearest index of the sorted samples. With 60 samples, 0.95 * 59 + 0.5 =
        // 56.55 picks index 56, and the median is index 30.
        return ms.at(std::min(ms.size() - 1, size_t(q * double(ms.size() - 1) + 0.5)));
    };
    return {at(0.5), at(0.95)};
}

void serveWorkspace(HeaderBenchServer& server)
{
    QJsonArray users;
    for (int i = 1; i <= 40; ++i)
        users.append(QJsonObject{{"id", QStringLiteral("u%1").arg(i)},
                                 {"display_name", QStringLiteral("Member %1").arg(i)},
                                 {"email", QStringLiteral("m%1@bench.example").arg(i)}});
    server.on("GET /kavro/users", compact({{"users", users}}));
    server.on("GET /kavro/conversations",
              R"({"conversations":[{"id":"C1","name":"general","member_count":40,"topic":"bench"}]})");
    QJsonArray messages;
    // The authors run from u2 to u31, so none of the messages comes from u1, the signed-in member.
    // The six-digit padding keeps the timestamps in order as text too.
    for (int i = 0; i < 60; ++i)
        messages.append(QJsonObject{
            {"ts", QStringLiteral("1000.%1").arg(i, 6, 10, QLatin1Char('0'))},
            {"user", QStringLiteral("u%1").arg(2 + i % 30)},
            {"text", QStringLiteral("Message %1 about the release plan and *what* ships").arg(i)}});
    // As the query is ignored, every history request gets these same 60 messages; has_more is
    // false to say that there is no further page.
    server.on("GET /kavro/conversations/C1/history", compact({{"messages", messages}, {"has_more", false}}));
    QJsonArray files;
    for (int i = 0; i < 500; ++i)
        files.append(QJsonObject{{"id", QStringLiteral("F%1").arg(i)},
                                 {"name", QStringLiteral("report-%1.pdf").arg(i)},
                                 {"mimetype", "application/pdf"},
                                 {"size", 1000 + i * 3771}});
    server.on("GET /kavro/conversations/C1/files", compact({{"files", files}}));
    QJsonArray pins;
    for (int i = 0; i < 200; ++i)
        pins.append(
            QJsonObject{{"ts", QStringLiteral("900.%1").arg(i, 6, 10, QLatin1Char('0'))},
                        {"user", QStringLiteral("u%1").arg(2 + i % 30)},
                        {"text", QStringLiteral("Pinned note %1: the checklist for the launch").arg(i)}});
    server.on("GET /kavro/conversations/C1/pins", compact({{"pins", pins}}));
    server.on("GET /kavro/users/u2/profile",
              R"({"profile":{"display_name":"Member Two","title":"Engineer","pronouns":"they/them",
                             "timezone":"Europe/Dublin","phone":"+353 1 555 0101"}})");
    server.on("GET /kavro/conversations/C1/huddle", R"({"huddle":null})");
    server.on("GET /kavro/conversations/C1/bookmarks", R"({"bookmarks":[]})");
    server.on("GET /kavro/presence", R"({"presence":{"u2":"active"}})");
    // A plain 200 is not the 101 answer a WebSocket handshake needs, so no socket opens on this
    // path and no live events disturb the runs.
    server.on("GET /kavro/ws", "{}");
}

} // namespace

int main(int argc, char** argv)
{
    // Has to happen before QApplication is constructed, which is when the platform plugin is
    // chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    // An unset, non-numeric or negative value falls back to 60, so the sample lists are never
    // empty.
    const int runs = qEnvironmentVariableIntValue("KAVRO_BENCH_RUNS") > 0
                         ? qEnvironmentVariableIntValue("KAVRO_BENCH_RUNS")
                         : 60;

    HeaderBenchServer server;
    if (!server.listen())
        die("cannot listen");
    serveWorkspace(server);
    auto* api = new KavroApi(server.baseUrl());
    api->setToken(QStringLiteral("t0k"));
    api->setIdentity(QStringLiteral("u1"), QStringLiteral("T1"));
    AppState state(api);
    try {
        test::run(state.bootstrap());
    } catch (...) {
        die("bootstrap failed");
    }

    WorkspaceScreen screen(&state);
    screen.resize(1400, 900);
    screen.show();
    if (!QTest::qWaitForWindowExposed(&screen))
        die("window not exposed");
    auto* area = screen.findChild<ConversationArea*>();
    if (!area)
        die("no conversation area");
    const auto tabButton = [&](const char* name) {
        auto* b = area->findChild<QAbstractButton*>(keys::convTab(QLatin1String(name)));
        if (!b)
            die("no tab button");
        return b;
    };
    // Warm up: the lists and the message pane once.
    for (const char* name : {"files", "pins", "messages"})
        QTest::mouseClick(tabButton(name), Qt::LeftButton);
    spinUntil([] { return true; });

    std::vector<double> firstFrame;
    std::vector<double> loadedFrame;
    // The warm-up ends on messages and the cycle does too, so each click changes the tab. With 60
    // runs there are 120 switches: 60 to messages, 30 to files and 30 to pins.
    const char* cycle[] = {"files", "messages", "pins", "messages"};
    for (int i = 0; i < runs * 2; ++i) {
        const char* name = cycle[i % 4];
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(tabButton(name), Qt::LeftButton);
        // Read after the click, because the body belongs to the tab just chosen. The watch and the
        // connection below must be in place before spinUntil runs the event loop, or a paint or
        // the settled signal could pass unseen.
        QWidget* body = area->body();
        PaintWatch watch;
        auto* tab = qobject_cast<AsyncTab*>(body);
        QWidget* painted = tab ? static_cast<QWidget*>(tab) : body;
        painted->installEventFilter(&watch);
        // For a fetched tab: the paints counted when its list arrives; the next one shows it.
        int atLoad = -1;
        if (tab) {
            // A scroll area's content is painted on its viewport, whose paint events a filter on
            // the tab would not see. Both feed the same count.
            tab->list()->viewport()->installEventFilter(&watch);
            QObject::connect(tab, &AsyncTab::settled, tab, [&] {
                // Settling in another phase leaves atLoad at -1, so a failed load ends the run at
                // the 10 s limit instead of being recorded as a fast one.
                if (tab->phase() == AsyncTab::Phase::loaded)
                    atLoad = watch.paints;
            });
        }
        spinUntil([&] { return watch.paints > 0; }, "the first frame");
        firstFrame.push_back(double(t.nsecsElapsed()) / 1e6);
        if (tab) {
            // If two paints were counted when the list arrived, atLoad is 2 and the third ends the
            // wait. The timer has run since the click, so this figure includes the first frame.
            spinUntil([&] { return atLoad >= 0 && watch.paints > atLoad; }, "the loaded list");
            loadedFrame.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }

    std::vector<double> profileFrame;
    for (int i = 0; i < runs; ++i) {
        state.closeProfile();
        // processEvents called outside a running event loop does not carry out deferred deletes. A
        // closed panel still waiting for deletion could otherwise be found below in place of the
        // new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        spinUntil([] { return true; });
        QElapsedTimer t;
        t.start();
        const auto opening = test::start(state.openProfile(QStringLiteral("u2")));
        ProfilePanel* panel = nullptr;
        spinUntil([&] { return (panel = screen.findChild<ProfilePanel*>(keys::profilePanel)) != nullptr; });
        TreePaintWatch watch(panel);
        // If the profile arrived while the panel was being awaited, its changed signal may already
        // have passed, so any paint seen by the new watch will do. Otherwise -1 waits for the
        // signal.
        int atLoad = opening->done ? 0 : -1;
        const QMetaObject::Connection loaded = QObject::connect(&state, &AppState::changed, panel, [&] {
            // The signal also reports other changes, so the profile must be present. Only the
            // first match counts; later ones would move the target and lengthen the figure.
            if (atLoad < 0 && state.profile())
                atLoad = watch.paints;
        });
        spinUntil([&] { return atLoad >= 0 && watch.paints > atLoad; }, "the loaded profile");
        // The lambda refers to this run's watch and atLoad, so it must be gone before they are and
        // before the next closeProfile() can trigger the signal.
        QObject::disconnect(loaded);
        profileFrame.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    const Figures first = figures(firstFrame);
    const Figures loaded = figures(loadedFrame);
    const Figures profile = figures(profileFrame);
    std::printf(
        "tab click -> first painted frame (%zu switches): median %.2f ms, p95 %.2f ms (goal p95 <= 50 ms)\n",
        firstFrame.size(), first.median, first.p95);
    std::printf(
        "tab click -> painted loaded list, 500 files / 200 pins, fetch included (%zu): median %.2f ms, "
        "p95 %.2f ms\n",
        loadedFrame.size(), loaded.median, loaded.p95);
    std::printf(
        "open profile -> painted loaded panel (%zu): median %.2f ms, p95 %.2f ms (goal p95 <= 30 ms)\n",
        profileFrame.size(), profile.median, profile.p95);
    return 0;
}
