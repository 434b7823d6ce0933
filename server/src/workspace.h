#pragma once
// Workspace-wide settings kept in the meta table: its name and tenant id.

#include <QString>

namespace kavro {

class Database;

// Gives a fresh data directory its name and tenant id; keeps existing ones.
void ensureWorkspace(Database& db, const QString& name = QStringLiteral("Vennick"));
[[nodiscard]] QString workspaceName(Database& db);
[[nodiscard]] QString tenantId(Database& db);
[[nodiscard]] QString metaValue(Database& db, const QString& key);
void setMetaValue(Database& db, const QString& key, const QString& value);

} // namespace kavro
