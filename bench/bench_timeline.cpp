// The message list with a generated conversation of 10,000 messages (mixed markup, code, lists,
// quotes, reactions and thread parents, fixed seed), on the offscreen platform at 1400×900:
//
// - switch: a fresh list given the 10,000 messages, to its first fully painted frame (goal p95 ≤ 50 ms);
// - scroll: the whole conversation top to bottom, one 120-pixel wheel notch a frame (goal p99 ≤ 8 ms,
//   worst ≤ 16.7 ms);
// - width: one-pixel width steps with 10,000 and with 100 messages loaded (goal ≤ 8 ms a step, and
//   10,000 at most 1.5× the cost of 100);
// - arrivals: 2,000 messages a second for 10 s into the open list, painted every 1/60 s; the message
//   pane hands the list one configuration per turn of the event loop, so a frame carries one
//   configuration with that frame's 34 new messages (goal p99 frame ≤ 16.7 ms, none lost);
// - PSS of the process once all of that has run (goal ≤ 64 MB);
// - images: the same conversation with 10 % of its messages sharing a 1200×800 PNG (served by an
//   in-process HTTP stub), switch and scroll as above but with the event loop run between frames
//   so thumbnails arrive and are decoded while the list moves; the same run without images beside
//   it for comparison.
//
// Times are wall-clock per frame, paint included (QWidget::repaint paints synchronously).

#include "app_state.h"
#include "kavro_api.h"
#include "timeline/message_list.h"

#ifdef OSTREL_BENCH_IMAGES
#include "content/file_images.h"
#include "support/http_stub.h"
#include "support/task_runner.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QTemporaryFile>
#endif

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace ostrel;

namespace {

constexpr quint32 kSeed = 20261215;
constexpr int kMessages = 10000;
constexpr QSize kSize{1400, 900};

QString tsOf(qint64 i)
{
    return QStringLiteral("%1.%2").arg(1600000000 + i * 37).arg(i % 1000000, 6, 10, QLatin1Char('0'));
}

class Corpus
{
public:
    explicit Corpus(quint32 seed)
        : m_rng(seed)
    {}

    Message message(qint64 i)
    {
        QJsonObject o{{"ts", tsOf(i)},
                      {"channel", "C1"},
                      {"user", QStringLiteral("u%1").arg(pick(6))},
                      {"text", text()}};
        if (pick(100) < 12) {
            QJsonArray reactions;
            for (const char* name : {"tada", "eyes", "thumbsup"}) {
                if (pick(2))
                    reactions.append(
                        QJsonObject{{"name", name}, {"count", 1 + pick(4)}, {"reacted", pick(3) == 0}});
            }
            o.insert("reactions", reactions);
        }
        if (pick(100) < 5) {
            o.insert("reply_count", 1 + pick(9));
            o.insert("reply_users", QJsonArray{"u1", "u2", "u3"});
        }
        return Message::fromJson(o);
    }

private:
    int pick(int n) { return int(m_rng.bounded(n)); }

    QString word()
    {
        static const QStringList words{"deploy",   "review", "the",    "build", "is",     "green",
                                       "again",    "lunch",  "café",   "merge", "ticket", "standup",
                                       "rollback", "looks",  "good",   "to",    "me",     "naïve",
                                       "staging",  "cache",  "latency"};
        const QString w = words.at(pick(int(words.size())));
        switch (pick(30)) {
        case 0:
            return u'*' + w + u'*';
        case 1:
            return u'_' + w + u'_';
        case 2:
            return u'`' + w + u'`';
        case 3:
            return QStringLiteral("<https://example.com/%1|%1>").arg(w);
        case 4:
            return QStringLiteral(":tada:");
        default:
            return w;
        }
    }

    QString sentence(int from, int to)
    {
        QStringList out;
        const int n = from + pick(to - from + 1);
        for (int k = 0; k < n; ++k)
            out.append(word());
        return out.join(u' ') + u'.';
    }

    QString text()
    {
        const int kind = pick(100);
        if (kind < 60)
            return sentence(3, 40);
        if (kind < 72)
            return sentence(3, 15) + u'\n' + sentence(3, 15);
        if (kind < 82)
            return sentence(2, 6) + QStringLiteral("\n- ") + sentence(2, 8) + QStringLiteral("\n- ") +
                   sentence(2, 8);
        if (kind < 90)
            return QStringLiteral("> ") + sentence(3, 12) + u'\n' + sentence(2, 10);
        return sentence(2, 6) + QStringLiteral("\n```\nfor (int i = 0; i < n; ++i)\n    total += i;\n```");
    }

    QRandomGenerator m_rng;
};

struct Figures
{
    std::vector<double> ms;

    void add(double v) { ms.push_back(v); }
    [[nodiscard]] double at(double q) const
    {
        if (ms.empty())
            return 0;
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s[std::min(s.size() - 1, size_t(q * double(s.size() - 1) + 0.5))];
    }
    [[nodiscard]] double worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    [[nodiscard]] double mean() const
    {
        double t = 0;
        for (double v : ms)
            t += v;
        return ms.empty() ? 0 : t / double(ms.size());
    }
};

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// This thread's CPU time in ms: unlike the wall clock, not stretched when other processes share
// the cores.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

MessageList::Config config(const QList<Message>& messages)
{
    MessageList::Config c;
    c.messages = messages;
    return c;
}

std::unique_ptr<MessageList> openList(AppState* state, const QList<Message>& messages)
{
    auto list = std::make_unique<MessageList>(state, QStringLiteral("C1"), QStringLiteral("msglist-C1"));
    list->resize(kSize);
    list->setConfig(config(messages));
    list->show();
    list->viewport()->repaint();
    return list;
}

long pssKb()
{
    QFile f(QStringLiteral("/proc/self/smaps_rollup"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

#ifdef OSTREL_BENCH_IMAGES
constexpr int kImageEvery = 10;

QByteArray picturePng()
{
    QImage image(1200, 800, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x * 255 / 1200, y * 255 / 800, 128);
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    image.save(&out, "png");
    return out.data();
}

// Switch and scroll with the event loop run after every frame, with or without image messages.
void imageCase(const QList<Message>& messages, bool withImages)
{
    test::HttpStub stub;
    if (!stub.listen()) {
        std::printf("images: the stub could not listen\n");
        return;
    }
    QJsonArray files;
    for (qsizetype i = 0; withImages && i < messages.size(); i += kImageEvery)
        files.append(QJsonObject{{"id", QStringLiteral("F%1").arg(i)},
                                 {"name", QStringLiteral("picture-%1.png").arg(i)},
                                 {"mimetype", "image/png"},
                                 {"size", 100000},
                                 {"message_ts", messages.at(i).ts()},
                                 {"image_width", 1200},
                                 {"image_height", 800}});
    const QByteArray list = QJsonDocument(QJsonObject{{"files", files}}).toJson(QJsonDocument::Compact);
    const QByteArray first =
        files.isEmpty() ? QByteArray("{\"id\":\"F0\"}") : QJsonDocument(files.first().toObject()).toJson();
    stub.on("GET", "/kavro/conversations/C1/files", test::HttpStub::json(list));
    stub.on("POST", "/kavro/conversations/C1/files",
            test::HttpStub::json("{\"ok\":true,\"file\":" + first + "}"));
    const QByteArray png = picturePng();
    stub.setFallback([png](const test::StubRequest& req) {
        test::StubResponse r;
        if (req.method == "GET" && req.path().startsWith("/kavro/files/")) {
            r.body = png;
            r.header("Content-Type", "image/png");
        } else {
            r.status = 404;
        }
        return r;
    });
    auto* api = new KavroApi(stub.baseUrl());
    api->setIdentity(QStringLiteral("u1"), QStringLiteral("T1"));
    AppState state(api, QRandomGenerator(kSeed));
    // The store learns the conversation's files the way it does after an upload.
    QTemporaryFile upload;
    upload.open();
    upload.write("x");
    upload.flush();
    test::run(state.uploadFile(QStringLiteral("C1"), upload.fileName()));

    Figures open;
    for (int round = 0; round < 20; ++round) {
        QElapsedTimer t;
        t.start();
        auto fresh = openList(&state, messages);
        open.add(msSince(t));
        QCoreApplication::processEvents();
    }
    auto shown = openList(&state, messages);
    shown->verticalScrollBar()->setValue(0);
    shown->viewport()->repaint();
    Figures scroll;
    int frames = 0;
    while (shown->verticalScrollBar()->value() < shown->verticalScrollBar()->maximum() && frames < 200000) {
        QElapsedTimer t;
        t.start();
        shown->verticalScrollBar()->setValue(shown->verticalScrollBar()->value() + 120);
        shown->viewport()->repaint();
        QCoreApplication::processEvents();
        scroll.add(msSince(t));
        ++frames;
    }
    std::printf("%s: switch p50 %.2f ms, p95 %.2f ms; scroll %d frames, p50 %.3f ms, p99 %.3f ms, worst "
                "%.3f ms, %d thumbnails in the cache at the end\n",
                withImages ? "images, 10 % of the messages" : "images, none (the same run without)",
                open.at(0.5), open.at(0.95), frames, scroll.at(0.5), scroll.at(0.99), scroll.worst(),
                int(std::count_if(files.cbegin(), files.cend(), [](const QJsonValue& f) {
                    return FileImages::instance().state(f.toObject().value("id").toString()) ==
                           FileImages::State::ready;
                })));
    shown.reset();
}
#endif

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto* api = new KavroApi(QStringLiteral("http://127.0.0.1:9"));
    api->setIdentity(QStringLiteral("u1"), QStringLiteral("T1"));
    AppState state(api, QRandomGenerator(kSeed));

    const long pssStart = pssKb();
    Corpus corpus(kSeed);
    QList<Message> messages;
    for (qint64 i = 0; i < kMessages; ++i)
        messages.append(corpus.message(i));
    std::printf("bench_timeline: %d generated messages (seed %u), %dx%d, offscreen\n", kMessages, kSeed,
                kSize.width(), kSize.height());

    const long pssMessages = pssKb();

    // Switch: a fresh list to its first painted frame.
    Figures open;
    for (int round = 0; round < 20; ++round) {
        QElapsedTimer t;
        t.start();
        auto list = openList(&state, messages);
        open.add(msSince(t));
    }
    std::printf("switch to first frame: p50 %.2f ms, p95 %.2f ms, worst %.2f ms (goal p95 <= 50)\n",
                open.at(0.5), open.at(0.95), open.worst());

    // Scroll: top to bottom, one wheel notch a frame.
    auto list = openList(&state, messages);
    const long pssOpen = pssKb();
    list->verticalScrollBar()->setValue(0);
    list->viewport()->repaint();
    Figures scroll;
    int frames = 0;
    while (list->verticalScrollBar()->value() < list->verticalScrollBar()->maximum() && frames < 200000) {
        QElapsedTimer t;
        t.start();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + 120);
        list->viewport()->repaint();
        scroll.add(msSince(t));
        ++frames;
    }
    std::printf(
        "scroll top to bottom: %d frames, p50 %.3f ms, p99 %.3f ms, worst %.3f ms, laid out %lld rows "
        "(goal p99 <= 8, worst <= 16.7)\n",
        frames, scroll.at(0.5), scroll.at(0.99), scroll.worst(), qlonglong(list->laidOutRows()));

    // Width: steps with 10,000 and with 100 messages.
    const auto widthSteps = [&](MessageList& l) {
        Figures f;
        for (int step = 0; step < 60; ++step) {
            QElapsedTimer t;
            t.start();
            l.resize(kSize.width() - 1 - (step % 2) * 40, kSize.height());
            l.viewport()->repaint();
            f.add(msSince(t));
        }
        return f;
    };
    // The same rows on screen in both lists (the newest ones), so only the number loaded differs.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    list->viewport()->repaint();
    const Figures wide = widthSteps(*list);
    auto small = openList(&state, messages.mid(kMessages - 100));
    const Figures narrow = widthSteps(*small);
    small.reset();
    std::printf("width step: 10,000 messages mean %.3f ms p95 %.3f ms; 100 messages mean %.3f ms; ratio %.2f "
                "(goal <= 8 ms, ratio <= 1.5)\n",
                wide.mean(), wide.at(0.95), narrow.mean(),
                narrow.mean() > 0 ? wide.mean() / narrow.mean() : 0.0);

    // Arrivals: 2,000 a second for 10 s, one configuration each, a frame every 1/60 s.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    list->viewport()->repaint();
    Figures arrivals;
    Figures arrivalsCpu;
    QList<Message> growing = messages;
    const int perFrame = 2000 / 60 + 1;
    qint64 next = kMessages;
    const qint64 total = kMessages + 20000;
    while (next < total) {
        QElapsedTimer t;
        t.start();
        const double cpu = threadCpuMs();
        for (int k = 0; k < perFrame && next < total; ++k, ++next)
            growing.append(corpus.message(next));
        list->setConfig(config(growing));
        list->viewport()->repaint();
        arrivals.add(msSince(t));
        arrivalsCpu.add(threadCpuMs() - cpu);
    }
    const bool none = list->rowCount() == total && list->isAtBottom();
    std::printf(
        "arrivals 2,000/s for 10 s: %zu frames, p50 %.3f ms, p99 %.3f ms, worst %.3f ms; rows %lld of "
        "%lld, at bottom %s (goal p99 <= 16.7, none lost)\n",
        arrivals.ms.size(), arrivals.at(0.5), arrivals.at(0.99), arrivals.worst(),
        qlonglong(list->rowCount()), qlonglong(total), none ? "yes" : "NO");
    std::printf("arrivals, thread CPU time per frame: p50 %.3f ms, p99 %.3f ms, worst %.3f ms\n",
                arrivalsCpu.at(0.5), arrivalsCpu.at(0.99), arrivalsCpu.worst());

    std::printf("PSS: %.1f MB at start, %.1f MB with the 10,000 messages generated, %.1f MB with the list "
                "open on them, %.1f MB after all of the above (30,000 messages loaded) (goal <= 64 MB)\n",
                double(pssStart) / 1024.0, double(pssMessages) / 1024.0, double(pssOpen) / 1024.0,
                double(pssKb()) / 1024.0);
#ifdef OSTREL_BENCH_IMAGES
    list.reset();
    imageCase(messages, false);
    imageCase(messages, true);
#endif
    return 0;
}
