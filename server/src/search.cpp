/*
 * Turns the text a member typed into one parameterised SQL query and its rows into JSON hits,
 * newest first. searchMessages drives the rest: parseSearchQuery sorts the text into words,
 * phrases and in:/from: filters, ftsTerms makes quoted index terms of the first two, and
 * headlineHtml renders each excerpt. Typed text reaches SQL only as bound values; the statement
 * itself varies just in its clauses and its number of placeholders.
 */
#include "search.h"

#include "database.h"
#include "util.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

namespace kavro {

namespace {

// Private-use characters mark the matches inside the index's excerpt; text that already holds
// them is shown unmarked rather than mis-marked.
const QChar kOpen(0xE000);
const QChar kClose(0xE001);

// For n = 3 this gives "?, ?, ?", one mark for each value the caller binds afterwards.
QString placeholders(qsizetype n)
{
    QStringList q;
    for (qsizetype i = 0; i < n; ++i)
        q.append(QStringLiteral("?"));
    return q.join(QStringLiteral(", "));
}

// Doubles the inner quotes, so a"b becomes "a""b". Inside quotes the index's query language reads
// words such as OR and NOT as plain text.
QString quoted(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

} // namespace

SearchQuery parseSearchQuery(const QString& text)
{
    // The closing quote is optional: an unfinished phrase runs to the end of the text. Anything
    // else is cut at white space.
    static const QRegularExpression token(QStringLiteral("\"([^\"]*)\"?|(\\S+)"));
    static const QRegularExpression wordChar(QStringLiteral("[\\p{L}\\p{N}]"));
    static const QRegularExpression mention(QStringLiteral("^<@([A-Za-z0-9_-]+)>$"));
    SearchQuery q;
    auto it = token.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Group 1 has a start of -1 when it took no part. Testing the start, not the text, keeps
        // an empty "" in the phrase branch, where it is dropped for having no letter or digit.
        if (m.capturedStart(1) >= 0) {
            const QString phrase = m.captured(1).simplified();
            if (phrase.contains(wordChar))
                q.phrases.append(phrase);
            continue;
        }
        const QString word = m.captured(2);
        // The size test lets a bare "in:" fall through and become an ordinary word, while "in:#"
        // gets in here and is dropped as an empty name.
        if (word.startsWith(QLatin1String("in:"), Qt::CaseInsensitive) && word.size() > 3) {
            QString name = word.mid(3);
            if (name.startsWith(QLatin1Char('#')))
                name = name.mid(1);
            if (!name.isEmpty())
                q.in.append(name.toLower());
        } else if (word.startsWith(QLatin1String("from:"), Qt::CaseInsensitive) && word.size() > 5) {
            // Both from:<@U12> and from:@U12 give "U12". Case is kept, since the id is later
            // compared exactly.
            QString who = word.mid(5);
            const QRegularExpressionMatch id = mention.match(who);
            if (id.hasMatch())
                who = id.captured(1);
            else if (who.startsWith(QLatin1Char('@')))
                who = who.mid(1);
            if (!who.isEmpty())
                q.from.append(who);
        } else if (word.contains(wordChar)) {
            q.words.append(word);
        }
    }
    return q;
}

QStringList ftsTerms(const SearchQuery& query)
{
    // Splits on whatever wordChar does not accept, so each word the parser kept yields at least
    // one piece.
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}]+"));
    QStringList parts;
    QSet<QString> seen;
    // The lower-cased key includes the quotes and the star: the word plan ("plan"*) and the phrase
    // "plan" stay two terms, while Plan and plan are one, in the spelling seen first.
    const auto add = [&](const QString& part) {
        if (!seen.contains(part.toLower())) {
            seen.insert(part.toLower());
            parts.append(part);
        }
    };
    for (const QString& w : query.words) {
        // Split like the index does ("e-mail" is two tokens); the last piece matches as a prefix,
        // unless it is a single character, which would match most of the index.
        const QStringList pieces = w.split(separators, Qt::SkipEmptyParts);
        // "e-mail" gives "e" and "mail"*, and "plan-b" gives "plan" and "b" without a star.
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const bool prefix = i + 1 == pieces.size() && pieces[i].size() >= 2;
            add(quoted(pieces[i]) + (prefix ? QStringLiteral("*") : QString()));
        }
    }
    for (const QString& p : query.phrases)
        add(quoted(p));
    return parts;
}

// A space between terms means that all of them must match.
QString ftsExpression(const SearchQuery& query)
{
    return ftsTerms(query).join(QLatin1Char(' '));
}

QString headlineHtml(const QString& wireExcerpt, bool marked)
{
    // Message text carries the markup's three entities; the headline escapes the decoded text once.
    QString excerpt = wireExcerpt;
    // The ampersand is decoded last: "&amp;lt;" must become "&lt;", and decoding it first would
    // turn it into "<".
    excerpt.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
    QString out;
    out.reserve(excerpt.size() + 32);
    for (const QChar ch : excerpt) {
        // When marked is false, the two marker characters fall through to the last branch and are
        // copied as they are.
        if (marked && ch == kOpen)
            out += QLatin1String("<mark>");
        else if (marked && ch == kClose)
            out += QLatin1String("</mark>");
        else if (ch == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (ch == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (ch == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += ch;
    }
    return out;
}

// Builds the SQL and its parameters side by side: each clause appends its values in the order of
// its question marks, so text and list must grow together. The join on members keeps out
// conversations the viewer is not in.
QJsonObject searchMessages(Database& db, const QString& viewer, const QString& text, int limit)
{
    const SearchQuery q = parseSearchQuery(text);
    QJsonObject filters{{"terms", QJsonArray::fromStringList(q.words + q.phrases)}};
    if (!q.in.isEmpty())
        filters.insert("in", QJsonArray::fromStringList(q.in));
    if (!q.from.isEmpty())
        filters.insert("from", QJsonArray::fromStringList(q.from));
    const QStringList terms = ftsTerms(q);
    // The cap counts pieces after splitting, so "a-b-c" alone uses three terms.
    if (terms.size() > kMaxSearchTerms)
        fail(400, QStringLiteral("query_too_costly"),
             QStringLiteral("at most %1 different terms").arg(kMaxSearchTerms));
    const QString expression = terms.join(QLatin1Char(' '));
    // Text such as "!!" leaves nothing to look for and returns no hits, rather than every message
    // the viewer can read.
    if (expression.isEmpty() && q.in.isEmpty() && q.from.isEmpty())
        return {{"messages", QJsonArray()}, {"filters", filters}};

    QString sql;
    QVariantList params;
    if (!expression.isEmpty()) {
        sql = QStringLiteral(
            "SELECT m.ts, m.conversation_id, m.user_id, m.text, m.thread_ts, c.kind, c.name, c.is_private,"
            " snippet(messages_fts, 0, ?, ?, '…', 40) AS excerpt"
            " FROM messages_fts JOIN messages m ON m.id = messages_fts.rowid"
            " JOIN conversations c ON c.id = m.conversation_id"
            " JOIN members mm ON mm.conversation_id = m.conversation_id AND mm.user_id = ?"
            " WHERE messages_fts MATCH ? AND m.deleted_at IS NULL");
        params = {QString(kOpen), QString(kClose), viewer, expression};
    } else {
        // With only filters there is nothing to match, so the index is left out and the whole text
        // serves as the excerpt.
        sql = QStringLiteral(
            "SELECT m.ts, m.conversation_id, m.user_id, m.text, m.thread_ts, c.kind, c.name, c.is_private,"
            " m.text AS excerpt FROM messages m JOIN conversations c ON c.id = m.conversation_id"
            " JOIN members mm ON mm.conversation_id = m.conversation_id AND mm.user_id = ?"
            " WHERE m.deleted_at IS NULL AND m.text <> ''");
        params = {viewer};
    }
    // Several in: filters are alternatives, and only channels can match them.
    if (!q.in.isEmpty()) {
        sql += QStringLiteral(" AND c.kind = 'channel' AND lower(c.name) IN (%1)")
                   .arg(placeholders(q.in.size()));
        for (const QString& n : q.in)
            params.append(n);
    }
    if (!q.from.isEmpty()) {
        // A member named by id, display name, real name or the part of the e-mail before the "@".
        QStringList clauses;
        for (const QString& who : q.from) {
            clauses.append(QStringLiteral(
                "(u.id = ? OR lower(u.display_name) = lower(?) OR lower(u.real_name) = lower(?)"
                " OR lower(u.email) LIKE lower(?) || '@%' ESCAPE '\\')"));
            // Backslashes are escaped first, or the ones added for % and _ would be doubled.
            // "ann_b" becomes "ann\_b", which matches ann_b@ but not annxb@.
            QString local = who;
            local.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
                .replace(QLatin1Char('%'), QLatin1String("\\%"))
                .replace(QLatin1Char('_'), QLatin1String("\\_"));
            params << who << who << who << local;
        }
        sql +=
            QStringLiteral(" AND m.user_id IN (SELECT u.id FROM users u WHERE %1)").arg(clauses.join(" OR "));
    }
    sql += QStringLiteral(" ORDER BY m.ts DESC LIMIT ?");
    params.append(limit);

    QJsonArray hits;
    for (const Row& r : db.rows(sql, params)) {
        const QString body = r.value("text").toString();
        // If the body itself holds a marker character, the index's marks cannot be told apart from
        // it, so the whole body replaces the excerpt.
        const bool clean = !body.contains(kOpen) && !body.contains(kClose);
        const QString excerpt = clean ? r.value("excerpt").toString() : body;
        hits.append(QJsonObject{{"channel", r.value("conversation_id").toString()},
                                {"channel_name", r.value("name").toString()},
                                {"kind", r.value("kind").toString()},
                                {"ts", r.value("ts").toString()},
                                {"thread_ts", r.value("thread_ts").toString()},
                                {"user", r.value("user_id").toString()},
                                {"text", body},
                                {"headline", headlineHtml(excerpt, clean)},
                                {"is_private", r.value("is_private").toBool()}});
    }
    return {{"messages", hits}, {"filters", filters}};
}

} // namespace kavro
