// Decoding speed of the wire records against the JSON parser alone.
//
// Builds, with a fixed seed, the answers of the three big start-up loads (a 5,000-member roster,
// 500 conversations, a 10,000-message history), then times bytes -> QJsonDocument and
// bytes -> records (the byte reader the client decodes list answers with) on the same bytes, and
// for reference bytes -> QJsonDocument -> records. The goal is bytes -> records at most 1.5x the
// parse alone.

#include "conversation.h"
#include "json_bytes.h"
#include "json_read.h"
#include "message.h"
#include "user.h"

#include <QJsonDocument>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

#include <time.h>

using namespace ostrel;

namespace {

constexpr quint32 kSeed = 20240601;
// These three counts size the fixtures and are also what measure() expects back, so a record lost
// in decoding ends the run.
constexpr int kMembers = 5000;
constexpr int kConversations = 500;
constexpr int kMessages = 10000;

QString userId(int i)
{
    return QStringLiteral("U%1").arg(i, 6, 10, QLatin1Char('0'));
}

// The fraction is padded to six digits: tsAt(1700000000, 100) gives "1700000000.000100". Unpadded,
// 100 would read as a tenth of a second.
QString tsAt(qint64 seconds, int micro)
{
    return QStringLiteral("%1.%2").arg(seconds).arg(micro, 6, 10, QLatin1Char('0'));
}

// Some entries hold accented letters or an emoji, so both decoders also have to handle multi-byte
// UTF-8 and not just ASCII.
const QStringList& words()
{
    static const QStringList list{"deploy",   "review",  "the",    "build",  "is",     "green",  "again",
                                  "lunch",    "café",    "ticket", "merged", "*bold*", "`code`", "naïve",
                                  "tomorrow", "standup", "ship",   "it",     "🎉",      "thanks", "rollback",
                                  "looks",    "good",    "to",     "me"};
    return list;
}

QString sentence(QRandomGenerator& rng, int minWords, int maxWords)
{
    // Both ends are reachable, and minWords may be 0: sentence(rng, 0, 8) can give an empty
    // string, which is how some topics and purposes come out empty.
    const int n = minWords + int(rng.bounded(maxWords - minWords + 1));
    QStringList out;
    for (int i = 0; i < n; ++i)
        out.append(words().at(int(rng.bounded(words().size()))));
    return out.join(QLatin1Char(' '));
}

QByteArray roster(QRandomGenerator& rng)
{
    QJsonArray users;
    for (int i = 0; i < kMembers; ++i) {
        const QString first = words().at(int(rng.bounded(words().size())));
        QJsonObject u{{"id", userId(i)},
                      {"email", QStringLiteral("member%1@example.test").arg(i)},
                      {"display_name", first + QString::number(i)},
                      {"real_name", first + QStringLiteral(" Example")}};
        // About a quarter of the members carry a status. The others lack both keys, so decoding
        // also covers absent fields.
        if (rng.bounded(4) == 0) {
            u.insert("status_emoji", "palm_tree");
            u.insert("status_text", sentence(rng, 1, 4));
        }
        users.append(u);
    }
    return QJsonDocument(QJsonObject{{"users", users}}).toJson(QJsonDocument::Compact);
}

QByteArray conversations(QRandomGenerator& rng)
{
    // The repeated entry is the weighting: three in five conversations are channels, one in five
    // is an im and one in five an mpim.
    static const char* kinds[] = {"channel", "channel", "channel", "im", "mpim"};
    QJsonArray list;
    for (int i = 0; i < kConversations; ++i) {
        const QString kind = QLatin1StringView(kinds[rng.bounded(5)]);
        QJsonArray members;
        // An im has two members, the other kinds 2 to 31. Members are drawn independently, so one
        // id can occur twice, and member_count is the length of the list rather than the number of
        // different people.
        const int memberCount = kind == QLatin1StringView("im") ? 2 : 2 + int(rng.bounded(30));
        for (int m = 0; m < memberCount; ++m)
            members.append(userId(int(rng.bounded(kMembers))));
        const qint64 latest = 1700000000 + rng.bounded(1000000);
        // Braced lists are evaluated from left to right, so the draws inside follow the order of
        // the fields. Moving a field that draws changes the values of this record and of all that
        // follow.
        list.append(
            QJsonObject{{"id", QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0'))},
                        {"kind", kind},
                        {"name", kind == QLatin1StringView("channel") ? sentence(rng, 1, 2) : QString()},
                        {"is_private", rng.bounded(5) == 0},
                        {"topic", sentence(rng, 0, 8)},
                        {"purpose", sentence(rng, 0, 12)},
                        {"member_ids", members},
                        {"member_count", memberCount},
                        {"is_member", true},
                        {"last_read", tsAt(latest - rng.bounded(5000), 100)},
                        {"latest_ts", tsAt(latest, 100)},
                        {"unread_count_display", int(rng.bounded(20))},
                        {"badge_count", int(rng.bounded(3))},
                        {"is_muted", rng.bounded(10) == 0}});
    }
    return QJsonDocument(QJsonObject{{"conversations", list}}).toJson(QJsonDocument::Compact);
}

QByteArray history(QRandomGenerator& rng)
{
    QJsonArray list;
    qint64 seconds = 1700000000;
    QString lastParent;
    for (int i = 0; i < kMessages; ++i) {
        // The step is 1 to 120 seconds and never 0, so the stamps rise strictly and no two
        // messages share one, whatever the random fraction.
        seconds += 1 + rng.bounded(120);
        const QString ts = tsAt(seconds, int(rng.bounded(1000000)));
        QString text = sentence(rng, 3, 30);
        if (rng.bounded(5) == 0)
            text += QStringLiteral(" <@%1>").arg(userId(int(rng.bounded(kMembers))));
        QJsonObject m{
            {"channel", "C000001"}, {"ts", ts}, {"user", userId(int(rng.bounded(kMembers)))}, {"text", text}};
        // A reply goes to the latest parent, and until there is one the first test fails without
        // drawing. Later, a quarter of the messages are replies and a sixth of the rest become
        // parents, about one in eight. The else keeps a message from being both.
        if (!lastParent.isEmpty() && rng.bounded(4) == 0) {
            m.insert("thread_ts", lastParent);
        } else if (rng.bounded(6) == 0) {
            lastParent = ts;
            m.insert("reply_count", int(1 + rng.bounded(9)));
            m.insert("reply_users", QJsonArray{userId(1), userId(2), userId(3)});
        }
        if (rng.bounded(5) == 0) {
            QJsonArray reactions;
            const int n = 1 + int(rng.bounded(3));
            for (int r = 0; r < n; ++r)
                reactions.append(QJsonObject{{"name", words().at(int(rng.bounded(words().size())))},
                                             {"count", 2},
                                             {"users", QJsonArray{userId(4), userId(5)}},
                                             {"reacted", rng.bounded(2) == 0}});
            m.insert("reactions", reactions);
        }
        if (rng.bounded(10) == 0)
            m.insert("blocks",
                     QJsonArray{QJsonObject{
                         {"type", "section"},
                         {"text", QJsonObject{{"type", "mrkdwn"}, {"text", sentence(rng, 2, 10)}}}}});
        if (rng.bounded(20) == 0)
            m.insert("edited_at", tsAt(seconds + 30, 0));
        list.append(m);
    }
    return QJsonDocument(QJsonObject{{"messages", list}, {"has_more", false}}).toJson(QJsonDocument::Compact);
}

// CPU time of this thread in microseconds: the machine is shared, so wall time would mostly
// measure the other processes.
double cpuMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

// Bytes that don't parse give an empty object rather than an error; measure() notices that through
// the record check before anything is timed.
QJsonObject parse(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// Each figure starts at the largest double so that the first round always replaces it. main()
// fills the total by position, so the order of the fields matters.
struct Figures
{
    double parseUs = std::numeric_limits<double>::max();
    double decodeUs = std::numeric_limits<double>::max();
    double documentUs = std::numeric_limits<double>::max();
    double freeUs = std::numeric_limits<double>::max();
};

// Best of several rounds for each side, the sides alternating so both see the same conditions.
// Decoding is timed from bytes to records in hand (any parsed document already released); freeing
// the records is timed on its own.
template <typename Record> Figures timeRounds(const QByteArray& bytes, const char* key, int rounds)
{
    Figures f;
    qsizetype sink = 0;
    for (int i = 0; i < rounds; ++i) {
        double start = cpuMicros();
        // The parsed object is a temporary that dies at the end of this statement, so the figure
        // covers parsing and releasing the document.
        sink += parse(bytes).size();
        f.parseUs = std::min(f.parseUs, cpuMicros() - start);

        start = cpuMicros();
        // Document and records are both temporaries here, so their release falls inside this
        // figure, while decodeUs stops with the records still held.
        sink += requireRecordList<Record>(parse(bytes), key).size();
        f.documentUs = std::min(f.documentUs, cpuMicros() - start);

        start = cpuMicros();
        // Kept on the heap so that reset() below destroys the records at a chosen moment, between
        // two clock readings.
        auto records = std::make_unique<QList<Record>>(decodeRecordList<Record>(bytes, key));
        f.decodeUs = std::min(f.decodeUs, cpuMicros() - start);
        sink += records->size();

        start = cpuMicros();
        records.reset();
        f.freeUs = std::min(f.freeUs, cpuMicros() - start);
    }
    // The sizes summed above can't be negative; testing them uses the results, so the compiler
    // can't treat the decoding as dead code.
    if (sink < 0)
        std::printf("unreachable\n");
    return f;
}

void print(const char* label, int records, qsizetype bytes, const Figures& f)
{
    // MiB here means 2^20 bytes. Both ratios divide by the plain parse time: with 1,000 us for
    // fromJson and 1,400 us for bytes to records, the line shows 1.40x, within the goal of 1.50x.
    const double mib = double(bytes) / (1024.0 * 1024.0);
    std::printf("%-14s %6d records %5.2f MiB | fromJson %7.0f us | bytes->records %7.0f us %6.1f MiB/s | "
                "ratio %.2fx | via document %.2fx | freeing records %6.0f us\n",
                label, records, mib, f.parseUs, f.decodeUs, mib / (f.decodeUs / 1e6), f.decodeUs / f.parseUs,
                f.documentUs / f.parseUs, f.freeUs);
}

template <typename Record>
Figures measure(const char* label, const QByteArray& bytes, const char* key, int count, int rounds)
{
    // Check once that the fixture decodes completely, by the byte reader itself and to the same
    // records as through the document, before timing it.
    const QList<Record> check = requireRecordList<Record>(parse(bytes), key);
    if (check.size() != count) {
        std::printf("%s: decoded %lld records, expected %d\n", label, qlonglong(check.size()), count);
        std::exit(1);
    }
    try {
        // Calls the byte reader directly, so that input it declines shows up as the exception
        // caught below. The comparison covers the records themselves and their order, not just
        // their number.
        if (jsonbytes::answerList<Record>(bytes, QByteArrayView(key)) != check) {
            std::printf("%s: the byte reader decoded other records\n", label);
            std::exit(1);
        }
    } catch (const JsonBytesUnhandled&) {
        std::printf("%s: the byte reader left the fixture to the document\n", label);
        std::exit(1);
    }

    const Figures f = timeRounds<Record>(bytes, key, rounds);
    print(label, count, bytes.size(), f);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 9;
    if (argc > 1)
        rounds = std::max(1, QByteArray(argv[1]).toInt());

    // One generator runs through the three builders in this order, so a change to the draws in
    // roster() also alters the conversations and the history.
    QRandomGenerator rng(kSeed);
    const QByteArray users = roster(rng);
    const QByteArray convs = conversations(rng);
    const QByteArray messages = history(rng);

    std::printf("bench_decode: fixed seed %u, best of %d rounds, thread CPU time\n", kSeed, rounds);
    const Figures u = measure<User>("roster", users, "users", kMembers, rounds);
    const Figures c = measure<Conversation>("conversations", convs, "conversations", kConversations, rounds);
    const Figures m = measure<Message>("history", messages, "messages", kMessages, rounds);

    // Adds up the best times field by field, so the total's ratio is weighted by how long each
    // load takes; it isn't the average of the three ratios.
    const Figures total{u.parseUs + c.parseUs + m.parseUs, u.decodeUs + c.decodeUs + m.decodeUs,
                        u.documentUs + c.documentUs + m.documentUs, u.freeUs + c.freeUs + m.freeUs};
    print("total", kMembers + kConversations + kMessages, users.size() + convs.size() + messages.size(),
          total);
    std::printf("goal: bytes->records at most 1.50x fromJson alone\n");
    return 0;
}
