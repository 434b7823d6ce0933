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

// Past this many distinct terms a query costs more than it can be worth.
constexpr int kMaxSearchTerms = 16;

[[nodiscard]] SearchQuery parseSearchQuery(const QString& text);
// The index terms for the words and phrases, each once (case aside); every piece quoted, so no
// input is syntax. A word's last piece matches as a prefix when it has two characters or more.
[[nodiscard]] QStringList ftsTerms(const SearchQuery& query);
[[nodiscard]] QString ftsExpression(const SearchQuery& query);
// The index's excerpt (message text, whose entities are decoded first) with its match markers as
// <mark>…</mark> (when marked) and everything else entity-escaped.
[[nodiscard]] QString headlineHtml(const QString& excerpt, bool marked);

// {"messages": [...], "filters": {...}} for the member; a 400 "query_too_costly" past the terms cap.
[[nodiscard]] QJsonObject searchMessages(Database& db, const QString& viewer, const QString& text, int limit);

} // namespace kavro
