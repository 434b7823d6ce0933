#pragma once
// What the search panel derives from a search's answer: the filter chips and a hit's time.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace ostrel {

// One chip per filter the server recognised, "{key}:{value}": a list value gives one chip per
// element, null gives none, and "terms" (the plain words) is never shown. The map's keys come in
// the order the server writes them ("in", then "from"), any others after those, alphabetically.
[[nodiscard]] QStringList searchFilterChips(const QJsonObject& filters);

// A hit's time: its ts cut at the first "." (unless the "." comes first), read as whole seconds
// since the epoch (0 when unreadable), in local time.
[[nodiscard]] QDateTime searchHitTime(const QString& ts);

} // namespace ostrel
