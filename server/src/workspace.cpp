/*
 * Keeps workspace settings as key/value rows in the meta table: the name and tenant id are seeded
 * once, then read back through the same lookup as any other key.
 */
#include "workspace.h"

#include "database.h"
#include "util.h"

namespace kavro {

void ensureWorkspace(Database& db, const QString& name)
{
    db.exec(QStringLiteral("INSERT OR IGNORE INTO meta(key, value) VALUES ('workspace_name', ?)"), {name});
    // newId() runs on each call, but an existing row wins, so the tenant id stays stable across
    // restarts.
    db.exec(QStringLiteral("INSERT OR IGNORE INTO meta(key, value) VALUES ('tenant_id', ?)"), {newId("T")});
}

QString metaValue(Database& db, const QString& key)
{
    return db.value(QStringLiteral("SELECT value FROM meta WHERE key = ?"), {key}).toString();
}

void setMetaValue(Database& db, const QString& key, const QString& value)
{
    db.exec(QStringLiteral("INSERT INTO meta(key, value) VALUES (?, ?)"
                           " ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
            {key, value});
}

QString workspaceName(Database& db)
{
    const QString name = metaValue(db, QStringLiteral("workspace_name"));
    return name.isEmpty() ? QStringLiteral("Vennick") : name;
}

QString tenantId(Database& db)
{
    return metaValue(db, QStringLiteral("tenant_id"));
}

} // namespace kavro
