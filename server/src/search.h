#pragma once
// Message search over the full-text index: words (prefix matches), "exact phrases", in:#channel
// and from:@member, limited to the conversations the member belongs to.

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace kavro {

class Database;

struct SearchQuery
{
    QStringList words;
    QStringList phrases;
    QStringList in;   // channel names, without "#"
    QStringList from; // as typed, without "@"
};

[[nodiscard]] SearchQuery parseSearchQuery(const QString& text);
// The index expression for the words and phrases; every piece quoted, so no input is syntax.
[[nodiscard]] QString ftsExpression(const SearchQuery& query);
// The index's excerpt (message text, whose entities are decoded first) with its match markers as
// <mark>…</mark> (when marked) and everything else entity-escaped.
[[nodiscard]] QString headlineHtml(const QString& excerpt, bool marked);

// {"messages": [...], "filters": {...}} for the member.
[[nodiscard]] QJsonObject searchMessages(Database& db, const QString& viewer, const QString& text, int limit);

} // namespace kavro
