#pragma once
// The workspace's SQLite store: one connection per instance, WAL, foreign keys, a schema version
// with forward-only migrations, and small query helpers that always bind their parameters.

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

namespace kavro {

// Raised when a statement fails; the request that ran it is answered 500 and rolled back.
class DbError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

using Row = QVariantMap;
using Rows = QList<Row>;

class Database
{
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (creating when needed) the file and brings its schema up to date.
    bool open(const QString& path, QString* error);
    void close();

    [[nodiscard]] int schemaVersion();
    [[nodiscard]] static int latestSchemaVersion();

    // Runs one statement with positional parameters; returns the number of changed rows.
    int exec(const QString& sql, const QVariantList& params = {});
    [[nodiscard]] Rows rows(const QString& sql, const QVariantList& params = {});
    [[nodiscard]] std::optional<Row> row(const QString& sql, const QVariantList& params = {});
    // First column of the first row, or an invalid variant.
    [[nodiscard]] QVariant value(const QString& sql, const QVariantList& params = {});
    [[nodiscard]] QStringList column(const QString& sql, const QVariantList& params = {});
    [[nodiscard]] qint64 lastInsertId();

    // Statements run from here on are interrupted once `ms` have passed (a DbError, with
    // ranOutOfTime() true); 0 lifts the limit.
    void limitTime(int ms);
    [[nodiscard]] bool ranOutOfTime() const { return m_ranOutOfTime; }

    void begin(bool immediate);
    void commit();
    void rollback();

private:
    void migrate();

    QString m_connection;
    QSqlDatabase m_db;
    qint64 m_lastInsertId = 0;
    QDeadlineTimer m_deadline;
    bool m_ranOutOfTime = false;
};

// Commits on commit(), rolls back when left without it.
class Transaction
{
public:
    Transaction(Database& db, bool immediate);
    ~Transaction();
    void commit();

private:
    Database& m_db;
    bool m_open = true;
};

} // namespace kavro
