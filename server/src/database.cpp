#include "database.h"

#include "schema.h"

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

namespace kavro {

namespace {

// Qt registers connections by name for the whole process, so each Database takes a new number; a
// shared name would replace the other connection.
QAtomicInt g_connectionCounter;

QSqlQuery run(QSqlDatabase& db, const QString& sql, const QVariantList& params)
{
    QSqlQuery q(db);
    // Rows are read once from front to back, so the driver need not cache them.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(("prepare failed: " + q.lastError().text() + " in: " + sql).toStdString());
    for (const QVariant& p : params) {
        // A null QString would bind as SQL NULL; text columns want "".
        if (p.typeId() == QMetaType::QString && p.toString().isNull())
            q.addBindValue(QStringLiteral(""));
        else
            q.addBindValue(p);
    }
    if (!q.exec())
        throw DbError(("query failed: " + q.lastError().text() + " in: " + sql).toStdString());
    return q;
}

Row readRow(const QSqlQuery& q)
{
    Row r;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        r.insert(rec.fieldName(i), q.value(i));
    return r;
}

} // namespace

Database::Database()
    : m_connection(QStringLiteral("kavro-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1)))
{}

Database::~Database()
{
    close();
}

bool Database::open(const QString& path, QString* error)
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(path);
    // Another process (--print-code) may write while the server runs: wait for its lock.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!m_db.open()) {
        if (error)
            *error = m_db.lastError().text();
        return false;
    }
    try {
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        // SQLite keeps this setting per connection and ignores it inside a transaction, so it is
        // set at each open, before migrate().
        exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        migrate();
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        close();
        return false;
    }
    return true;
}

void Database::close()
{
    if (m_db.isValid()) {
        m_db.close();
        // The handle must be dropped before removeDatabase(), which expects no copy of the
        // connection to be in use.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

int Database::schemaVersion()
{
    return value(QStringLiteral("PRAGMA user_version")).toInt();
}

int Database::latestSchemaVersion()
{
    return int(migrations().size());
}

void Database::migrate()
{
    const int current = schemaVersion();
    const auto& steps = migrations();
    if (current > int(steps.size()))
        throw DbError("the data directory was written by a newer kavro-server (schema version " +
                      std::to_string(current) + ")");
    // Each step commits together with its version number. With version 2 and four steps, steps[2]
    // and steps[3] run; if the last fails, the file stays at version 3 and the next open resumes
    // there.
    for (int v = current; v < int(steps.size()); ++v) {
        Transaction tx(*this, true);
        for (const QString& statement : steps[v])
            exec(statement);
        exec(QStringLiteral("PRAGMA user_version=%1").arg(v + 1));
        tx.commit();
    }
}

int Database::exec(const QString& sql, const QVariantList& params)
{
    QSqlQuery q = run(m_db, sql, params);
    m_lastInsertId = q.lastInsertId().toLongLong();
    return q.numRowsAffected();
}

Rows Database::rows(const QString& sql, const QVariantList& params)
{
    QSqlQuery q = run(m_db, sql, params);
    Rows out;
    while (q.next())
        out.append(readRow(q));
    return out;
}

std::optional<Row> Database::row(const QString& sql, const QVariantList& params)
{
    QSqlQuery q = run(m_db, sql, params);
    if (!q.next())
        return std::nullopt;
    return readRow(q);
}

QVariant Database::value(const QString& sql, const QVariantList& params)
{
    QSqlQuery q = run(m_db, sql, params);
    if (!q.next())
        return {};
    return q.value(0);
}

QStringList Database::column(const QString& sql, const QVariantList& params)
{
    QSqlQuery q = run(m_db, sql, params);
    QStringList out;
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

qint64 Database::lastInsertId()
{
    return m_lastInsertId;
}

void Database::limitTime(int ms)
{
    const QVariant handle = m_db.driver()->handle();
    // The handle is a untyped QVariant, so its type name is checked before the cast.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DbError("the SQLite handle is not available");
    sqlite3* const connection = *static_cast<sqlite3* const*>(handle.constData());
    m_ranOutOfTime = false;
    if (ms <= 0) {
        sqlite3_progress_handler(connection, 0, nullptr, nullptr);
        return;
    }
    m_deadline = QDeadlineTimer(ms);
    // Asked every few thousand virtual machine steps; a non-zero answer interrupts the statement.
    sqlite3_progress_handler(
        connection, 4000,
        [](void* self) -> int {
            // SQLite calls this while a statement runs. The flag lets callers tell a timeout from
            // other DbErrors.
            auto* db = static_cast<Database*>(self);
            if (!db->m_deadline.hasExpired())
                return 0;
            db->m_ranOutOfTime = true;
            return 1;
        },
        this);
}

void Database::begin(bool immediate)
{
    exec(immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

void Database::commit()
{
    exec(QStringLiteral("COMMIT"));
}

void Database::rollback()
{
    exec(QStringLiteral("ROLLBACK"));
}

Transaction::Transaction(Database& db, bool immediate)
    : m_db(db)
{
    m_db.begin(immediate);
}

Transaction::~Transaction()
{
    if (m_open) {
        // A destructor must not throw, least of all while another exception is unwinding, so a
        // failed rollback is swallowed.
        try {
            m_db.rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    m_db.commit();
    // Cleared after COMMIT succeeds; if that throws, the destructor still rolls back.
    m_open = false;
}

} // namespace kavro
