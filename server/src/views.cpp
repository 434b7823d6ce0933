/*
 * Runs SQL through Database and shapes the rows into JSON, while fail() cuts a request short when
 * something is absent or hidden. A route calls requireConversation() before requireMessage() or
 * requireThreadParent(), because those two match rows without looking at who is asking. The Row
 * they return can go straight to messageJson(), which relies on the column set from
 * messageColumns(). Counts, summaries and expiry are worked out again at each read, so nothing
 * here is cached between calls. postMessage() does the writing: it stores the row, updates the
 * thread follows, then builds the event record from its own arguments.
 */
#include "views.h"

#include "server.h"
#include "util.h"

#include <QJsonDocument>

namespace kavro {

// With no alias the bare names are joined, for a query on messages alone. With alias "g" the list
// starts "g.id AS id, g.conversation_id AS conversation_id", so a join with clashing column names
// still yields rows keyed by the plain names.
QString messageColumns(const QString& alias)
{
    // A field that messageJson() starts to read must be added here too, or rows fetched through
    // this list will lack it.
    static const QStringList columns{"id",        "conversation_id", "ts",        "user_id",
                                     "text",      "subtype",         "thread_ts", "is_broadcast",
                                     "edited_at", "deleted_at",      "blocks",    "client_msg_id"};
    if (alias.isEmpty())
        return columns.join(QStringLiteral(", "));
    QStringList out;
    for (const QString& c : columns)
        out.append(QStringLiteral("%1.%2 AS %2").arg(alias, c));
    return out.join(QStringLiteral(", "));
}

namespace {

// Starts from the viewer's membership row, so conversations they are not in never appear. Unread
// leaves out deleted messages, uncounted ones and the viewer's own. Badge narrows that for
// channels to messages that mention the viewer or use a channel-wide mention; other kinds badge
// each unread message. With 5 unread, 2 of them holding <!here>, a channel gives unread 5 and
// badge 2, a direct message 5 and 5. Muting changes neither number. The text must end in its WHERE
// clause, since conversationsFor() appends to it.
const QString kConversationSelect =
    QStringLiteral("SELECT c.id, c.kind, c.name, c.is_private, c.topic, c.purpose, m.last_read, m.is_muted,"
                   " (SELECT COUNT(*) FROM members x WHERE x.conversation_id = c.id) AS member_count,"
                   " (SELECT MAX(g.ts) FROM messages g WHERE g.conversation_id = c.id AND g.counted = 1"
                   "   AND g.deleted_at IS NULL) AS latest_ts,"
                   " (SELECT COUNT(*) FROM messages g WHERE g.conversation_id = c.id AND g.counted = 1"
                   "   AND g.deleted_at IS NULL AND g.ts > m.last_read AND g.user_id <> m.user_id) AS unread,"
                   " (SELECT COUNT(*) FROM messages g WHERE g.conversation_id = c.id AND g.counted = 1"
                   "   AND g.deleted_at IS NULL AND g.ts > m.last_read AND g.user_id <> m.user_id"
                   "   AND (c.kind <> 'channel' OR instr(g.text, '<@' || m.user_id || '>') > 0"
                   "        OR instr(g.text, '<!channel>') > 0 OR instr(g.text, '<!here>') > 0"
                   "        OR instr(g.text, '<!everyone>') > 0)) AS badge"
                   " FROM members m JOIN conversations c ON c.id = m.conversation_id WHERE m.user_id = ?");

QJsonArray toArray(const QStringList& list)
{
    return QJsonArray::fromStringList(list);
}

} // namespace

// Reads the conversation and the caller's membership in one query, then refuses in a fixed order:
// unknown, hidden, not joined. An archived conversation passes, and isArchived is handed back for
// the caller to act on.
ConversationRef requireConversation(Ctx& ctx, const QString& id, bool mustBeMember)
{
    // The parameters follow the order of the question marks: the member's id belongs to the EXISTS
    // subquery, the conversation id to the outer WHERE.
    const auto row =
        ctx.db.row(QStringLiteral("SELECT c.id, c.kind, c.name, c.is_private, c.is_archived,"
                                  " EXISTS(SELECT 1 FROM members m WHERE m.conversation_id = c.id"
                                  " AND m.user_id = ?) AS is_member"
                                  " FROM conversations c WHERE c.id = ?"),
                   {ctx.me, id});
    if (!row)
        fail(404, QStringLiteral("channel_not_found"));
    ConversationRef c{row->value("id").toString(),        row->value("kind").toString(),
                      row->value("name").toString(),      row->value("is_private").toBool(),
                      row->value("is_archived").toBool(), row->value("is_member").toBool()};
    // Both parts are needed: a direct message is not public even if its is_private is 0.
    const bool publicChannel = c.kind == QLatin1String("channel") && !c.isPrivate;
    if (!c.isMember && !publicChannel)
        fail(404, QStringLiteral("channel_not_found")); // never reveal that it exists
    // Must stay after the hidden check. What reaches this point without membership is a public
    // channel, so a 403 gives away nothing that was concealed. A private channel gets its 404
    // above even when mustBeMember is false.
    if (!c.isMember && mustBeMember)
        fail(403, QStringLiteral("not_in_channel"));
    return c;
}

// Matches on conversation and ts together, so a ts from another conversation is a 404. Deleted
// rows are returned as well; a caller that must not act on them has to test deleted_at.
Row requireMessage(Ctx& ctx, const QString& conversationId, const QString& ts)
{
    const auto row = ctx.db.row(
        QStringLiteral("SELECT %1 FROM messages WHERE conversation_id = ? AND ts = ?").arg(messageColumns()),
        {conversationId, ts});
    if (!row)
        fail(404, QStringLiteral("message_not_found"));
    return *row;
}

// The empty thread_ts condition is what turns replies away. deleted_at is not tested, so a thread
// whose first message was deleted can still be found.
Row requireThreadParent(Ctx& ctx, const QString& conversationId, const QString& ts)
{
    const auto row = ctx.db.row(
        QStringLiteral("SELECT %1 FROM messages WHERE conversation_id = ? AND ts = ? AND thread_ts = ''")
            .arg(messageColumns()),
        {conversationId, ts});
    if (!row)
        fail(404, QStringLiteral("thread_not_found"));
    return *row;
}

// Ordered by joining time with the id as tie-breaker, the same order conversationsFor() uses for
// member_ids.
QStringList memberIds(Database& db, const QString& conversationId)
{
    return db.column(
        QStringLiteral("SELECT user_id FROM members WHERE conversation_id = ? ORDER BY joined_at, user_id"),
        {conversationId});
}

QString storedPresence(Database& db, const QString& userId)
{
    const QString p =
        db.value(QStringLiteral("SELECT presence FROM users WHERE id = ?"), {userId}).toString();
    // An unknown user and an empty stored value both read as "away", so callers get a non-empty
    // string.
    return p.isEmpty() ? QStringLiteral("away") : p;
}

// Uses two queries however many conversations there are: one for the conversations, one for their
// members. Asking for a single conversation the viewer is not in gives an empty array, even for a
// public channel.
QJsonArray conversationsFor(Database& db, const QString& viewer, const QString& onlyId)
{
    QString sql = kConversationSelect;
    QVariantList params{viewer};
    if (!onlyId.isEmpty()) {
        // The select ends in its WHERE condition, so this extends it, and onlyId must be bound
        // after viewer.
        sql += QStringLiteral(" AND c.id = ?");
        params.append(onlyId);
    }
    // Channels come first, then direct messages, then any other kind, oldest first within each
    // group; rowid settles equal creation times.
    sql += QStringLiteral(" ORDER BY CASE c.kind WHEN 'channel' THEN 0 WHEN 'im' THEN 1 ELSE 2 END,"
                          " c.created_at, c.rowid");
    const Rows rows = db.rows(sql, params);

    // Member ids grouped by conversation. Appending in query order keeps each list in joining
    // order.
    QHash<QString, QStringList> members;
    const Rows memberRows =
        onlyId.isEmpty()
            ? db.rows(QStringLiteral("SELECT conversation_id, user_id FROM members WHERE conversation_id IN"
                                     " (SELECT conversation_id FROM members WHERE user_id = ?)"
                                     " ORDER BY joined_at, user_id"),
                      {viewer})
            : db.rows(QStringLiteral("SELECT conversation_id, user_id FROM members WHERE conversation_id = ?"
                                     " ORDER BY joined_at, user_id"),
                      {onlyId});
    for (const Row& m : memberRows)
        members[m.value("conversation_id").toString()].append(m.value("user_id").toString());

    QJsonArray out;
    for (const Row& r : rows) {
        const QString id = r.value("id").toString();
        // is_member can be a constant because the select joins through the viewer's own
        // membership.
        out.append(QJsonObject{
            {"id", id},
            {"kind", r.value("kind").toString()},
            {"name", r.value("name").toString()},
            {"is_private", r.value("is_private").toBool()},
            {"topic", r.value("topic").toString()},
            {"purpose", r.value("purpose").toString()},
            {"member_ids", toArray(members.value(id))},
            {"member_count", r.value("member_count").toInt()},
            {"is_member", true},
            {"last_read", r.value("last_read").toString()},
            {"latest_ts", r.value("latest_ts").toString()},
            {"unread_count_display", r.value("unread").toInt()},
            {"badge_count", r.value("badge").toInt()},
            {"is_muted", r.value("is_muted").toBool()},
        });
    }
    return out;
}

// Gives {} when the viewer is not a member. The id must not be empty, because conversationsFor()
// takes an empty id to mean no filter.
QJsonObject conversationFor(Database& db, const QString& viewer, const QString& id)
{
    const QJsonArray list = conversationsFor(db, viewer, id);
    return list.isEmpty() ? QJsonObject{} : list.first().toObject();
}

// Folds one row per user and emoji name into one entry per name. Rows (wave, A), (heart, B),
// (wave, B) give wave with count 2 and users A, B, then heart with count 1; for viewer A, reacted
// is true on wave alone.
QJsonArray reactionsJson(Database& db, qint64 messageId, const QString& viewer)
{
    const Rows rows = db.rows(
        QStringLiteral("SELECT name, user_id FROM reactions WHERE message_id = ? ORDER BY id"), {messageId});
    // QHash has no stable order, so the names are kept separately in order of first use.
    QStringList order;
    QHash<QString, QStringList> users;
    for (const Row& r : rows) {
        const QString name = r.value("name").toString();
        if (!users.contains(name))
            order.append(name);
        users[name].append(r.value("user_id").toString());
    }
    QJsonArray out;
    for (const QString& name : order) {
        const QStringList& who = users[name];
        out.append(QJsonObject{{"name", name},
                               {"count", int(who.size())},
                               {"users", toArray(who)},
                               {"reacted", !viewer.isEmpty() && who.contains(viewer)}});
    }
    return out;
}

// Expects a row with the columns of messageColumns(). A top-level message costs an extra query for
// its replies, and an undeleted one another for its reactions, so long lists multiply the reads.
QJsonObject messageJson(Database& db, const Row& row, const QString& viewer)
{
    const qint64 id = row.value("id").toLongLong();
    const QString channel = row.value("conversation_id").toString();
    const QString ts = row.value("ts").toString();
    const QString threadTs = row.value("thread_ts").toString();
    // Deletion is a non-null deleted_at. The row stays, so the message keeps its place and thread
    // fields while its text is sent empty.
    const bool deleted = !row.value("deleted_at").isNull();
    QJsonObject m{{"type", "message"},
                  {"channel", channel},
                  {"ts", ts},
                  {"user", row.value("user_id").toString()},
                  {"text", deleted ? QString() : row.value("text").toString()}};
    const QString subtype = row.value("subtype").toString();
    if (!subtype.isEmpty())
        m.insert("subtype", subtype);
    // A reply names its thread, while a top-level message carries a summary of its replies; no
    // record has both.
    if (!threadTs.isEmpty()) {
        m.insert("thread_ts", threadTs);
        m.insert("is_thread_broadcast", row.value("is_broadcast").toBool());
    } else {
        // Sorting by ts makes the last row the latest reply and lists users by their first reply.
        // Undeleted replies from B, C, B give reply_count 3 and reply_users B, C.
        const Rows replies =
            db.rows(QStringLiteral("SELECT user_id, ts FROM messages WHERE conversation_id = ?"
                                   " AND thread_ts = ? AND deleted_at IS NULL ORDER BY ts"),
                    {channel, ts});
        QStringList users;
        for (const Row& r : replies) {
            const QString u = r.value("user_id").toString();
            if (!users.contains(u))
                users.append(u);
        }
        m.insert("reply_count", int(replies.size()));
        m.insert("reply_users", toArray(users));
        if (!replies.isEmpty())
            m.insert("latest_reply", replies.last().value("ts").toString());
    }
    if (!row.value("edited_at").isNull())
        m.insert("edited_at", row.value("edited_at").toString());
    // Returns before blocks are added, since they could repeat the content whose text was just
    // blanked.
    if (deleted) {
        m.insert("deleted_at", row.value("deleted_at").toString());
        m.insert("reactions", QJsonArray());
        return m;
    }
    m.insert("reactions", reactionsJson(db, id, viewer));
    // Blocks are stored as JSON text. Text that does not parse to an array becomes an empty array
    // here.
    const QString blocks = row.value("blocks").toString();
    if (!blocks.isEmpty())
        m.insert("blocks", QJsonDocument::fromJson(blocks.toUtf8()).array());
    if (!row.value("client_msg_id").isNull())
        m.insert("client_msg_id", row.value("client_msg_id").toString());
    return m;
}

// Runs no query of its own: the caller's row must already carry the status columns beside the
// user's.
QJsonObject userJson(Database& db, const Row& row)
{
    Q_UNUSED(db);
    const QVariant expires = row.value("status_expires_at");
    // A null expiry means the status stays until changed. One that expires at exactly the current
    // millisecond is already over, the same boundary statusJson() uses.
    const bool statusLive = !expires.isNull() ? expires.toLongLong() > nowMs() : true;
    return QJsonObject{
        {"id", row.value("id").toString()},
        {"email", row.value("email").toString()},
        {"display_name", row.value("display_name").toString()},
        {"real_name", row.value("real_name").toString()},
        {"status_emoji", statusLive ? row.value("status_emoji").toString() : QString()},
        {"status_text", statusLive ? row.value("status_text").toString() : QString()},
        {"timezone", row.value("timezone").toString()},
    };
}

// Gives {} both for no status and for an expired one. Expiry is decided on reading; the stored row
// is left alone.
QJsonObject statusJson(Database& db, const QString& userId)
{
    const auto row =
        db.row(QStringLiteral("SELECT emoji, text, expires_at FROM statuses WHERE user_id = ?"), {userId});
    if (!row)
        return {};
    const QVariant expires = row->value("expires_at");
    if (!expires.isNull() && expires.toLongLong() <= nowMs())
        return {}; // expired statuses read as cleared
    QJsonObject s{{"emoji", row->value("emoji").toString()}, {"text", row->value("text").toString()}};
    if (!expires.isNull())
        s.insert("expires_at", isoTime(expires.toLongLong()));
    return s;
}

// Participants are listed in joining order. A huddle with nobody in it still gives a full record
// with an empty array, unlike the {} for no huddle.
QJsonObject huddleJson(Database& db, const QString& conversationId)
{
    const auto h = db.row(QStringLiteral("SELECT id, topic, started_by, started_at FROM huddles"
                                         " WHERE conversation_id = ?"),
                          {conversationId});
    if (!h)
        return {};
    QJsonArray participants;
    const Rows rows = db.rows(QStringLiteral("SELECT user_id, is_muted, video_on FROM huddle_participants"
                                             " WHERE huddle_id = ? ORDER BY joined_seq"),
                              {h->value("id")});
    for (const Row& p : rows) {
        participants.append(QJsonObject{{"user", p.value("user_id").toString()},
                                        {"is_muted", p.value("is_muted").toBool()},
                                        {"video_on", p.value("video_on").toBool()}});
    }
    return QJsonObject{{"id", h->value("id").toString()},
                       {"conversation_id", conversationId},
                       {"started_by", h->value("started_by").toString()},
                       {"topic", h->value("topic").toString()},
                       {"started_at", isoTime(h->value("started_at").toLongLong())},
                       {"participants", participants}};
}

QJsonObject fileJson(const Row& row)
{
    QJsonObject file{{"id", row.value("id").toString()},
                     {"channel", row.value("conversation_id").toString()},
                     {"user", row.value("user_id").toString()},
                     {"name", row.value("name").toString()},
                     {"mimetype", row.value("mimetype").toString()},
                     {"size", row.value("size").toLongLong()},
                     {"message_ts", row.value("message_ts").toString()},
                     {"duration_ms", row.value("duration_ms").toLongLong()},
                     {"clip_kind", row.value("clip_kind").toString()},
                     {"has_transcript", row.value("has_transcript").toBool()},
                     {"previewable", row.value("previewable").toBool()},
                     {"created", isoTime(row.value("created_at").toLongLong())}};
    // Only for images whose header gave a size; older records and other files have none.
    const qint64 width = row.value("image_width").toLongLong();
    const qint64 height = row.value("image_height").toLongLong();
    // A NULL column reads as 0, so a record with a width but no height gets neither key, and
    // readers can rely on the two coming together.
    if (width > 0 && height > 0) {
        file.insert(QStringLiteral("image_width"), width);
        file.insert(QStringLiteral("image_height"), height);
    }
    return file;
}

// The defaults also decide which keys exist: a new preference needs an entry here, or its saved
// value is dropped on reading.
QJsonObject prefsFor(Database& db, const QString& userId)
{
    QJsonObject prefs{{"density", "clean"},
                      {"show_typing", true},
                      {"clock_24h", false},
                      {"color_swatches", true},
                      {"nav_labels", true},
                      {"section_order", QJsonArray{"starred", "channels", "dms", "apps"}},
                      {"mark_as_read", "left_off_and_read"},
                      {"formatting_toolbar", true}};
    const QString stored =
        db.value(QStringLiteral("SELECT prefs FROM user_settings WHERE user_id = ?"), {userId}).toString();
    // A missing row, empty text or broken JSON gives an empty object, which leaves the defaults
    // untouched.
    const QJsonObject saved = QJsonDocument::fromJson(stored.toUtf8()).object();
    for (auto it = saved.begin(); it != saved.end(); ++it) {
        // Keys outside the defaults are ignored. Values are copied as stored, whatever their type.
        if (prefs.contains(it.key()))
            prefs.insert(it.key(), it.value());
    }
    return prefs;
}

// MAX over no rows is NULL, which turns into an empty string. The filter has to agree with
// latest_ts in the conversation select, or the two would report different newest messages.
QString latestTs(Database& db, const QString& conversationId)
{
    return db
        .value(QStringLiteral("SELECT MAX(ts) FROM messages WHERE conversation_id = ? AND counted = 1"
                              " AND deleted_at IS NULL"),
               {conversationId})
        .toString();
}

// Makes no access or content checks, so callers do those first. A non-empty threadTs must be the
// ts of an existing message in this conversation, as requireThreadParent() establishes, because
// the follow rows are tied to that message's id.
QJsonObject postMessage(Ctx& ctx, const QString& conversationId, const QString& userId, const QString& text,
                        const QString& subtype, const QString& threadTs, bool broadcast,
                        const QJsonArray& blocks)
{
    // One ts serves the stored row, the replier's read position and the outgoing record, so the
    // three agree.
    const QString ts = nextTs();
    // No blocks are stored as NULL, which messageJson() reads as no "blocks" key.
    const QVariant blocksText =
        blocks.isEmpty() ? QVariant()
                         : QVariant(QString::fromUtf8(QJsonDocument(blocks).toJson(QJsonDocument::Compact)));
    ctx.db.exec(QStringLiteral("INSERT INTO messages(conversation_id, ts, user_id, text, subtype, thread_ts,"
                               " is_broadcast, blocks) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {conversationId, ts, userId, text, subtype, threadTs, broadcast ? 1 : 0, blocksText});
    if (!threadTs.isEmpty()) {
        // The replier and the thread's starter follow the thread; the replier has read it.
        const qint64 parentId =
            ctx.db
                .value(QStringLiteral("SELECT id FROM messages WHERE conversation_id = ? AND ts = ?"),
                       {conversationId, threadTs})
                .toLongLong();
        // For someone already following the thread, the upsert moves last_read up to their own
        // reply, so it does not count as unread to them.
        ctx.db.exec(
            QStringLiteral("INSERT INTO thread_follows(user_id, message_id, last_read) VALUES (?, ?, ?)"
                           " ON CONFLICT(user_id, message_id) DO UPDATE SET last_read = excluded.last_read"),
            {userId, parentId, ts});
        // Ignoring a conflict keeps the starter's existing follow and its last_read. It also
        // leaves the row just written alone when the starter replies to their own thread.
        ctx.db.exec(QStringLiteral("INSERT OR IGNORE INTO thread_follows(user_id, message_id)"
                                   " SELECT user_id, id FROM messages WHERE id = ?"),
                    {parentId});
    }
    // A new message has no replies, reactions or edits yet: its record needs no further reads.
    QJsonObject message{{"type", "message"}, {"channel", conversationId}, {"ts", ts}, {"user", userId},
                        {"text", text},      {"reactions", QJsonArray()}};
    if (!subtype.isEmpty())
        message.insert("subtype", subtype);
    // Has to stay in step with what messageJson() gives for a fresh message, since clients receive
    // both forms. latest_reply is absent in both while there are no replies.
    if (threadTs.isEmpty()) {
        message.insert("reply_count", 0);
        message.insert("reply_users", QJsonArray());
    } else {
        message.insert("thread_ts", threadTs);
        message.insert("is_thread_broadcast", broadcast);
    }
    if (!blocks.isEmpty())
        message.insert("blocks", blocks);
    // Nothing in the record depends on the viewer, so one object serves all members. It is sent
    // after the writes above, so the event describes a message already stored.
    ctx.sendToMembers(conversationId,
                      {{"type", "message"}, {"channel", conversationId}, {"message", message}});
    return message;
}

} // namespace kavro
