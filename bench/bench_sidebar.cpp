// How long one read of the sidebar's conversation list takes: it is read on every repaint of the
// sidebar, so the goal is at most 200 us per read.
//
// A store is loaded (through its real REST client, from a small loopback server in this file) with
// a fixed-seed workspace of 2,000 conversations and 500 members; then, for each sort mode and each
// filter, it times AppState::sidebarConversations() read after read (the repaint case: nothing
// changed, the kept list is returned) and the full recomputation the store runs after a change
// (sidebarOrder over the same data with the store's labels: the first read after any change).

#include "app_state.h"
#include "kavro_api.h"
#include "member_names.h"
#include "realtime_connection.h"
#include "sidebar_order.h"
// The tests' task runner (header-only; the benchmarks do not link the test support library).
#include "support/task_runner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace ostrel;

namespace {

// One seed drives the workspace, the store's own generator and, plus one, the choice of changed
// conversations, so runs can be compared. roster() and conversationList() draw from the same
// generator in turn: an added draw or another kMembers shifts everything generated after it.
constexpr quint32 kSeed = 20240607;
constexpr int kConversations = 2000;
constexpr int kMembers = 500;
constexpr int kCachedReads = 20000;
// The change loop runs twice this many rounds: 60 events, 30 messages and 30 read marks.
constexpr int kRecomputes = 30;

// Zero-padded to five digits: 7 gives "U00007". Number 0 is the signed-in member.
QString userId(int i)
{
    return QStringLiteral("U%1").arg(i, 5, 10, QLatin1Char('0'));
}

QByteArray compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray roster(QRandomGenerator& rng)
{
    static const QStringList first{"ada", "Bo", "cyd", "Dee", "eli", "Fay", "gus", "Hal", "ivy", "Jo"};
    QJsonArray users;
    for (int i = 0; i < kMembers; ++i) {
        const QString name = first.at(int(rng.bounded(first.size()))) + QString::number(i);
        users.append(QJsonObject{{"id", userId(i)},
                                 {"display_name", name},
                                 {"real_name", name.toUpper() + " Example"},
                                 {"email", name.toLower() + "@example.org"}});
    }
    return compact({{"users", users}});
}

// 60 % channels, 30 % direct messages, 10 % group direct messages; timestamps over a month with
// microseconds, 5 % empty; about a fifth unread, some with badges, some muted.
QByteArray conversationList(QRandomGenerator& rng)
{
    QJsonArray list;
    for (int i = 0; i < kConversations; ++i) {
        QJsonObject c{{"id", QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0'))}};
        // 0 to 5 makes a channel, 6 to 8 a direct message, 9 a group. Channels get a name and no
        // "kind"; the other two get a kind and members but no name.
        const int kind = int(rng.bounded(10));
        if (kind < 6) {
            c.insert("name", QStringLiteral("team-%1-%2").arg(QChar(u'a' + int(rng.bounded(26)))).arg(i));
        } else {
            QJsonArray members{userId(0)};
            // A group has two to four others besides the signed-in member. They are drawn from 1
            // to 499, so the signed-in member is not drawn again, but the same other member can be
            // drawn twice.
            const int others = kind < 9 ? 1 : 2 + int(rng.bounded(3));
            for (int k = 0; k < others; ++k)
                members.append(userId(1 + int(rng.bounded(kMembers - 1))));
            c.insert("kind", kind < 9 ? "im" : "mpim");
            c.insert("member_ids", members);
        }
        if (rng.bounded(20) != 0) {
            // The latest possible second is 1702591999, so all of them have ten digits and lie
            // before the events main() sends. The fraction is padded to six digits: 42 becomes
            // "000042".
            const qint64 seconds = 1700000000 + rng.bounded(30 * 86400);
            c.insert("latest_ts",
                     QStringLiteral("%1.%2").arg(seconds).arg(rng.bounded(1000000), 6, 10, QLatin1Char('0')));
        }
        // The count is drawn only when the first draw hits, so the number of draws differs from
        // one conversation to the next.
        if (rng.bounded(5) == 0)
            c.insert("unread_count_display", 1 + int(rng.bounded(40)));
        if (rng.bounded(10) == 0)
            c.insert("badge_count", 1 + int(rng.bounded(5)));
        if (rng.bounded(8) == 0)
            c.insert("is_muted", true);
        list.append(c);
    }
    return compact({{"conversations", list}});
}

// Every other conversation counts as active.
QByteArray activeList(const QByteArray& conversations)
{
    QJsonArray ids;
    const QJsonArray all = QJsonDocument::fromJson(conversations).object().value("conversations").toArray();
    for (qsizetype i = 0; i < all.size(); i += 2)
        ids.append(QJsonObject{{"id", all.at(i).toObject().value("id")}});
    return compact({{"conversations", ids}});
}

// A loopback HTTP/1.1 server answering the few requests the benchmark makes.
class MiniServer : public QObject
{
public:
    using Handler = std::function<QByteArray(const QByteArray& body)>;

    // Port 0 lets the system pick a free port, so baseUrl() is meaningful only after this has
    // returned true. One newConnection signal may stand for several waiting connections, hence the
    // inner loop.
    bool listen()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
        });
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    [[nodiscard]] QString baseUrl() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }
    // The key is the method, one space and the path without its query, matched exactly.
    // Registering the same key again replaces the handler.
    void on(const QByteArray& methodAndPath, Handler handler)
    {
        m_routes.insert(methodAndPath, std::move(handler));
    }

private:
    // TCP delivers bytes, not requests: a call may bring half a request or several. The bytes are
    // gathered per socket, each complete request is answered in order, and the loop ends when the
    // rest is incomplete.
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer.append(socket->readAll());
        for (;;) {
            const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QByteArray head = buffer.left(headEnd);
            // A request without a Content-Length header, such as a plain GET, has no body.
            qsizetype length = 0;
            for (const QByteArray& line : head.split('\n')) {
                // The name with its colon is 15 characters long; trimming also removes the
                // carriage return that splitting at the newline leaves behind.
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            // The 4 is the blank line that ends the head. Nothing has been removed yet, so the
            // next readyRead starts again from the same head with more bytes behind it.
            if (buffer.size() < headEnd + 4 + length)
                return;
            const QByteArray body = buffer.mid(headEnd + 4, length);
            buffer.remove(0, headEnd + 4 + length);
            // "GET /kavro/users?limit=5 HTTP/1.1" becomes the key "GET /kavro/users". value()
            // yields an empty string for a missing part, so a malformed line ends in the 404
            // answer.
            const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
            const QByteArray path = requestLine.value(1).split('?').value(0);
            const auto route = m_routes.constFind(requestLine.value(0) + ' ' + path);
            const QByteArray status = route == m_routes.constEnd() ? "404 Not Found" : "200 OK";
            const QByteArray answer = route == m_routes.constEnd() ? QByteArray("{}") : (*route)(body);
            // The connection stays open after the answer, so the client needs Content-Length to
            // know where the body ends.
            socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
        }
    }

    QTcpServer m_server;
    QHash<QByteArray, Handler> m_routes;
    // Bytes received on each socket that do not yet form a complete request.
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// Runs `task` to its end; false when it failed or did not end.
template <typename T> bool await(QCoro::Task<T>&& task)
{
    // The task's value is dropped and any exception becomes false, which lets main() end with an
    // exit code.
    try {
        ostrel::test::run(std::move(task));
        return true;
    } catch (...) {
        return false;
    }
}

// Both are microseconds per call. From time(), worst is the slowest batch's average, which is a
// single call only when perBatch is 1.
struct Figures
{
    double median = 0;
    double worst = 0;
};

// Microseconds per call of `read`, measured in `batches` batches of `perBatch` calls.
template <typename Read> Figures time(int batches, int perBatch, Read&& read)
{
    std::vector<double> perCall;
    // Adding up the sizes and testing the sum below keeps the results in use, so the optimizer has
    // no reason to drop the calls being timed.
    qsizetype sink = 0;
    for (int b = 0; b < batches; ++b) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < perBatch; ++i)
            sink += read().size();
        // Nanoseconds to microseconds, then per call: 500,000 ns for 2,000 calls is 0.25 us.
        perCall.push_back(double(timer.nsecsElapsed()) / 1000.0 / perBatch);
    }
    if (sink < 0)
        std::printf("unreachable\n");
    std::sort(perCall.begin(), perCall.end());
    // With an even count this is the upper of the two middle values: index 5 of 10. At least one
    // batch is needed, since at() throws on an empty vector.
    return {perCall.at(perCall.size() / 2), perCall.back()};
}

} // namespace

// Returns 1 when the workspace does not load, a setting does not take hold or a list differs from
// a fresh one. The 200 us goal is only printed; missing it does not change the exit code.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Keeps a proxy configured on the machine out of the loopback requests.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);

    QRandomGenerator rng(kSeed);
    const QByteArray users = roster(rng);
    const QByteArray conversations = conversationList(rng);
    const QByteArray active = activeList(conversations);

    MiniServer server;
    if (!server.listen()) {
        std::printf("bench_sidebar: could not listen on loopback\n");
        return 1;
    }
    // The handlers refer to the byte arrays above, which must outlive the server.
    server.on("GET /kavro/users", [&](const QByteArray&) { return users; });
    server.on("GET /kavro/conversations", [&](const QByteArray&) { return conversations; });
    server.on("GET /kavro/active-conversations", [&](const QByteArray&) { return active; });
    // Echoes the request, so the store is told that the sort it asked for is now set.
    server.on("PUT /kavro/sidebar-sort", [](const QByteArray& body) { return body; });

    auto* api = new KavroApi(server.baseUrl());
    api->setToken(QStringLiteral("bench"));
    api->setIdentity(userId(0), QStringLiteral("T1"));
    AppState state(api, QRandomGenerator(kSeed));
    // The roster arrives through the reload an unknown member triggers.
    state.refreshRosterIfUnknown(QStringLiteral("nobody"));
    // Client and server share this thread, so both advance only while the event loop runs.
    // qWaitFor keeps it running until the roster is in, and the counts make sure that the full
    // workspace is measured.
    if (!await(state.refreshConversations()) ||
        !QTest::qWaitFor([&] { return state.users().size() == kMembers; }) ||
        state.conversations().size() != kConversations) {
        std::printf("bench_sidebar: the workspace did not load\n");
        return 1;
    }

    struct Filter
    {
        const char* name;
        bool hideMuted;
        bool unreadsOnly;
        bool activeOnly;
    };
    const Filter filters[] = {{"none", false, false, false},
                              {"hide muted", true, false, false},
                              {"unreads only", false, true, false},
                              {"active only", false, false, true},
                              {"all three", true, true, true}};

    std::printf("sidebarConversations over %d conversations, %d members (goal: <= 200 us per read)\n",
                kConversations, kMembers);
    std::printf("%-13s %-13s %6s | %-22s | %-24s | %-22s\n", "sort", "filter", "listed",
                "read, kept list (us)", "read after one change (us)", "computed afresh (us)");
    double worstRead = 0;
    double worstChanged = 0;
    double worstRecompute = 0;
    // Later than any generated timestamp and raised before each use, so every event is newer than
    // all before it, across all sorts and filters. The first is "1800000001.000100".
    qint64 eventSeconds = 1800000000;
    QRandomGenerator pickRng(kSeed + 1);
    for (const char* sort : {"alphabetical", "recent", "unread"}) {
        if (!await(state.setSidebarSort(sidebarSortFromName(QString::fromLatin1(sort)))))
            return 1;
        // Each round sets all three switches, so no filter carries over. The events do: later
        // rounds run on conversations changed by earlier ones.
        for (const Filter& f : filters) {
            state.setHideMuted(f.hideMuted);
            state.setUnreadsOnly(f.unreadsOnly);
            if (!await(state.setActiveOnly(f.activeOnly)))
                return 1;
            // Confirms that the settings took effect, so the figures belong to their row, and that
            // the active ids exist before they are dereferenced below.
            if (sidebarSortName(state.sidebarSort()) != QLatin1String(sort) ||
                (f.activeOnly && !state.activeIds()))
                return 1;

            // This untimed read also brings the kept list up to date, so the timed ones are
            // repeats.
            const qsizetype listed = state.sidebarConversations().size();
            const Figures read = time(10, kCachedReads / 10, [&] { return state.sidebarConversations(); });

            SidebarFilter filter;
            filter.sort = state.sidebarSort();
            filter.hideMuted = f.hideMuted;
            filter.unreadsOnly = f.unreadsOnly;
            // Points at the store's own set, not a copy; null when the filter is off.
            filter.activeIds = f.activeOnly ? &*state.activeIds() : nullptr;
            const Figures recompute = time(kRecomputes, 1, [&] {
                return sidebarOrder(state.conversations(), filter,
                                    [&](const Conversation& c) { return state.sidebarLabel(c); });
            });
            // A fast but stale list would make the timings worthless, so it is compared with a
            // fresh one, outside any timing.
            if (sidebarOrder(state.conversations(), filter, [&](const Conversation& c) {
                    return state.sidebarLabel(c);
                }) != state.sidebarConversations()) {
                std::printf("bench_sidebar: the kept list differs from a fresh one\n");
                return 1;
            }
            // One conversation changes as the socket would tell it: a message arrives in it, or it is
            // marked read; then the sidebar is read once.
            std::vector<double> changedUs;
            for (int i = 0; i < kRecomputes * 2; ++i) {
                const QString id = state.conversations().at(int(pickRng.bounded(kConversations))).id();
                const QString ts = QStringLiteral("%1.000100").arg(++eventSeconds);
                // Even rounds bring a message from another member, odd rounds a read mark. Each
                // picks its conversation anew, so a mark seldom hits the one just messaged.
                const QJsonObject event =
                    i % 2 == 0 ? QJsonObject{{"type", "message"},
                                             {"message", QJsonObject{{"channel", id},
                                                                     {"ts", ts},
                                                                     {"user", userId(1)},
                                                                     {"text", "news"}}}}
                               : QJsonObject{{"type", "conversation_marked"}, {"channel", id}, {"ts", ts}};
                // The timer starts after this returns, so work done inside the emit is not part of
                // the figure.
                emit state.realtime().eventReceived(event);
                QElapsedTimer timer;
                timer.start();
                // Timed once per event, because a second read without a change in between would
                // measure the kept list again.
                const qsizetype n = state.sidebarConversations().size();
                changedUs.push_back(double(timer.nsecsElapsed()) / 1000.0);
                if (n < 0)
                    std::printf("unreachable\n");
            }
            // Checks the list again after 60 changes, which would reveal an event that failed to
            // renew it.
            if (sidebarOrder(state.conversations(), filter, [&](const Conversation& c) {
                    return state.sidebarLabel(c);
                }) != state.sidebarConversations()) {
                std::printf("bench_sidebar: the list after the changes differs from a fresh one\n");
                return 1;
            }
            std::sort(changedUs.begin(), changedUs.end());
            const Figures changed{changedUs.at(changedUs.size() / 2), changedUs.back()};
            // The summary keeps the highest median of the 15 sort and filter pairs, not the
            // highest single time.
            worstRead = std::max(worstRead, read.median);
            worstChanged = std::max(worstChanged, changed.median);
            worstRecompute = std::max(worstRecompute, recompute.median);
            std::printf("%-13s %-13s %6lld | median %6.2f max %6.2f | median %6.1f max %7.1f | median %7.1f "
                        "max %7.1f\n",
                        sort, f.name, static_cast<long long>(listed), read.median, read.worst, changed.median,
                        changed.worst, recompute.median, recompute.worst);
        }
    }
    std::printf("worst median: read %.2f us, first read after one change %.1f us (goal <= 200 us), computed "
                "afresh %.1f us\n",
                worstRead, worstChanged, worstRecompute);
    return 0;
}
