#include "demo.h"

#include "database.h"
#include "util.h"
#include "workspace.h"

#include <stdexcept>

namespace kavro {

namespace {

struct DemoMember
{
    const char* id;
    const char* email;
    const char* displayName;
    const char* realName;
    bool autoName;
};

const DemoMember kMembers[] = {
    {"U01ADA", "ada@vennick.example", "Ada", "Ada Brennan", false},
    {"U02BEN", "ben@vennick.example", "ben", "Ben Okafor", false},
    {"U03CHLOE", "chloe@vennick.example", "Chloé", "Chloé Martin", false},
    {"U04DMITRI", "dmitri@vennick.example", "dmitri", "Dmitri Volkov", false},
    {"U05ESME", "esme@vennick.example", "Esmé", "Esmé Laurent", false},
    {"U06FARID", "farid@vennick.example", "Farid", "Farid Haddad", false},
    {"U07GRACE", "grace@vennick.example", "grace.kim", "Grace Kim", false},
    {"U08HUGO", "hugo@vennick.example", "Hugo", "Hugo Sørensen", false},
    {"U09JUN", "jun.park@vennick.example", "jun.park", "jun.park", true},
};

} // namespace

void seedDemo(Database& db, const QString& filesDir)
{
    Q_UNUSED(filesDir);
    Transaction tx(db, true);
    if (metaValue(db, QStringLiteral("demo_seeded")) == QLatin1String("1"))
        return;
    int seq = 0;
    for (const DemoMember& m : kMembers) {
        db.exec(QStringLiteral("INSERT INTO users(id, email, display_name, real_name, display_name_auto, seq)"
                               " VALUES (?, ?, ?, ?, ?, ?)"),
                {m.id, m.email, QString::fromUtf8(m.displayName), QString::fromUtf8(m.realName),
                 m.autoName ? 1 : 0, ++seq});
    }
    setMetaValue(db, QStringLiteral("demo_seeded"), QStringLiteral("1"));
    tx.commit();
}

bool parseGenerateSpec(const QString& text, GenerateSpec* spec, QString* error)
{
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList kv = part.split(QLatin1Char('='));
        bool ok = false;
        const int n = kv.size() == 2 ? kv[1].trimmed().toInt(&ok) : 0;
        if (!ok || n < 0) {
            *error = QStringLiteral("--generate: cannot read \"%1\"").arg(part);
            return false;
        }
        const QString key = kv[0].trimmed();
        if (key == QLatin1String("users"))
            spec->users = n;
        else if (key == QLatin1String("conversations"))
            spec->conversations = n;
        else if (key == QLatin1String("messages"))
            spec->messages = n;
        else {
            *error = QStringLiteral("--generate: unknown key \"%1\"").arg(key);
            return false;
        }
    }
    return true;
}

void generateWorkspace(Database& db, const GenerateSpec& spec)
{
    Q_UNUSED(db);
    Q_UNUSED(spec);
    throw std::runtime_error("--generate is not available in this build yet");
}

} // namespace kavro
