// Large generated workspaces for benchmarks: members, channels and direct messages, and messages
// with replies and reactions, all drawn from one fixed-seed random sequence.

#include "demo.h"

#include "seeder.h"
#include "util.h"
#include "workspace.h"

#include <QRandomGenerator>

#include <stdexcept>

namespace kavro {

namespace {

const char* const kFirst[] = {"Alex", "Sam",  "Robin", "Kim",  "Noor", "Jo",  "Mika", "Lee",  "Ana", "Tomas",
                              "Ines", "Yuki", "Omar",  "Lena", "Ravi", "Zoe", "Ivo",  "Maya", "Teo", "Aya"};
const char* const kLast[] = {"Berg", "Costa",  "Diaz",  "Eklund", "Fischer", "Gallo", "Haas",
                             "Ito",  "Jensen", "Khan",  "Lind",   "Moreau",  "Novak", "Ortiz",
                             "Park", "Quinn",  "Rossi", "Sato",   "Tan",     "Ueda"};
const char* const kWords[] = {"deploy", "review", "latency", "search",  "design",  "sync",
                              "cache",  "token",  "client",  "server",  "release", "build",
                              "schema", "query",  "thread",  "canvas",  "budget",  "roadmap",
                              "mobile", "tests",  "flaky",   "backlog", "metrics", "on-call"};
const char* const kShapes[] = {"%1 looks good to me :+1:",
                               "Can someone look at the *%1* issue?",
                               "Pushed `%1` fixes, CI is green :white_check_mark:",
                               "_%1_ is blocked on %2",
                               "> %1 first, %2 later\nagreed",
                               "Notes:\n- %1\n- %2",
                               "%1 and %2 are done :tada:"};
const char* const kEmoji[] = {"+1", "eyes", "tada", "white_check_mark", "heart", "joy"};

template <typename T, size_t N> QString pick(QRandomGenerator& rng, T (&items)[N])
{
    return QString::fromUtf8(items[rng.bounded(int(N))]);
}

} // namespace

bool parseGenerateSizes(const QString& text, GenerateSizes* sizes, QString* error)
{
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList kv = part.split(QLatin1Char('='));
        bool ok = false;
        const int n = kv.size() == 2 ? kv[1].trimmed().toInt(&ok) : 0;
        const QString key = kv.value(0).trimmed();
        if (!ok || n < 1 || n > 10000000) {
            *error = QStringLiteral("--generate: cannot read \"%1\" (want key=number)").arg(part);
            return false;
        }
        if (key == QLatin1String("users"))
            sizes->users = n;
        else if (key == QLatin1String("conversations"))
            sizes->conversations = n;
        else if (key == QLatin1String("messages"))
            sizes->messages = n;
        else {
            *error = QStringLiteral("--generate: unknown key \"%1\"").arg(key);
            return false;
        }
    }
    return true;
}

void generateWorkspace(Database& db, const GenerateSizes& sizes)
{
    Transaction tx(db, true);
    if (db.value(QStringLiteral("SELECT COUNT(*) FROM users")).toInt() > 0)
        throw std::runtime_error("--generate needs an empty data directory; this one already has members");
    QRandomGenerator rng(sizes.seed);
    Seeder seed(db);
    const qint64 now = nowMs();
    const qint64 start = now - qint64(90) * 86400000;

    QStringList users;
    for (int i = 1; i <= sizes.users; ++i) {
        const QString name = pick(rng, kFirst) + QLatin1Char(' ') + pick(rng, kLast);
        users.append(seed.user(QStringLiteral("user%1@generated.example").arg(i),
                               name.section(QLatin1Char(' '), 0, 0) + QString::number(i), name));
    }

    // Conversation 0 is everyone's "general"; four in five of the rest are channels of 5 to 200
    // members (one in six private), the others direct messages of two to four members.
    QList<QPair<QString, QStringList>> conversations;
    for (int c = 0; c < sizes.conversations; ++c) {
        QStringList members;
        QString kind = QStringLiteral("channel");
        if (c == 0) {
            members = users;
        } else {
            const bool channel = rng.bounded(5) != 0 || users.size() < 2;
            const int want = channel ? 5 + rng.bounded(196) : 2 + rng.bounded(3);
            while (members.size() < std::min<qsizetype>(want, users.size())) {
                const QString u = users[rng.bounded(int(users.size()))];
                if (!members.contains(u))
                    members.append(u);
            }
            if (!channel)
                kind = members.size() == 2 ? QStringLiteral("im") : QStringLiteral("mpim");
        }
        const bool isChannel = kind == QLatin1String("channel");
        const QString id = QStringLiteral("%1%2")
                               .arg(isChannel ? "C" : (kind == QLatin1String("im") ? "D" : "G"))
                               .arg(c, 6, 10, QLatin1Char('0'));
        const bool isPrivate = !isChannel || (c > 0 && rng.bounded(6) == 0);
        QString name =
            c == 0 ? QStringLiteral("general") : QStringLiteral("%1-%2").arg(pick(rng, kWords)).arg(c);
        if (!isChannel) {
            // One direct message per set of members.
            QStringList sorted = members;
            std::sort(sorted.begin(), sorted.end());
            if (db.value(QStringLiteral("SELECT COUNT(*) FROM conversations WHERE member_key = ?"),
                         {sorted.join(',')})
                    .toInt() > 0)
                continue;
            name.clear();
        }
        seed.conversation(id, kind, name, isPrivate,
                          isChannel ? QStringLiteral("Generated for benchmarks") : QString(), QString(),
                          members, start);
        conversations.append({id, members});
    }
    if (conversations.isEmpty())
        return;

    // Messages: busier conversations first (a skewed pick), a tenth of them replies.
    QHash<QString, QStringList> topLevel;
    for (int m = 0; m < sizes.messages; ++m) {
        const double r = rng.generateDouble();
        const auto& [conv, members] = conversations[int(r * r * r * conversations.size())];
        const QString author = members[rng.bounded(int(members.size()))];
        const QString first = pick(rng, kWords);
        const QString second = pick(rng, kWords);
        const QString text =
            pick(rng, kShapes).replace(QLatin1String("%1"), first).replace(QLatin1String("%2"), second);
        const qint64 at = start + (now - start) * m / sizes.messages;
        const QString ts = tsFromMicros(at * 1000 + m % 1000);
        QStringList& parents = topLevel[conv];
        QString parent;
        if (!parents.isEmpty() && rng.bounded(10) == 0)
            parent = parents[rng.bounded(int(std::min<qsizetype>(parents.size(), 20))) +
                             std::max<qsizetype>(0, parents.size() - 20)];
        const Seeder::Posted posted = seed.message(conv, author, text, ts, parent);
        if (parent.isEmpty())
            parents.append(ts);
        if (rng.bounded(10) == 0)
            seed.react(posted.id, pick(rng, kEmoji), {members[rng.bounded(int(members.size()))]});
    }
    db.exec(QStringLiteral("UPDATE members SET last_read = COALESCE((SELECT MAX(ts) FROM messages g"
                           " WHERE g.conversation_id = members.conversation_id AND g.counted = 1), '')"));
    setMetaValue(db, QStringLiteral("generated"),
                 QStringLiteral("%1,%2,%3").arg(sizes.users).arg(sizes.conversations).arg(sizes.messages));
    tx.commit();
}

} // namespace kavro
