// Message content: parsing speed against md4c's markdown parser on the same bytes, and the cost of
// laying messages out.
//
// A fixed-seed corpus of 10,000 messages (sentences with bold, italic, strike, code, mentions,
// links, shortcodes, colour codes and entities; quotes, lists and fenced code) is parsed by
// RichText::parse (blocks and inline runs, from the QString the store holds) and by md_parse (from
// the UTF-8 bytes, callbacks doing nothing). Figures: MB/s of thread CPU time, and, when valgrind
// is installed, instructions per byte of each parser alone under callgrind (goal: ours at most
// 1.0x md4c's). Then 1,000 of the messages, some with layout blocks and files, are built and laid
// out at 700 px (goal: at most 100 us per message), laid out again at 560 px and back, and painted.

#include "content/content_context.h"
#include "content/message_content_layout.h"
#include "rich_text.h"
#include "roster.h"
#include "theme/fonts.h"
#include "theme/ostrel_theme.h"
#include "user.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#ifdef OSTREL_HAVE_MD4C
#include <md4c.h>
#endif

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include <time.h>

using namespace ostrel;

namespace {

// A given build draws the same corpus from this seed in every run, so a child run under callgrind
// parses the same bytes that the parent divides its instruction count by. Another seed gives other
// texts, and its figures can't be compared with earlier ones.
constexpr quint32 kSeed = 20240917;
constexpr int kMessages = 10000;
// Must stay between 100 and kMessages: layoutSetup() takes this many texts from the front of the
// corpus, then indexes the first 100 sources to warm the fonts.
constexpr int kLaidOut = 1000;
constexpr int kRounds = 5;

// Time this thread spent on the processor, so waiting and the load of other processes stay out.
// The starting point means nothing by itself; callers subtract two readings. 2 s and 500,000 ns
// give 2,000,500 us.
double cpuMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

// Pads the number to eight hex digits, so 10 gives an id starting "0000000a-". Mentions in the
// corpus and the roster in layoutSetup() both take their ids from here, with numbers 0 to 49, so
// each mention names a member of the roster.
QString memberId(int i)
{
    return QStringLiteral("%1-4e5f-6a7b-8c9d-0e1f2a3b4c5d").arg(i, 8, 16, QLatin1Char('0'));
}

class Corpus
{
public:
    Corpus()
        : m_rng(kSeed)
    {
        // The random draws all happen in this loop, from one generator. A draw added or removed in
        // one of the helpers below therefore shifts the messages that follow it, not just the
        // piece it belongs to.
        for (int i = 0; i < kMessages; ++i)
            texts.append(message());
        // Converted ahead of time, so that the md4c rounds time parsing without the cost of
        // encoding.
        for (const QString& t : texts)
            utf8.append(t.toUtf8());
        // Counts UTF-8 bytes, not characters: "café" adds 5. Both parsers' MB/s and instructions
        // per byte divide by this one number, although RichText::parse reads the QString.
        for (const QByteArray& b : utf8)
            bytes += b.size();
    }

    QStringList texts;
    QList<QByteArray> utf8;
    qint64 bytes = 0;

private:
    // Gives 0 to n - 1, so n must be positive and the result can index a list of n entries.
    int pick(int n) { return int(m_rng.bounded(n)); }
    // chance(70) holds for the draws 0 to 69, that is 70 times in 100.
    bool chance(int percent) { return pick(100) < percent; }

    QString word()
    {
        static const QStringList words{
            "deploy",   "review", "the",     "build",     "is",      "green", "again",   "lunch",
            "café",     "ticket", "merged",  "tomorrow",  "standup", "ship",  "it",      "thanks",
            "rollback", "looks",  "good",    "to",        "me",      "naïve", "staging", "a",
            "of",       "and",    "we",      "should",    "check",   "logs",  "before",  "after",
            "release",  "über",   "metrics", "dashboard", "on-call", "flaky", "test",    "retry",
            "queue",    "worker", "cache",   "latency"};
        return words.at(pick(int(words.size())));
    }

    // One inline piece: mostly a plain word, sometimes markup.
    QString piece()
    {
        static const QStringList emoji{
            ":tada:", ":rocket:", ":+1:", ":eyes:", ":white_check_mark:", ":nope:", "🎉", "👍"};
        // Cases 0 to 13 are the special pieces, so 14 draws in 40 (35%) give one and the other 26
        // (65%) a plain word. Changing the 40 changes how dense the markup is, and with it what
        // both parsers are measured on.
        switch (pick(40)) {
        case 0:
            return u'*' + word() + u' ' + word() + u'*';
        case 1:
            return u'_' + word() + u'_';
        case 2:
            return u'~' + word() + u'~';
        case 3:
            return u'`' + word() + QStringLiteral("()`");
        case 4:
            return QStringLiteral("<@%1>").arg(memberId(pick(50)));
        case 5:
            return QStringLiteral("<https://example.com/%1/%2|%3 %4>")
                .arg(word())
                .arg(pick(1000))
                .arg(word(), word());
        case 6:
            return QStringLiteral("<https://docs.example.com/%1?id=%2&amp;v=3>")
                .arg(word())
                .arg(pick(100000));
        // Two labels share this branch, which makes emoji twice as likely as each other special
        // piece: 2 draws in 40.
        case 7:
        case 8:
            return emoji.at(pick(int(emoji.size())));
        case 9:
            // The bound is 2^24, so the value fits in six hex digits, and the zero padding keeps
            // it at six: 255 gives "#0000ff".
            return QStringLiteral("#%1").arg(m_rng.bounded(0x1000000u), 6, 16, QLatin1Char('0'));
        case 10:
            return QStringLiteral("&lt;%1&gt; &amp;").arg(word());
        case 11:
            return QStringLiteral("<!here>");
        default:
            return word();
        }
    }

    QString sentence(int minWords, int maxWords)
    {
        // The + 1 makes maxWords reachable: sentence(4, 40) adds 0 to 36 to 4. A piece can hold
        // more than one word, so the count is of pieces.
        const int n = minWords + pick(maxWords - minWords + 1);
        QStringList out;
        for (int i = 0; i < n; ++i)
            out.append(piece());
        QString s = out.join(u' ');
        // Needs a non-empty string, which holds because callers ask for at least two pieces. When
        // the sentence opens with markup such as '*' or '<', the upper-casing changes nothing and
        // the markup stays intact.
        s[0] = s[0].toUpper();
        return s + (chance(70) ? QStringLiteral(".") : QStringLiteral("!"));
    }

    QString code()
    {
        static const QStringList lines{"def handle(event):",
                                       "    return event.get(\"id\", 0) + 42",
                                       "for (let i = 0; i < n; i++) { total += i; } // sum",
                                       "if err != nil { return fmt.Errorf(\"retry: %w\", err) }",
                                       "/* keep this */ const limit = 1_000;",
                                       "echo \"$HOME\" # where"};
        QStringList out;
        const int n = 2 + pick(8);
        for (int i = 0; i < n; ++i)
            out.append(lines.at(pick(int(lines.size()))));
        // One entry is empty, so about one fence in six opens with no language name after the
        // backticks.
        static const QStringList langs{"python", "js", "go", "", "sh", "rust"};
        return QStringLiteral("```") + langs.at(pick(int(langs.size()))) + u'\n' + out.join(u'\n') +
               QStringLiteral("\n```");
    }

    QString message()
    {
        // One draw is compared with rising limits, so each share is the gap between neighbours:
        // 55% one sentence, 10% two, 9% lists, 7% quotes, 11% fenced code and 8% a word with a
        // shortcode. A draw of 64 gives two sentences, 65 a list. Moving one limit changes the
        // shares on both sides of it.
        const int kind = pick(100);
        if (kind < 55)
            return sentence(4, 40);
        // Half of these put a blank line between the sentences and half a single line break, so
        // the parsers meet both separators.
        if (kind < 65)
            return sentence(3, 20) + (chance(50) ? QStringLiteral("\n\n") : QStringLiteral("\n")) +
                   sentence(3, 20);
        if (kind < 74) {
            QStringList items;
            const int n = 2 + pick(5);
            const bool numbered = chance(40);
            for (int i = 0; i < n; ++i)
                items.append(
                    (numbered ? QString::number(i + 1) + QStringLiteral(". ") : QStringLiteral("- ")) +
                    sentence(2, 10));
            return sentence(2, 8) + u'\n' + items.join(u'\n');
        }
        if (kind < 81)
            return QStringLiteral("> ") + sentence(3, 15) + QStringLiteral("\n> ") + sentence(2, 10) + u'\n' +
                   sentence(2, 12);
        if (kind < 92)
            return sentence(2, 12) + u'\n' + code() + (chance(50) ? u'\n' + sentence(2, 8) : QString());
        return word() + QStringLiteral(" :+1:");
    }

    QRandomGenerator m_rng;
};

// Built on the first call and kept until exit. Code that measures must call it once beforehand, as
// parsing() and the child run in main() do; otherwise generating 10,000 messages would count as
// parsing.
const Corpus& corpus()
{
    static const Corpus c;
    return c;
}

} // namespace

// The two parsers over the whole corpus, once each; kept apart (and named plainly) so callgrind can
// count their instructions alone.
extern "C" __attribute__((noinline)) qint64 bench_parse_ours()
{
    // The block counts are summed and returned so that the parse results are used and the compiler
    // has no ground to drop the work.
    qint64 blocks = 0;
    for (const QString& t : corpus().texts)
        blocks += ostrel::RichText::parse(t).blocks().size();
    return blocks;
}

#ifdef OSTREL_HAVE_MD4C
namespace {
// The three callbacks share this shape: the last argument is the address of the qint64 that
// bench_parse_md4c() hands to md_parse, and returning 0 tells md4c to go on, where another value
// would stop the parse.
int onBlock(MD_BLOCKTYPE, void*, void* count)
{
    ++*static_cast<qint64*>(count);
    return 0;
}
int onSpan(MD_SPANTYPE, void*, void* count)
{
    ++*static_cast<qint64*>(count);
    return 0;
}
int onText(MD_TEXTTYPE, const MD_CHAR*, MD_SIZE, void* count)
{
    ++*static_cast<qint64*>(count);
    return 0;
}
} // namespace

extern "C" __attribute__((noinline)) qint64 bench_parse_md4c()
{
    // The braces zero the struct, which md4c needs for its reserved version field, and leave the
    // optional callbacks null.
    MD_PARSER parser{};
    // Strikethrough is off in md4c by default and the corpus uses '~'. Raw HTML is turned off so
    // that pieces such as "<!here>" aren't taken for HTML.
    parser.flags = MD_FLAG_STRIKETHROUGH | MD_FLAG_NOHTML;
    parser.enter_block = onBlock;
    parser.leave_block = onBlock;
    parser.enter_span = onSpan;
    parser.leave_span = onSpan;
    parser.text = onText;
    qint64 events = 0;
    for (const QByteArray& b : corpus().utf8)
        md_parse(b.constData(), MD_SIZE(b.size()), &parser, &events);
    return events;
}
#endif

namespace {

// Keeps the fastest of kRounds runs, since disturbances such as cold caches add time and don't
// take it away. The callable must return a number that isn't negative: the sum feeds the check
// after the loop, which makes the results count as used.
template <typename F> double bestOf(F&& run)
{
    double best = std::numeric_limits<double>::max();
    qint64 sink = 0;
    for (int i = 0; i < kRounds; ++i) {
        const double start = cpuMicros();
        sink += run();
        best = std::min(best, cpuMicros() - start);
    }
    if (sink < 0)
        std::printf("unreachable\n");
    return best;
}

// Instructions the named function executed, counted by callgrind in a child run of this program;
// -1 when valgrind is not installed or the run failed.
double instructions(const char* function)
{
    // An empty path means no valgrind was found. The environment variable skips the slow child
    // runs even where it is installed.
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty() || qEnvironmentVariableIsSet("OSTREL_BENCH_NO_CALLGRIND"))
        return -1;
    // Removes itself, with the callgrind output in it, on whichever return is taken.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("callgrind.out"));
    QProcess p;
    // The child is this same program with "--only" and the function's name. Collection is switched
    // on when that function is entered and off when it is left, so start-up and corpus building in
    // main() stay out of the count. The name has to match the symbol exactly, which is why the
    // measured functions are extern "C" and noinline.
    p.start(valgrind,
            {QStringLiteral("--tool=callgrind"), QStringLiteral("--callgrind-out-file=") + out,
             QStringLiteral("--toggle-collect=") + QLatin1String(function),
             QCoreApplication::applicationFilePath(), QStringLiteral("--only"), QLatin1String(function)});
    // Waits up to 20 minutes, as callgrind slows a program down many times over. A child that
    // failed to start also ends here, and so does one whose main() returned 1.
    if (!p.waitForFinished(20 * 60 * 1000) || p.exitCode() != 0)
        return -1;
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Callgrind records one event by default, instructions, so such a line holds a single
        // number: "summary: 123456" gives 123456. The first of the two kinds of line found is
        // used.
        if (line.startsWith("totals:") || line.startsWith("summary:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toDouble();
    }
    return -1;
}

void parsing()
{
    // Fetching the corpus here builds it before the first timed round.
    const Corpus& c = corpus();
    const double mb = double(c.bytes) / 1e6;
    std::printf("corpus: %d messages, %lld bytes of UTF-8 (seed %u)\n", kMessages, c.bytes, kSeed);

    const double ours = bestOf(bench_parse_ours);
    // Bytes in millions over seconds: 2 MB parsed in 10,000 us is 2 / 0.01 = 200 MB/s.
    std::printf("parse  RichText::parse (QString in)   %8.0f us  %7.1f MB/s\n", ours, mb / (ours / 1e6));
#ifdef OSTREL_HAVE_MD4C
    const double md4c = bestOf(bench_parse_md4c);
    std::printf("parse  md4c md_parse (UTF-8 in)       %8.0f us  %7.1f MB/s   time ratio ours/md4c %.2fx\n",
                md4c, mb / (md4c / 1e6), ours / md4c);
#endif
    const double oursIr = instructions("bench_parse_ours");
    if (oursIr < 0) {
        std::printf(
            "instructions per byte: valgrind not available (set up or unset OSTREL_BENCH_NO_CALLGRIND)\n");
        return;
    }
    std::printf("instructions/byte  ours %.1f", oursIr / double(c.bytes));
#ifdef OSTREL_HAVE_MD4C
    const double md4cIr = instructions("bench_parse_md4c");
    // The test for a positive count covers a failed second child (-1) and keeps the ratio from
    // dividing by zero.
    if (md4cIr > 0)
        std::printf("  md4c %.1f  ratio %.2fx (goal <= 1.0x)", md4cIr / double(c.bytes), oursIr / md4cIr);
#endif
    std::printf("\n");
}

// The index alone decides the extras: layout blocks at 7, 27, 47 and so on, a file at 5, 38, 71,
// an edited mark at 3, 28, 53. Index 1 matches none of them, so callers that want the bare text
// pass 1.
ostrel::ContentSource sourceFor(int i, const QString& text)
{
    ostrel::ContentSource s;
    // Padding to six digits keeps the fraction's width fixed, so 7 gives "1700000000.000007" and
    // different indices give different stamps.
    s.ts = QStringLiteral("1700000000.%1").arg(i, 6, 10, QLatin1Char('0'));
    s.text = text;
    if (i % 20 == 7) {
        s.blocks = QJsonDocument::fromJson(R"([
            {"type":"header","text":{"type":"plain_text","text":"Deploy finished"}},
            {"type":"section","text":{"type":"mrkdwn","text":"*prod* is green, see <https://ci.example.com/42|run 42>"},
             "fields":[{"type":"mrkdwn","text":"*Owner*\nAnn"},{"type":"mrkdwn","text":"*Time*\n4 min"}]},
            {"type":"context","elements":[{"type":"mrkdwn","text":"Posted by CI"}]},
            {"type":"actions","elements":[{"type":"button","text":{"type":"plain_text","text":"Open"},"style":"primary"},
              {"type":"button","text":{"type":"plain_text","text":"Roll back"},"style":"danger"}]}])")
                       .array();
    }
    if (i % 33 == 5)
        s.files = {KavroFile::fromJson({{"id", QStringLiteral("F%1").arg(i)},
                                        {"name", "notes.pdf"},
                                        {"mimetype", "application/pdf"},
                                        {"size", 123456}})};
    if (i % 25 == 3) {
        s.edited = true;
        s.editedAt = QStringLiteral("1");
    }
    return s;
}

struct LayoutSetup
{
    ostrel::ContentContext context;
    std::vector<ostrel::ContentSource> sources;
};

const LayoutSetup& layoutSetup()
{
    // The lambda runs once, on the first call. It loads fonts and lays out text, so a
    // QGuiApplication must already exist, and callers make that first call before they start a
    // clock.
    static const LayoutSetup setup = [] {
        LayoutSetup s;
        ostrel::installAppFonts();
        s.context.theme = &ostrel::OstrelTheme::forPalette(ostrel::OstrelPalette::aubergineLight);
        QList<User> members;
        // 50 matches the pick(50) that numbers the corpus's mentions; with fewer members some
        // mentions would have nobody in the roster.
        for (int i = 0; i < 50; ++i)
            members.append(
                User::fromJson({{"id", memberId(i)}, {"display_name", QStringLiteral("member%1").arg(i)}}));
        s.context.roster = Roster(members);
        for (int i = 0; i < kLaidOut; ++i)
            s.sources.push_back(sourceFor(i, corpus().texts.at(i)));
        // Warm the font caches once, as a running app has.
        for (int i = 0; i < 100; ++i)
            ostrel::MessageContentLayout(s.sources[size_t(i)], s.context).layout(700);
        return s;
    }();
    return setup;
}

} // namespace

// Builds and lays out the 1,000 messages at 700 px once; named plainly for callgrind.
extern "C" __attribute__((noinline)) qreal bench_layout_once()
{
    // Has to be ready before this function is entered under callgrind, or fonts, corpus and
    // warm-up would be counted too; main() calls layoutSetup() first for that reason.
    const LayoutSetup& setup = layoutSetup();
    qreal total = 0;
    // Each layout is a temporary, so its destruction is part of the instruction count, unlike the
    // build time in layouts().
    for (const auto& s : setup.sources)
        total += ostrel::MessageContentLayout(s, setup.context).layout(700);
    return total;
}

namespace {

void layouts()
{
    const LayoutSetup& setup = layoutSetup();
    const ostrel::ContentContext& context = setup.context;
    const std::vector<ostrel::ContentSource>& sources = setup.sources;

    // Each phase keeps its own minimum over the three rounds, so the four figures may come from
    // different rounds.
    double build = std::numeric_limits<double>::max();
    double relayout = std::numeric_limits<double>::max();
    double back = std::numeric_limits<double>::max();
    double paint = std::numeric_limits<double>::max();
    QImage canvas(700, 2000, QImage::Format_ARGB32_Premultiplied);
    qreal total = 0;
    for (int round = 0; round < 3; ++round) {
        // Holds the round's layouts alive through all four phases, so relayout and paint work on
        // objects that are already built. They are destroyed at the end of the round, after the
        // last clock reading, and the next round builds anew.
        std::vector<std::unique_ptr<ostrel::MessageContentLayout>> laid;
        laid.reserve(sources.size());
        double start = cpuMicros();
        for (const auto& s : sources) {
            laid.push_back(std::make_unique<ostrel::MessageContentLayout>(s, context));
            total += laid.back()->layout(700);
        }
        build = std::min(build, cpuMicros() - start);
        start = cpuMicros();
        for (auto& l : laid)
            total += l->layout(560);
        relayout = std::min(relayout, cpuMicros() - start);
        start = cpuMicros();
        for (auto& l : laid)
            total += l->layout(700);
        back = std::min(back, cpuMicros() - start);
        // Opened before the clock starts, so setting up the painter isn't counted as painting.
        QPainter painter(&canvas);
        start = cpuMicros();
        for (auto& l : laid)
            l->paint(&painter, QPointF(0, 0));
        paint = std::min(paint, cpuMicros() - start);
    }
    if (total < 0)
        std::printf("unreachable\n");
    std::printf("layout %d messages at 700 px (build + lay out): %7.1f us per message (goal <= 100 us)\n",
                kLaidOut, build / kLaidOut);
    std::printf("relayout the same at 560 px:                  %7.1f us per message\n", relayout / kLaidOut);
    std::printf("relayout back at 700 px:                      %7.1f us per message\n", back / kLaidOut);
    std::printf("paint at 700 px into an image:                %7.1f us per message\n", paint / kLaidOut);
    const double ir = instructions("bench_layout_once");
    if (ir > 0)
        std::printf("layout at 700 px under callgrind: %.0f instructions per message\n", ir / kLaidOut);
}

// One message laid out to its first frame: built, laid out at 700 px and its first screen painted.
double firstFrameMs(const QString& text)
{
    // Setup, canvas and painter all come before the clock, which leaves building, layout and
    // painting of this one message in the figure.
    const LayoutSetup& setup = layoutSetup();
    QImage canvas(700, 1000, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    const double start = cpuMicros();
    ostrel::MessageContentLayout layout(sourceFor(1, text), setup.context);
    (void)layout.layout(700);
    layout.paint(&painter, QPointF(0, 0), {}, QRectF(0, 0, 700, 1000));
    return (cpuMicros() - start) / 1000;
}

// Messages no member would write but a server can send: each must cost a frame, not a freeze.
void longTexts()
{
    const QString markup = QStringLiteral("*_~`").repeated(256 * 1024); // 1 MB of markup characters
    std::printf("1 MB of *_~` to first frame:                 %9.1f ms (goal <= 100 ms)\n",
                firstFrameMs(markup));
    std::printf("1 MB single word to first frame:             %9.1f ms (goal <= 100 ms)\n",
                firstFrameMs(QString(1024 * 1024, QLatin1Char('w'))));
    // A channel of 50 messages of 40,000 markup characters each, opened: each built, laid out and
    // the first screen painted, as the timeline does for the rows it shows and measures.
    QStringList heavy;
    // The pattern is 24 characters long, so 40000 / 24 = 1666 repeats give 39,984 characters.
    for (int i = 0; i < 50; ++i)
        heavy.append(QStringLiteral("*bold* _it_ ~st~ `code` ").repeated(40000 / 24));
    const LayoutSetup& setup = layoutSetup();
    QImage canvas(700, 1000, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    double worst = 0;
    const double start = cpuMicros();
    for (int i = 0; i < heavy.size(); ++i) {
        const double one = cpuMicros();
        ostrel::MessageContentLayout layout(sourceFor(i, heavy.at(i)), setup.context);
        (void)layout.layout(700);
        layout.paint(&painter, QPointF(0, 0), {}, QRectF(0, 0, 700, 1000));
        // Read while the layout still exists, so the worst figure leaves out its destruction; the
        // total, read after the loop, includes it.
        worst = std::max(worst, cpuMicros() - one);
    }
    std::printf(
        "50 x 40,000 markup characters, channel open: %9.1f ms (goal <= 300 ms); worst message %.1f ms "
        "(goal <= 16 ms)\n",
        (cpuMicros() - start) / 1000, worst / 1000);
    // "Show more" clicked until all of one such message shows: the last click's rebuild and layout.
    ostrel::ContentSource all = sourceFor(1, heavy.first());
    // The division rounds down and the + 1 takes in the remainder: with slices of 10,000
    // characters, 39,984 / 10,000 is 3, so 4 slices cover the text. A length that divides evenly
    // asks for one slice more than it fills.
    all.shownSlices = int(heavy.first().size() / ostrel::ContentSource::kSliceChars) + 1;
    const double whole = cpuMicros();
    ostrel::MessageContentLayout expanded(all, setup.context);
    (void)expanded.layout(700);
    std::printf("one 40,000-character message shown whole:    %9.1f ms\n", (cpuMicros() - whole) / 1000);
}

} // namespace

int main(int argc, char** argv)
{
    // instructions() starts this branch and reads the exit code: 0 means the function ran and gave
    // a plausible result, 1 makes the caller drop the count.
    if (argc == 3 && qstrcmp(argv[1], "--only") == 0) {
        // A child run under callgrind: one parser, or the layouts, once.
        (void)corpus();
        if (qstrcmp(argv[2], "bench_layout_once") == 0) {
            // Layouts need the application object for fonts; the parsers don't, so their child
            // runs go without it.
            QGuiApplication app(argc, argv);
            (void)layoutSetup();
            return bench_layout_once() > 0 ? 0 : 1;
        }
#ifdef OSTREL_HAVE_MD4C
        if (qstrcmp(argv[2], "bench_parse_md4c") == 0)
            return bench_parse_md4c() >= 0 ? 0 : 1;
#endif
        return bench_parse_ours() >= 0 ? 0 : 1;
    }
    // Must exist before layouts() and longTexts(), which reach the fonts through layoutSetup().
    QGuiApplication app(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], "--long-texts") == 0) {
        longTexts();
        return 0;
    }
    parsing();
    layouts();
    longTexts();
    return 0;
}
