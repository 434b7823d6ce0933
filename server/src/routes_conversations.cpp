// Conversations: the member's list, history, opening and read state, channels, direct messages,
// members, stars and recent activity.

#include "hub.h"
#include "server.h"
#include "views.h"

#include <QRegularExpression>

#include <algorithm>

namespace kavro {

namespace {

const QString kMarked = QStringLiteral("conversation_marked");

// Shared by open, markRead and readAll, so a moved read marker reaches the member's clients in one
// shape whichever request moved it.
QJsonObject markedEvent(const QString& channel, const QString& ts)
{
    return {{"type", kMarked}, {"channel", channel}, {"ts", ts}};
}

// Refuses a malformed timestamp before it is used. The handlers order timestamps by comparing them
// as text, in SQL and in C++, and a value in another format would sort in the wrong place.
QString requireTs(Ctx& ctx, const QString& key)
{
    const QString ts = ctx.body().string(key);
    if (!isTs(ts))
        fail(400, QStringLiteral("invalid_ts"));
    return ts;
}

// The caller's own read marker in the conversation. An empty marker sorts before every timestamp,
// so all counted messages from others are then unread.
QString lastReadOf(Ctx& ctx, const QString& id)
{
    return ctx.db
        .value(QStringLiteral("SELECT last_read FROM members WHERE conversation_id = ? AND user_id = ?"),
               {id, ctx.me})
        .toString();
}

Response list(Ctx& ctx)
{
    return Response::json({{"conversations", conversationsFor(ctx.db, ctx.me)}});
}

// Returns one page, oldest message first. An empty "before" switches its filter off and gives the
// newest page; passing the ts of the oldest message received gives the page before it. Rows with
// counted = 0 are left out.
Response history(Ctx& ctx)
{
    const ConversationRef c = requireConversation(ctx, ctx.arg(0));
    const int limit = ctx.queryInt(QStringLiteral("limit"), 50, 1, 200);
    // "before" pages back: only messages strictly older than that ts (bound, never spliced in).
    const QString before = ctx.req.query.queryItemValue(QStringLiteral("before"), QUrl::FullyDecoded);
    // Deleted messages stay as placeholders only while replies hang off them.
    Rows rows =
        ctx.db.rows(QStringLiteral("SELECT %1 FROM messages m WHERE conversation_id = ? AND counted = 1"
                                   " AND (? = '' OR ts < ?)"
                                   " AND (deleted_at IS NULL OR EXISTS(SELECT 1 FROM messages r"
                                   "  WHERE r.conversation_id = m.conversation_id AND r.thread_ts = m.ts"
                                   "  AND r.deleted_at IS NULL))"
                                   " ORDER BY ts DESC LIMIT ?")
                        .arg(messageColumns()),
                    {c.id, before, before, limit + 1});
    // The query asks for one row more than the page holds. With limit 50, a 51st row proves that
    // older messages exist; it comes last in newest-first order, so it is the one dropped, and the
    // next page starts with it.
    const bool hasMore = rows.size() > limit;
    if (hasMore)
        rows.removeLast();
    // Must come after the extra row is removed: once reversed, the last row would be the newest
    // message.
    std::reverse(rows.begin(), rows.end());
    QJsonArray messages;
    for (const Row& r : rows)
        messages.append(messageJson(ctx.db, r, ctx.me));
    return Response::json({{"messages", messages}, {"has_more", hasMore}});
}

// Decides where the client starts reading and, depending on the member's preference, marks the
// conversation read. The unread list is taken against the old marker before that marker moves; the
// other way round, the divider would always be empty.
Response open(Ctx& ctx)
{
    const ConversationRef c = requireConversation(ctx, ctx.arg(0));
    const QString lastRead = lastReadOf(ctx, c.id);
    // The member's own messages are not unread to them. With the marker at 100, messages from
    // others at 101 and 103 and an own one at 102 give a count of 2 and a divider at 101, while
    // marking read moves the marker to 103.
    const QStringList unread =
        ctx.db.column(QStringLiteral("SELECT ts FROM messages WHERE conversation_id = ? AND counted = 1"
                                     " AND deleted_at IS NULL AND ts > ? AND user_id <> ? ORDER BY ts"),
                      {c.id, lastRead, ctx.me});
    const QString latest = latestTs(ctx.db, c.id);
    const QString mode = prefsFor(ctx.db, ctx.me).value("mark_as_read").toString();
    // The oldest unread message, or an empty string when there is none, since value() does not
    // fail on an empty list.
    const QString divider = unread.value(0);

    QJsonObject plan{{"divider_ts", divider}, {"mark_as_read", mode}, {"unread_at_open", int(unread.size())}};
    // Only this mode starts at the first unread message, and it falls back to the newest when
    // nothing is unread. The other modes start at the newest.
    if (mode == QLatin1String("left_off_and_read")) {
        plan.insert("start_at", divider);
        plan.insert("start_at_newest", divider.isEmpty());
    } else {
        plan.insert("start_at", QString());
        plan.insert("start_at_newest", true);
    }
    QString newLastRead = lastRead;
    // One mode alone keeps messages unread; any other value, an unknown one included, marks the
    // conversation read.
    const bool markRead = mode != QLatin1String("newest_keep_unread");
    // The marker is written and announced only if it moves forward, so opening a conversation that
    // is already read causes no write and no event.
    if (markRead && latest > lastRead) {
        newLastRead = latest;
        ctx.db.exec(
            QStringLiteral("UPDATE members SET last_read = ? WHERE conversation_id = ? AND user_id = ?"),
            {newLastRead, c.id, ctx.me});
        ctx.send({ctx.me}, markedEvent(c.id, newLastRead));
    }
    // Reports what the mode asked for, not whether the marker moved: it is true even if the
    // conversation was already read.
    plan.insert("marked_read", markRead);
    plan.insert("last_read", newLastRead);
    return Response::json({{"open", plan}});
}

Response markRead(Ctx& ctx)
{
    const ConversationRef c = requireConversation(ctx, ctx.arg(0));
    const QString ts = requireTs(ctx, QStringLiteral("ts"));
    // The marker only moves forward: a late, older mark changes nothing.
    if (ctx.db.exec(
            QStringLiteral("UPDATE members SET last_read = ? WHERE conversation_id = ? AND user_id = ?"
                           " AND last_read < ?"),
            {ts, c.id, ctx.me, ts}) > 0)
        ctx.send({ctx.me}, markedEvent(c.id, ts));
    // Read again, not echoed: with the marker at 105, a late request for 103 updates no row, sends
    // no event and is answered with 105.
    return Response::json({{"ok", true}, {"last_read", lastReadOf(ctx, c.id)}});
}

// Unlike markRead, this sets the marker unconditionally, because its purpose is to move it back.
// With counted messages at 101, 103 and 105, marking 103 unread puts the marker at 101, so 103 and
// 105 lie after it.
Response markUnread(Ctx& ctx)
{
    const ConversationRef c = requireConversation(ctx, ctx.arg(0));
    const QString ts = requireTs(ctx, QStringLiteral("ts"));
    // Unread from this message on: the marker goes to the counted message before it.
    const QString before = ctx.db
                               .value(QStringLiteral("SELECT MAX(ts) FROM messages WHERE conversation_id = ?"
                                                     " AND counted = 1 AND ts < ?"),
                                      {c.id, ts})
                               .toString();
    // If no counted message precedes ts, MAX yields no value and before is empty, which puts the
    // marker ahead of the whole conversation.
    ctx.db.exec(QStringLiteral("UPDATE members SET last_read = ? WHERE conversation_id = ? AND user_id = ?"),
                {before, c.id, ctx.me});
    // This event names only the conversation and not the new marker, unlike the one sent when
    // messages are read.
    ctx.send({ctx.me}, {{"type", "conversation_updated"}, {"channel", c.id}});
    return Response::json({{"ok", true}, {"last_read", before}});
}

// Moves the marker to the newest counted, undeleted message in each of the member's conversations.
// One query fetches both the target and whether anything was unread, before any marker changes.
Response readAll(Ctx& ctx)
{
    const Rows rows = ctx.db.rows(
        QStringLiteral(
            "SELECT m.conversation_id AS id, m.last_read,"
            " (SELECT MAX(g.ts) FROM messages g WHERE g.conversation_id = m.conversation_id"
            "  AND g.counted = 1 AND g.deleted_at IS NULL) AS latest,"
            " EXISTS(SELECT 1 FROM messages g WHERE g.conversation_id = m.conversation_id"
            "  AND g.counted = 1 AND g.deleted_at IS NULL AND g.ts > m.last_read AND g.user_id <> m.user_id)"
            "  AS has_unread"
            " FROM members m WHERE m.user_id = ?"),
        {ctx.me});
    int cleared = 0;
    for (const Row& r : rows) {
        const QString latest = r.value("latest").toString();
        // Skips conversations with no such message and those already read up to it, so neither
        // gets a write or an event.
        if (latest.isEmpty() || latest <= r.value("last_read").toString())
            continue;
        const QString id = r.value("id").toString();
        ctx.db.exec(
            QStringLiteral("UPDATE members SET last_read = ? WHERE conversation_id = ? AND user_id = ?"),
            {latest, id, ctx.me});
        ctx.send({ctx.me}, markedEvent(id, latest));
        // The newest message may be the member's own. The marker still moves past it, but the
        // conversation counts as cleared only if someone else's message was unread.
        if (r.value("has_unread").toBool())
            ++cleared;
    }
    return Response::json({{"ok", true}, {"cleared", cleared}});
}

// Creates a channel with the caller as its first member. Every argument is checked before the
// first insert, so a refused request leaves nothing behind.
Response create(Ctx& ctx)
{
    static const QRegularExpression valid(QStringLiteral("^[a-z0-9_-]{1,80}$"));
    // Trimming matters to the pattern as well: "$" also matches before a final line break, which
    // is gone by the time the name is checked.
    const QString name = ctx.body().string(QStringLiteral("name")).trimmed();
    const bool isPrivate = ctx.body().optBool(QStringLiteral("is_private"), false);
    const QString topic = ctx.body().optString(QStringLiteral("topic"));
    const QString purpose = ctx.body().optString(QStringLiteral("purpose"));
    if (!valid.match(name).hasMatch())
        fail(400, QStringLiteral("invalid_name"));
    if (topic.size() > 250 || purpose.size() > 250)
        fail(400, QStringLiteral("invalid_arguments"),
             QStringLiteral("topic and purpose: at most 250 characters"));
    // The name must be free among all channels, private and archived ones included, so archiving a
    // channel does not release its name.
    if (ctx.db
            .value(QStringLiteral("SELECT COUNT(*) FROM conversations WHERE kind = 'channel' AND name = ?"),
                   {name})
            .toInt() > 0)
        fail(409, QStringLiteral("name_taken"));
    const QString id = newId(QStringLiteral("C"));
    const qint64 now = nowMs();
    ctx.db.exec(
        QStringLiteral("INSERT INTO conversations(id, kind, name, is_private, topic, purpose, created_by,"
                       " created_at) VALUES (?, 'channel', ?, ?, ?, ?, ?, ?)"),
        {id, name, isPrivate ? 1 : 0, topic, purpose, ctx.me, now});
    ctx.db.exec(QStringLiteral("INSERT INTO members(conversation_id, user_id, joined_at) VALUES (?, ?, ?)"),
                {id, ctx.me, now});
    // A private channel is announced to its creator alone, a public one to everybody online. The
    // creator is added explicitly so that the list does not depend on their being connected.
    const QStringList told = isPrivate ? QStringList{ctx.me} : ctx.server.hub().onlineUsers() << ctx.me;
    ctx.send(told, {{"type", "channel_created"}, {"channel", id}});
    return Response::json({{"ok", true}, {"conversation", conversationFor(ctx.db, ctx.me, id)}});
}

// Lists the channels the caller may see: public ones, plus private ones they belong to. Archived
// channels and direct messages are left out. The caller's id is bound twice, first for is_member
// and then for the private-channel test, so the order of the bound values must follow the SQL.
Response browse(Ctx& ctx)
{
    const Rows rows = ctx.db.rows(
        QStringLiteral(
            "SELECT c.id, c.name, c.topic, c.purpose, c.is_private,"
            " (SELECT COUNT(*) FROM members x WHERE x.conversation_id = c.id) AS member_count,"
            " EXISTS(SELECT 1 FROM members x WHERE x.conversation_id = c.id AND x.user_id = ?) AS is_member"
            " FROM conversations c WHERE c.kind = 'channel' AND c.is_archived = 0"
            " AND (c.is_private = 0 OR EXISTS(SELECT 1 FROM members x WHERE x.conversation_id = c.id"
            "  AND x.user_id = ?)) ORDER BY c.name"),
        {ctx.me, ctx.me});
    QJsonArray channels;
    for (const Row& r : rows) {
        channels.append(QJsonObject{{"id", r.value("id").toString()},
                                    {"kind", "channel"},
                                    {"name", r.value("name").toString()},
                                    {"topic", r.value("topic").toString()},
                                    {"purpose", r.value("purpose").toString()},
                                    {"is_private", r.value("is_private").toBool()},
                                    {"member_count", r.value("member_count").toInt()},
                                    {"is_member", r.value("is_member").toBool()}});
    }
    return Response::json({{"channels", channels}});
}

Response join(Ctx& ctx)
{
    // The last argument admits callers who are not members yet, which the branch below depends on.
    const ConversationRef c = requireConversation(ctx, ctx.arg(0), false);
    // Joining again succeeds without a second row or event. The archive check sits inside the
    // branch, so it stops new members but not existing ones.
    if (!c.isMember) {
        if (c.isArchived)
            fail(403, QStringLiteral("is_archived"));
        // The marker starts at the latest message, so the history from before joining does not
        // show up as unread.
        ctx.db.exec(QStringLiteral("INSERT INTO members(conversation_id, user_id, last_read, joined_at)"
                                   " VALUES (?, ?, ?, ?)"),
                    {c.id, ctx.me, latestTs(ctx.db, c.id), nowMs()});
        // Sent after the insert, when the new member is already in the table.
        ctx.sendToMembers(c.id, {{"type", "membership_changed"}, {"channel", c.id}});
    }
    return Response::json({{"ok", true}, {"conversation", conversationFor(ctx.db, ctx.me, c.id)}});
}

// Finds or creates the one conversation for a set of people. The caller is added, duplicates are
// removed and the ids sorted, so the same people give the same key in whatever order they were
// named: U2 asking for U3, U1, U3 gives "U1,U2,U3".
Response openDm(Ctx& ctx)
{
    QStringList people = ctx.body().stringList(QStringLiteral("users"));
    people.append(ctx.me);
    people.removeDuplicates();
    std::sort(people.begin(), people.end());
    // The limit of 9 includes the caller and applies after duplicates are gone. An empty list
    // leaves the caller alone, which opens a conversation with themselves.
    if (people.size() > 9)
        fail(400, QStringLiteral("too_many_users"), QStringLiteral("at most 8 other members"));
    for (const QString& u : std::as_const(people)) {
        // The format is tested before the id reaches the query, and the bot is refused just like
        // an unknown user. One bad id rejects the whole request before anything is created.
        if (!isPlainId(u) || u == kBotId ||
            ctx.db.value(QStringLiteral("SELECT COUNT(*) FROM users WHERE id = ?"), {u}).toInt() == 0)
            fail(404, QStringLiteral("user_not_found"));
    }
    const QString key = people.join(QLatin1Char(','));
    QString id =
        ctx.db.value(QStringLiteral("SELECT id FROM conversations WHERE member_key = ?"), {key}).toString();
    // An existing conversation is returned as it is, with no new rows and no event; only the first
    // request for these people announces it.
    if (id.isEmpty()) {
        // Three or more people, the caller included, make a group with a "G" id and kind mpim; one
        // or two make a "D" id and kind im.
        const bool group = people.size() > 2;
        id = newId(group ? QStringLiteral("G") : QStringLiteral("D"));
        const qint64 now = nowMs();
        ctx.db.exec(QStringLiteral(
                        "INSERT INTO conversations(id, kind, is_private, created_by, created_at, member_key)"
                        " VALUES (?, ?, 1, ?, ?, ?)"),
                    {id, group ? QStringLiteral("mpim") : QStringLiteral("im"), ctx.me, now, key});
        for (const QString& u : std::as_const(people)) {
            ctx.db.exec(
                QStringLiteral("INSERT INTO members(conversation_id, user_id, joined_at) VALUES (?, ?, ?)"),
                {id, u, now});
        }
        ctx.send(people, {{"type", "channel_created"}, {"channel", id}});
    }
    return Response::json({{"ok", true}, {"conversation", conversationFor(ctx.db, ctx.me, id)}});
}

Response members(Ctx& ctx)
{
    const ConversationRef c = requireConversation(ctx, ctx.arg(0));
    const QStringList ids = memberIds(ctx.db, c.id);
    QJsonArray out;
    for (const QString& id : ids)
        out.append(QJsonObject{{"user", id}});
    return Response::json({{"members", out}, {"member_count", int(ids.size())}});
}

Response star(Ctx& ctx)
{
    const ConversationRef c = requireConversation(ctx, ctx.arg(0));
    // OR IGNORE skips an insert that breaks a uniqueness rule, so a repeated star is no error and
    // the earlier row keeps its starred_at, which decides its place in the list.
    ctx.db.exec(
        QStringLiteral("INSERT OR IGNORE INTO stars(user_id, conversation_id, starred_at) VALUES (?, ?, ?)"),
        {ctx.me, c.id, nowMs()});
    return Response::ok();
}

Response unstar(Ctx& ctx)
{
    const ConversationRef c = requireConversation(ctx, ctx.arg(0));
    // Removing a star that is not there deletes no row and still answers ok, so the request can be
    // repeated.
    ctx.db.exec(QStringLiteral("DELETE FROM stars WHERE user_id = ? AND conversation_id = ?"),
                {ctx.me, c.id});
    return Response::ok();
}

// The join hides stars on conversations the member no longer belongs to without deleting them, so
// they reappear after rejoining. The rowid settles the order of stars set in the same millisecond.
Response stars(Ctx& ctx)
{
    const QStringList ids =
        ctx.db.column(QStringLiteral("SELECT s.conversation_id FROM stars s JOIN members m"
                                     " ON m.conversation_id = s.conversation_id AND m.user_id = s.user_id"
                                     " WHERE s.user_id = ? ORDER BY s.starred_at, s.rowid"),
                      {ctx.me});
    return Response::json({{"conversation_ids", QJsonArray::fromStringList(ids)}});
}

// Lists the caller's conversations with any message newer than the cutoff. Deleted and uncounted
// messages qualify too, as the query filters on time alone.
Response active(Ctx& ctx)
{
    const int days = ctx.queryInt(QStringLiteral("days"), 30, 1, 3650);
    // Days become milliseconds, and the result is scaled to microseconds. The cast is needed: 30
    // days are 2,592,000,000 ms, more than a 32-bit int can hold.
    const QString since = tsFromMicros((nowMs() - qint64(days) * 86400000) * 1000);
    const QStringList ids =
        ctx.db.column(QStringLiteral("SELECT m.conversation_id FROM members m WHERE m.user_id = ?"
                                     " AND EXISTS(SELECT 1 FROM messages g"
                                     "  WHERE g.conversation_id = m.conversation_id AND g.ts > ?)"
                                     " ORDER BY m.conversation_id"),
                      {ctx.me, since});
    QJsonArray out;
    for (const QString& id : ids)
        out.append(QJsonObject{{"id", id}});
    return Response::json({{"conversations", out}});
}

} // namespace

// The {id} segment is what the handlers read as ctx.arg(0). The fixed browse path cannot be
// mistaken for an id, since each route with {id} has one more segment after it.
void addConversationRoutes(Router& r)
{
    r.get("/kavro/conversations", list);
    r.post("/kavro/conversations", create);
    r.get("/kavro/conversations/browse", browse);
    r.get("/kavro/conversations/{id}/history", history);
    r.post("/kavro/conversations/{id}/open", open);
    r.post("/kavro/conversations/{id}/read", markRead);
    r.post("/kavro/conversations/{id}/unread", markUnread);
    r.post("/kavro/read-all", readAll);
    r.post("/kavro/conversations/{id}/join", join);
    r.post("/kavro/dm", openDm);
    r.get("/kavro/conversations/{id}/members", members);
    r.put("/kavro/conversations/{id}/star", star);
    r.del("/kavro/conversations/{id}/star", unstar);
    r.get("/kavro/stars", stars);
    r.get("/kavro/active-conversations", active);
}

} // namespace kavro
