#pragma once
// Ordering of dotted release versions as the update manifest writes them.

#include <QList>
#include <QString>

namespace ostrel {

// The numeric pieces of a version: trimmed, one leading "v"/"V" dropped, build ("+...") and
// pre-release ("-...") suffixes cut, split on "."; a piece that is not a number counts as 0.
[[nodiscard]] QList<int> versionParts(const QString& version);

// Negative, zero or positive as a is older than, equal to or newer than b; missing pieces count as 0.
[[nodiscard]] int compareVersions(const QString& a, const QString& b);

// True when remote names a newer release than running.
[[nodiscard]] bool isNewerVersion(const QString& remote, const QString& running);

} // namespace ostrel
