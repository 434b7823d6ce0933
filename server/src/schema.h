#pragma once
// The schema as a list of migrations: migration N (1-based) brings the file to schema version N.
// Released migrations are never edited; a change to the schema is a new entry at the end.

#include <QStringList>

#include <vector>

namespace kavro {

const std::vector<QStringList>& migrations();

} // namespace kavro
