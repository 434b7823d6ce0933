// Finding things at workspace scale.
//
// 1. Quick switcher: a store loaded (through its real client, from an in-process stub server) with a
//    fixed-seed workspace of 5,000 members and 2,000 conversations; the time from a keystroke in the
//    switcher's field to its result list painted (goal: p95 <= 8 ms).
// 2. Channel browser: the browser over 2,000 public channels; the time from a keystroke in its
//    filter to its list painted (goal: p95 <= 16 ms).
// 3. Search: the search panel against a real kavro-server holding a generated workspace of 100,000
//    messages; the round trip from running a query to its answer shown, p50 and p95.
//
// KAVRO_BENCH_FIND_SIZES overrides the server's generated workspace
// (default users=5000,conversations=2000,messages=100000).

#include "app_state.h"
#include "kavro_api.h"
#include "navigation/channel_browser.h"
#include "navigation/find_row_list.h"
#include "navigation/quick_switcher.h"
#include "navigation/search_panel.h"
#include "support/http_stub.h"
#include "support/task_runner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace ostrel;
using ostrel::test::HttpStub;

namespace {

constexpr quint32 kSeed = 20261216;
constexpr int kMembers = 5000;
constexpr int kConversations = 2000;

[[noreturn]] void die(const QString& why)
{
    std::fprintf(stderr, "bench_find: %s\n", qPrintable(why));
    std::exit(1);
}

QByteArray compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

void report(const char* what, const std::vector<double>& ms, double goal)
{
    const double p95 = percentile(ms, 0.95);
    std::printf("bench_find: %-44s n=%4zu p50=%6.2f ms p95=%6.2f ms max=%6.2f ms%s\n", what, ms.size(),
                percentile(ms, 0.5), p95, percentile(ms, 1.0),
                goal > 0 ? (p95 <= goal ? "  (goal met)" : "  (GOAL MISSED)") : "");
}

const QStringList kWords{"team",   "ops",    "design", "launch",  "sales",   "infra",
                         "mobile", "web",    "data",   "qa",      "support", "growth",
                         "legal",  "hiring", "random", "general", "eng",     "product"};
const QStringList kFirst{"ada", "Bo", "cyd", "Dee", "eli", "Fay", "gus", "Hal", "ivy", "Jo", "kim", "Lou"};

QString channelName(QRandomGenerator& rng, int i)
{
    return kWords.at(int(rng.bounded(kWords.size()))) + u'-' + kWords.at(int(rng.bounded(kWords.size()))) +
           u'-' + QString::number(i);
}

// The stub's workspace: member U00000 is "me".
void serveWorkspace(HttpStub& stub)
{
    QRandomGenerator rng(kSeed);
    QJsonArray users;
    for (int i = 0; i < kMembers; ++i) {
        const QString name = kFirst.at(int(rng.bounded(kFirst.size()))) + QString::number(i);
        users.append(QJsonObject{{"id", QStringLiteral("U%1").arg(i, 5, 10, QLatin1Char('0'))},
                                 {"display_name", name},
                                 {"real_name", name.toUpper() + " Example"},
                                 {"email", name.toLower() + "@example.org"}});
    }
    QJsonArray conversations;
    QJsonArray channels;
    for (int i = 0; i < kConversations; ++i) {
        const QString id = QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0'));
        QJsonObject c{{"id", id}};
        if (rng.bounded(10) < 7) {
            c.insert("name", channelName(rng, i));
            c.insert("topic", QStringLiteral("about %1").arg(kWords.at(int(rng.bounded(kWords.size())))));
            c.insert("is_private", rng.bounded(6) == 0);
            c.insert("member_count", int(rng.bounded(200)) + 1);
            c.insert("is_member", rng.bounded(3) == 0);
        } else {
            c.insert("kind", "im");
            c.insert("member_ids",
                     QJsonArray{"U00000", QStringLiteral("U%1").arg(1 + int(rng.bounded(kMembers - 1)), 5, 10,
                                                                    QLatin1Char('0'))});
        }
        if (rng.bounded(5) == 0)
            c.insert("unread_count_display", int(rng.bounded(30)) + 1);
        c.insert("latest_ts", QStringLiteral("%1.000100").arg(1700000000 + int(rng.bounded(2000000))));
        conversations.append(c);
        channels.append(c);
    }
    stub.on("GET", "/kavro/users", HttpStub::json(compact({{"users", users}})));
    stub.on("GET", "/kavro/presence", HttpStub::json(R"({"presence":{}})"));
    stub.on("GET", "/kavro/conversations", HttpStub::json(compact({{"conversations", conversations}})));
    stub.on("GET", "/kavro/conversations/browse", HttpStub::json(compact({{"channels", channels}})));
    stub.setFallback([](const ostrel::test::StubRequest& r) {
        if (r.path().endsWith("/history"))
            return HttpStub::json(R"({"messages":[],"has_more":false})");
        if (r.path() == "/kavro/ws")
            return ostrel::test::StubResponse::never();
        return HttpStub::json(404, R"({"error":"stub_no_route"})");
    });
}

// This thread's processor time in milliseconds: on a shared, loaded machine the wall clock also
// counts the time other processes held the processor, so both are printed.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Samples
{
    std::vector<double> wall;
    std::vector<double> cpu;
    void append(const Samples& o)
    {
        wall.insert(wall.end(), o.wall.begin(), o.wall.end());
        cpu.insert(cpu.end(), o.cpu.begin(), o.cpu.end());
    }
};

void report(const char* what, const Samples& s, double goal)
{
    report(what, s.wall, goal);
    std::printf("bench_find: %-44s n=%4zu p50=%6.2f ms p95=%6.2f ms max=%6.2f ms (processor time)\n", "",
                s.cpu.size(), percentile(s.cpu, 0.5), percentile(s.cpu, 0.95), percentile(s.cpu, 1.0));
}

// Types `keys` one at a time (a '-' is a Backspace); each sample is one keystroke until the list
// has painted what it gives.
Samples typeAndPaint(QLineEdit* field, FindRowList* list, const QString& keys)
{
    Samples out;
    QElapsedTimer t;
    for (const QChar ch : keys) {
        t.start();
        const double cpu = threadCpuMs();
        if (ch == u'-')
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClick(field, ch.toLatin1());
        list->viewport()->repaint();
        out.wall.push_back(double(t.nsecsElapsed()) / 1e6);
        out.cpu.push_back(threadCpuMs() - cpu);
    }
    return out;
}

void benchSwitcherAndBrowser()
{
    HttpStub stub;
    if (!stub.listen())
        die(QStringLiteral("the stub did not listen"));
    serveWorkspace(stub);
    auto* api = new KavroApi(stub.baseUrl());
    api->setToken(QStringLiteral("t0k"));
    api->setIdentity(QStringLiteral("U00000"), QStringLiteral("T1"));
    AppState state(api, QRandomGenerator(kSeed));
    ostrel::test::run(state.bootstrap(), 120000);
    std::printf("bench_find: store holds %lld members and %lld conversations\n",
                qlonglong(state.users().size()), qlonglong(state.conversations().size()));

    QWidget host;
    host.resize(1200, 800);
    host.show();
    (void)QTest::qWaitForWindowExposed(&host);

    const QString typing = QStringLiteral("team-ops------ada12---@bo---#des---launch------x-y-zzz---ge----");
    Samples switcher;
    QElapsedTimer open;
    open.start();
    QuickSwitcher* s = showQuickSwitcher(&host, &state);
    (void)QTest::qWaitForWindowExposed(s);
    std::printf("bench_find: quick switcher opened (index of %lld entries) in %.1f ms\n",
                qlonglong(s->entries().size()), double(open.nsecsElapsed()) / 1e6);
    for (int round = 0; round < 5; ++round) {
        switcher.append(typeAndPaint(s->field(), s->list(), typing));
        s->field()->clear();
    }
    report("quick switcher keystroke to painted results", switcher, 8.0);
    // The ranking alone, for every prefix of the typed text.
    const QuickSwitchIndex index(state.conversations(), state.users(), state.myId());
    std::vector<double> ranking;
    QString field;
    QElapsedTimer r;
    for (const QChar ch : typing) {
        if (ch == u'-')
            field.chop(1);
        else
            field.append(ch);
        r.start();
        const auto ranked = index.rank(field);
        ranking.push_back(double(r.nsecsElapsed()) / 1e6);
        if (qEnvironmentVariableIsSet("KAVRO_BENCH_FIND_VERBOSE"))
            std::printf("  rank %-12s %5lld entries %6.2f ms\n", qPrintable(field), qlonglong(ranked.size()),
                        ranking.back());
        if (ranked.size() < 0)
            die(QString());
    }
    report("quick switcher ranking alone", ranking, 0);
    s->close();

    ChannelBrowser* b = showChannelBrowser(&host, &state);
    (void)QTest::qWaitForWindowExposed(b);
    if (!QTest::qWaitFor([b] { return !b->isLoading(); }, 60000))
        die(QStringLiteral("the browser did not load"));
    std::printf("bench_find: channel browser lists %lld channels\n", qlonglong(b->channels()->size()));
    Samples browser;
    for (int round = 0; round < 5; ++round) {
        browser.append(typeAndPaint(b->searchField(), b->list(), typing));
        b->searchField()->clear();
    }
    report("channel browser filter keystroke to painted", browser, 16.0);
    b->close();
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

void benchSearch()
{
    const QString sizes = qEnvironmentVariable(
        "KAVRO_BENCH_FIND_SIZES", QStringLiteral("users=5000,conversations=2000,messages=100000"));
    QTemporaryDir dir;
    QElapsedTimer clock;
    clock.start();
    const QString code = runServer(
        {"--data", dir.path(), "--generate", sizes, "--print-code", "user1@generated.example"}, 1200000);
    std::printf("bench_find: generated workspace %s in %.1f s\n", qPrintable(sizes),
                double(clock.elapsed()) / 1000);

    QProcess server;
    QByteArray log;
    QObject::connect(&server, &QProcess::readyReadStandardError,
                     [&] { log += server.readAllStandardError(); });
    server.start(QStringLiteral(KAVRO_SERVER_BIN), {"--data", dir.path(), "--listen", "127.0.0.1:0"});
    static const QRegularExpression listening(QStringLiteral("listening on http://127.0.0.1:(\\d+)"));
    quint16 port = 0;
    if (!QTest::qWaitFor(
            [&] { return (port = listening.match(QString::fromUtf8(log)).captured(1).toUShort()) != 0; },
            60000))
        die(QStringLiteral("the server did not listen"));

    auto* api = new KavroApi(QStringLiteral("http://127.0.0.1:%1").arg(port));
    ostrel::test::run(api->ssoExchange(code), 60000);
    AppState state(api);
    ostrel::test::run(state.bootstrap(), 120000);

    SearchPanel panel(&state);
    panel.resize(900, 700);
    panel.show();
    (void)QTest::qWaitForWindowExposed(&panel);
    QSignalSpy handled(&panel, &SearchPanel::answerHandled);
    const QStringList queries{"the",         "deploy",  "review",   "plan",         "launch",
                              "meeting",     "notes",   "tomorrow", "\"the plan\"", "from:@user2",
                              "in:#general", "ship it", "bug",      "design",       "lunch"};
    std::vector<double> ms;
    qsizetype hits = 0;
    QElapsedTimer t;
    for (int round = 0; round < 4; ++round) {
        for (const QString& q : queries) {
            const qsizetype before = handled.size();
            t.start();
            panel.runSearch(q);
            if (!QTest::qWaitFor([&] { return handled.size() > before; }, 60000))
                die(QStringLiteral("no answer for %1").arg(q));
            panel.repaint();
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            if (!panel.failure().isEmpty())
                die(panel.failure());
            hits += panel.results() ? panel.results()->messages().size() : 0;
        }
    }
    std::printf("bench_find: %lld hits over %zu searches\n", qlonglong(hits), ms.size());
    report("search round trip, query to answer shown", ms, 0);
    server.terminate();
    server.waitForFinished(10000);
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    benchSwitcherAndBrowser();
    if (qEnvironmentVariableIsSet("KAVRO_BENCH_FIND_SKIP_SEARCH"))
        return 0;
    benchSearch();
    return 0;
}
