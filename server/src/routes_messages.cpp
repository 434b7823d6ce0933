// Messages and threads: posting, editing, deleting, edit history, reactions, saves, pins, forwards,
// replies, followed threads, resolved state and drafts.

#include "server.h"
#include "views.h"

#include <QFile>
#include <QRegularExpression>

namespace kavro {

namespace {

// Serves the message routes, with most handlers following one path: resolve the conversation, then
// the message or thread parent, check the caller's rights, change or read rows through ctx.db, and
// answer with JSON. Changes that other members should see are queued as events on ctx, and file
// removal waits in ctx.afterCommit. The small helpers at the top hold the shared checks; they end
// the request through fail(), so code after them can rely on a valid result. Messages are
// addressed by conversation id and ts, while reactions, pins, saves, edits and thread state hang
// on the numeric message id.
constexpr int kMaxText = 40000;

// Trims only to test for blank text; the text is returned as typed, with its leading and trailing
// whitespace.
QString requireText(Ctx& ctx)
{
    const QString text = ctx.body().string(QStringLiteral("text"));
    if (text.trimmed().isEmpty())
        fail(400, QStringLiteral("no_text"));
    // size() counts UTF-16 units, so an emoji outside the basic plane uses two of the 40000.
    if (text.size() > kMaxText)
        fail(400, QStringLiteral("msg_too_long"));
    return text;
}

// Shared by reactions and the usage counter, so both tables hold names of the same form. The
// pattern is static and thus compiled once.
QString requireEmojiName(Ctx& ctx)
{
    static const QRegularExpression valid(QStringLiteral("^[a-z0-9_+'-]{1,64}$"));
    const QString name = ctx.body().string(QStringLiteral("name"));
    if (!valid.match(name).hasMatch())
        fail(400, QStringLiteral("invalid_name"));
    return name;
}

// For handlers that change what the conversation shows. Reads, saves and drafts call
// requireConversation instead, which keeps them available in an archived conversation.
ConversationRef writableConversation(Ctx& ctx, const QString& id)
{
    const ConversationRef c = requireConversation(ctx, id);
    if (c.isArchived)
        fail(403, QStringLiteral("is_archived"));
    return c;
}

// A deleted message keeps its row with deleted_at set, so finding the row is not enough; this
// turns such a row into a 404. remove() needs to see deleted rows and therefore calls
// requireMessage directly.
Row liveMessage(Ctx& ctx, const QString& conversationId, const QString& ts)
{
    const Row m = requireMessage(ctx, conversationId, ts);
    if (!m.value("deleted_at").isNull())
        fail(404, QStringLiteral("message_not_found"));
    return m;
}

// A Row is a snapshot from the time of its query. After an UPDATE the old one still has the former
// text and edited_at, so it must be fetched again before it goes into an answer or event.
Row reload(Ctx& ctx, const Row& m)
{
    return requireMessage(ctx, m.value("conversation_id").toString(), m.value("ts").toString());
}

// Built without a viewer, unlike the answers that pass ctx.me to messageJson, because one event
// goes to all members of the conversation.
QJsonObject changedEvent(Ctx& ctx, const Row& m)
{
    return {{"type", "message_changed"},
            {"channel", m.value("conversation_id").toString()},
            {"message", messageJson(ctx.db, m)}};
}

// Posts a message or a thread reply. All argument checks come before the search for an earlier
// copy, so a retry has to be valid too. The client id is matched per conversation and author: the
// same id from another member, or in another conversation, makes a new message.
Response post(Ctx& ctx)
{
    const ConversationRef c = writableConversation(ctx, ctx.arg(0));
    const Body& body = ctx.body();
    // Members post as themselves; naming anyone else (the bot included) is refused.
    if (body.has(QStringLiteral("user")) && body.string(QStringLiteral("user")) != ctx.me)
        fail(403, QStringLiteral("cannot_post_as_other"));
    const QString text = requireText(ctx);
    const QString threadTs = body.optString(QStringLiteral("thread_ts"));
    const QString clientMsgId = body.optString(QStringLiteral("client_msg_id"));
    const bool broadcast = body.optBool(QStringLiteral("reply_broadcast"), false);
    if (clientMsgId.size() > 64)
        fail(400, QStringLiteral("invalid_arguments"),
             QStringLiteral("client_msg_id: at most 64 characters"));
    // An empty thread_ts means a top-level message. Otherwise the format is checked first, then
    // that the parent exists in this same conversation.
    if (!threadTs.isEmpty()) {
        if (!isTs(threadTs))
            fail(400, QStringLiteral("invalid_ts"));
        requireThreadParent(ctx, c.id, threadTs);
    }
    if (!clientMsgId.isEmpty()) {
        // A retried post with the same client id gets the stored message back, not a second copy.
        const auto existing = ctx.db.row(QStringLiteral("SELECT %1 FROM messages WHERE conversation_id = ?"
                                                        " AND user_id = ? AND client_msg_id = ?")
                                             .arg(messageColumns()),
                                         {c.id, ctx.me, clientMsgId});
        if (existing)
            return Response::json({{"ok", true}, {"message", messageJson(ctx.db, *existing, ctx.me)}});
    }
    // reply_broadcast has a meaning only for replies, so it is dropped when there is no thread_ts.
    QJsonObject message =
        postMessage(ctx, c.id, ctx.me, text, {}, threadTs, broadcast && !threadTs.isEmpty());
    // postMessage takes no client id, so the id is added afterwards in three places: the row, for
    // later retries to find; the answer; and the queued event.
    if (!clientMsgId.isEmpty()) {
        ctx.db.exec(
            QStringLiteral("UPDATE messages SET client_msg_id = ? WHERE conversation_id = ? AND ts = ?"),
            {clientMsgId, c.id, message.value("ts").toString()});
        message.insert("client_msg_id", clientMsgId);
        // Relies on postMessage having left the event that carries this message last in the
        // outbox. Anything queued between the two calls would have its "message" field overwritten
        // instead.
        ctx.outbox.back().event.insert("message", message);
    }
    return Response::json({{"ok", true}, {"message", message}});
}

// Only the author may edit, and a deleted message gives 404 before authorship is looked at.
Response edit(Ctx& ctx)
{
    const ConversationRef c = writableConversation(ctx, ctx.arg(0));
    const Row m = liveMessage(ctx, c.id, ctx.arg(1));
    if (m.value("user_id").toString() != ctx.me)
        fail(403, QStringLiteral("cant_edit_message"));
    const QString text = requireText(ctx);
    // Saving the same text again adds no history row, no edited_at and no event. Otherwise the
    // text being replaced goes into the history: after "a" is changed to "b" and then "c",
    // message_edits holds "a" and "b", and messages holds "c".
    if (text != m.value("text").toString()) {
        ctx.db.exec(
            QStringLiteral("INSERT INTO message_edits(message_id, edited_at, prev_text) VALUES (?, ?, ?)"),
            {m.value("id"), isoTime(nowMs()), m.value("text")});
        ctx.db.exec(QStringLiteral("UPDATE messages SET text = ?, edited_at = ? WHERE id = ?"),
                    {text, isoTime(nowMs()), m.value("id")});
        ctx.sendToMembers(c.id, changedEvent(ctx, reload(ctx, m)));
    }
    return Response::json({{"ok", true}, {"message", messageJson(ctx.db, reload(ctx, m), ctx.me)}});
}

// Deletes by blanking: the row stays with empty text and deleted_at set, so its ts can still be
// resolved, while its reactions, pins and edit history are removed.
Response remove(Ctx& ctx)
{
    const ConversationRef c = writableConversation(ctx, ctx.arg(0));
    const Row m = requireMessage(ctx, c.id, ctx.arg(1));
    if (m.value("user_id").toString() != ctx.me)
        fail(403, QStringLiteral("cant_delete_message"));
    // Makes a repeated delete succeed quietly, without a second event or a new deleted_at. It
    // comes after the author check, so others get 403 even for a message already gone.
    if (!m.value("deleted_at").isNull())
        return Response::ok();
    const QVariant id = m.value("id");
    ctx.db.exec(QStringLiteral("UPDATE messages SET text = '', blocks = NULL, deleted_at = ? WHERE id = ?"),
                {isoTime(nowMs()), id});
    ctx.db.exec(QStringLiteral("DELETE FROM reactions WHERE message_id = ?"), {id});
    ctx.db.exec(QStringLiteral("DELETE FROM pins WHERE message_id = ?"), {id});
    ctx.db.exec(QStringLiteral("DELETE FROM message_edits WHERE message_id = ?"), {id});
    // Files shared by the message go with it, bytes included once the change is committed.
    const QStringList files =
        ctx.db.column(QStringLiteral("SELECT id FROM files WHERE conversation_id = ? AND message_ts = ?"),
                      {c.id, ctx.arg(1)});
    // The path is built now and captured by value, since the callback runs after this loop has
    // ended. If the transaction fails, the file rows and the files on disk both remain.
    for (const QString& f : files) {
        ctx.db.exec(QStringLiteral("DELETE FROM files WHERE id = ?"), {f});
        ctx.afterCommit.push_back(
            [path = ctx.server.filesDir() + QLatin1Char('/') + f] { QFile::remove(path); });
    }
    ctx.sendToMembers(c.id, {{"type", "message_deleted"}, {"channel", c.id}, {"ts", ctx.arg(1)}});
    // Losing a reply changes the reply data shown on its parent, so members get the parent again.
    // requireMessage is used here because the parent may itself be deleted, which liveMessage
    // would turn into a 404 after the work was done.
    const QString parentTs = m.value("thread_ts").toString();
    if (!parentTs.isEmpty())
        ctx.sendToMembers(c.id, changedEvent(ctx, requireMessage(ctx, c.id, parentTs)));
    return Response::ok();
}

// Lists the earlier texts oldest first, by row id. The current text is not among them, and a
// message that was never edited gives an empty list.
Response edits(Ctx& ctx)
{
    const ConversationRef c = requireConversation(ctx, ctx.arg(0));
    const Row m = liveMessage(ctx, c.id, ctx.arg(1));
    const Rows rows = ctx.db.rows(
        QStringLiteral("SELECT edited_at, prev_text FROM message_edits WHERE message_id = ? ORDER BY id"),
        {m.value("id")});
    QJsonArray out;
    for (const Row& r : rows)
        out.append(QJsonObject{{"edited_at", r.value("edited_at").toString()},
                               {"prev_text", r.value("prev_text").toString()}});
    return Response::json({{"edits", out}});
}

// Adds or removes the caller's own reaction; the add flag is fixed by the route. A member can hold
// several names on one message, and removal touches only the given one.
Response react(Ctx& ctx, bool add)
{
    const ConversationRef c = writableConversation(ctx, ctx.arg(0));
    const Row m = liveMessage(ctx, c.id, ctx.arg(1));
    const QString name = requireEmojiName(ctx);
    const int changed =
        add ? ctx.db.exec(QStringLiteral(
                              "INSERT OR IGNORE INTO reactions(message_id, name, user_id) VALUES (?, ?, ?)"),
                          {m.value("id"), name, ctx.me})
            : ctx.db.exec(
                  QStringLiteral("DELETE FROM reactions WHERE message_id = ? AND name = ? AND user_id = ?"),
                  {m.value("id"), name, ctx.me});
    // Adding a reaction that is already there, or removing one that is not, changes no row and
    // sends no event, yet still answers ok. The event carries the full reaction list read after
    // the change, so clients can replace theirs instead of counting.
    if (changed > 0) {
        ctx.sendToMembers(c.id, {{"type", add ? "reaction_added" : "reaction_removed"},
                                 {"channel", c.id},
                                 {"ts", ctx.arg(1)},
                                 {"user", ctx.me},
                                 {"reaction", name},
                                 {"reactions", reactionsJson(ctx.db, m.value("id").toLongLong())}});
    }
    return Response::ok();
}

// A save is private to the caller, so no event is sent. Saving again is ignored and keeps the
// first saved_at.
Response save(Ctx& ctx)
{
    const ConversationRef c = requireConversation(ctx, ctx.arg(0));
    const Row m = liveMessage(ctx, c.id, ctx.arg(1));
    ctx.db.exec(QStringLiteral("INSERT OR IGNORE INTO saved(user_id, message_id, saved_at) VALUES (?, ?, ?)"),
                {ctx.me, m.value("id"), nowMs()});
    return Response::ok();
}

// Any member who can write to the conversation may pin, not just the author. Pinning again is
// ignored, so the first pinned_by and pinned_at stay.
Response pin(Ctx& ctx)
{
    const ConversationRef c = writableConversation(ctx, ctx.arg(0));
    const Row m = liveMessage(ctx, c.id, ctx.arg(1));
    ctx.db.exec(
        QStringLiteral("INSERT OR IGNORE INTO pins(message_id, pinned_by, pinned_at) VALUES (?, ?, ?)"),
        {m.value("id"), ctx.me, nowMs()});
    return Response::ok();
}

// Newest pin first, with the message id breaking ties between pins made in the same millisecond.
// The columns are prefixed with "m" because the query joins two tables.
Response pins(Ctx& ctx)
{
    const ConversationRef c = requireConversation(ctx, ctx.arg(0));
    const QString cols = messageColumns(QStringLiteral("m"));
    const Rows rows =
        ctx.db.rows(QStringLiteral("SELECT %1 FROM pins p JOIN messages m ON m.id = p.message_id"
                                   " WHERE m.conversation_id = ? AND m.deleted_at IS NULL"
                                   " ORDER BY p.pinned_at DESC, p.message_id DESC")
                        .arg(cols),
                    {c.id});
    QJsonArray out;
    for (const Row& r : rows)
        out.append(messageJson(ctx.db, r, ctx.me));
    return Response::json({{"pins", out}});
}

// Copies a message's text into another conversation as a new message by the caller. The target
// must be writable, but the source need only be readable, so forwarding out of an archived
// conversation works. Later edits or deletion of the source do not reach the copy.
Response forward(Ctx& ctx)
{
    const ConversationRef target = writableConversation(ctx, ctx.arg(0));
    const QString srcChannel = ctx.body().string(QStringLiteral("src_channel"));
    const QString srcTs = ctx.body().string(QStringLiteral("src_ts"));
    // These ids come from the body and not from the route, so their form is checked here before
    // they are used in lookups.
    if (!isPlainId(srcChannel) || !isTs(srcTs))
        fail(400, QStringLiteral("invalid_arguments"), QStringLiteral("src_channel and src_ts must be ids"));
    const ConversationRef source = requireConversation(ctx, srcChannel);
    const Row m = liveMessage(ctx, source.id, srcTs);
    const QString origin = source.kind == QLatin1String("channel") ? QStringLiteral("#") + source.name
                                                                   : QStringLiteral("a direct message");
    // Clients draw a context block as plain text, so the author goes in by name, not as a mention.
    const std::optional<Row> author = ctx.db.row(
        QStringLiteral("SELECT display_name, real_name FROM users WHERE id = ?"), {m.value("user_id")});
    // The name falls back in steps: display name, then real name, then "someone", which also
    // covers an author whose user row no longer exists.
    QString name = author ? author->value(QStringLiteral("display_name")).toString() : QString();
    if (name.isEmpty() && author)
        name = author->value(QStringLiteral("real_name")).toString();
    if (name.isEmpty())
        name = QStringLiteral("someone");
    QJsonArray blocks{QJsonObject{
        {"type", "context"},
        {"elements",
         QJsonArray{QJsonObject{
             {"type", "mrkdwn"},
             {"text", QStringLiteral("Forwarded from %1 · originally from %2").arg(origin, name)}}}}}};
    const QJsonObject message =
        postMessage(ctx, target.id, ctx.me, m.value("text").toString(), {}, {}, false, blocks);
    return Response::json({{"ok", true}, {"message", message}});
}

// Returns the whole thread in one answer, parent first and then live replies in ts order, so
// has_more is always false. Although it is a GET, it also moves the caller's read mark.
Response replies(Ctx& ctx)
{
    const ConversationRef c = requireConversation(ctx, ctx.arg(0));
    const QString threadTs = ctx.req.query.queryItemValue(QStringLiteral("thread_ts"));
    if (!isTs(threadTs))
        fail(400, QStringLiteral("invalid_ts"));
    const Row parent = requireThreadParent(ctx, c.id, threadTs);
    const Rows rows =
        ctx.db.rows(QStringLiteral("SELECT %1 FROM messages WHERE conversation_id = ? AND thread_ts = ?"
                                   " AND deleted_at IS NULL ORDER BY ts")
                        .arg(messageColumns()),
                    {c.id, threadTs});
    QJsonArray out{messageJson(ctx.db, parent, ctx.me)};
    for (const Row& r : rows)
        out.append(messageJson(ctx.db, r, ctx.me));
    // Reading the thread catches the member up on it.
    if (!rows.isEmpty()) {
        // The last_read condition lets the mark move only forward: with a mark at 105, a newest
        // reply of 103 changes nothing, while 110 moves it to 110. A member who does not follow
        // the thread has no row, so nothing is updated or created.
        ctx.db.exec(
            QStringLiteral("UPDATE thread_follows SET last_read = ? WHERE user_id = ? AND message_id = ?"
                           " AND last_read < ?"),
            {rows.last().value("ts"), ctx.me, parent.value("id"), rows.last().value("ts")});
    }
    return Response::json({{"messages", out}, {"has_more", false}});
}

// An empty value converts to false, so a thread without stored state counts as unresolved.
Response threadStatus(Ctx& ctx)
{
    const ConversationRef c = requireConversation(ctx, ctx.arg(0));
    const Row parent = requireThreadParent(ctx, c.id, ctx.arg(1));
    const bool resolved = ctx.db
                              .value(QStringLiteral("SELECT resolved FROM thread_state WHERE message_id = ?"),
                                     {parent.value("id")})
                              .toBool();
    return Response::json({{"resolved", resolved}});
}

// Upserts the flag, so resolving twice is harmless, and reopening keeps the row with 0 instead of
// deleting it.
Response setResolved(Ctx& ctx, bool resolved)
{
    const ConversationRef c = writableConversation(ctx, ctx.arg(0));
    const Row parent = requireThreadParent(ctx, c.id, ctx.arg(1));
    ctx.db.exec(QStringLiteral("INSERT INTO thread_state(message_id, resolved) VALUES (?, ?)"
                               " ON CONFLICT(message_id) DO UPDATE SET resolved = excluded.resolved"),
                {parent.value("id"), resolved ? 1 : 0});
    return Response::json({{"ok", true}, {"resolved", resolved}});
}

// Lists followed threads by latest live reply, at most 200. The join on members drops threads in
// conversations the caller has left, and a thread whose replies are all deleted has no latest and
// is left out too.
Response threads(Ctx& ctx)
{
    const QString cols = messageColumns(QStringLiteral("p"));
    const Rows rows = ctx.db.rows(
        QStringLiteral(
            "SELECT %1, f.last_read AS follow_read, c.kind, c.name,"
            " (SELECT MAX(r.ts) FROM messages r WHERE r.conversation_id = p.conversation_id"
            "  AND r.thread_ts = p.ts AND r.deleted_at IS NULL) AS latest,"
            " (SELECT MAX(r.ts) FROM messages r WHERE r.conversation_id = p.conversation_id"
            "  AND r.thread_ts = p.ts AND r.deleted_at IS NULL AND r.user_id <> f.user_id) AS latest_other"
            " FROM thread_follows f JOIN messages p ON p.id = f.message_id"
            " JOIN conversations c ON c.id = p.conversation_id"
            " JOIN members m ON m.conversation_id = p.conversation_id AND m.user_id = f.user_id"
            " WHERE f.user_id = ? AND latest IS NOT NULL ORDER BY latest DESC LIMIT 200")
            .arg(cols),
        {ctx.me});
    QJsonArray out;
    for (const Row& r : rows) {
        // latest decides the order, but has_unread compares latest_other, so the caller's own
        // reply does not mark a thread unread. With a read mark of 100, an own reply at 120 and
        // another's at 90 it is false; with another's at 110 it is true. If nobody else replied,
        // latest_other is an empty string, which is never greater.
        const QJsonObject parent = messageJson(ctx.db, r, ctx.me);
        out.append(QJsonObject{
            {"conversation", QJsonObject{{"id", r.value("conversation_id").toString()},
                                         {"kind", r.value("kind").toString()},
                                         {"name", r.value("name").toString()}}},
            {"ts", parent.value("ts")},
            {"user", parent.value("user")},
            {"text", parent.value("text")},
            {"reply_count", parent.value("reply_count")},
            {"reply_users", parent.value("reply_users")},
            {"latest_reply", r.value("latest").toString()},
            {"has_unread", r.value("latest_other").toString() > r.value("follow_read").toString()},
        });
    }
    return Response::json({{"threads", out}});
}

// Answers with an explicit null when there is no draft, so having none is not an error. updated_at
// is stored in milliseconds and converted to ISO time here.
Response getDraft(Ctx& ctx)
{
    const ConversationRef c = requireConversation(ctx, ctx.arg(0));
    const auto row = ctx.db.row(
        QStringLiteral("SELECT text, updated_at FROM drafts WHERE user_id = ? AND conversation_id = ?"),
        {ctx.me, c.id});
    if (!row)
        return Response::json({{"draft", QJsonValue::Null}});
    return Response::json(
        {{"draft", QJsonObject{{"text", row->value("text").toString()},
                               {"updated_at", isoTime(row->value("updated_at").toLongLong())}}}});
}

// Keeps one draft per member and conversation; each write replaces the last. It shares the length
// limit of posts, but does not use requireText, as a draft may be blank.
Response putDraft(Ctx& ctx)
{
    const ConversationRef c = requireConversation(ctx, ctx.arg(0));
    const QString text = ctx.body().string(QStringLiteral("text"));
    if (text.size() > kMaxText)
        fail(400, QStringLiteral("msg_too_long"));
    // Empty text clears the draft, and clearing one that does not exist is fine. Text of only
    // spaces is not empty, so it is stored.
    if (text.isEmpty()) {
        ctx.db.exec(QStringLiteral("DELETE FROM drafts WHERE user_id = ? AND conversation_id = ?"),
                    {ctx.me, c.id});
    } else {
        ctx.db.exec(QStringLiteral(
                        "INSERT INTO drafts(user_id, conversation_id, text, updated_at) VALUES (?, ?, ?, ?)"
                        " ON CONFLICT(user_id, conversation_id) DO UPDATE SET text = excluded.text,"
                        " updated_at = excluded.updated_at"),
                    {ctx.me, c.id, text, nowMs()});
    }
    return Response::ok();
}

// The first use inserts a row with uses 1; later ones add 1 and refresh last_used. The client has
// to report uses here, since react() does not touch this table.
Response bumpEmoji(Ctx& ctx)
{
    const QString name = requireEmojiName(ctx);
    ctx.db.exec(
        QStringLiteral(
            "INSERT INTO emoji_use(user_id, name, uses, last_used) VALUES (?, ?, 1, ?)"
            " ON CONFLICT(user_id, name) DO UPDATE SET uses = uses + 1, last_used = excluded.last_used"),
        {ctx.me, name, nowMs()});
    return Response::ok();
}

// Sorted by count, with the more recent use first among equals: with uses of 5, 3 and 3, the 5
// leads and last_used orders the other two.
Response frequentEmoji(Ctx& ctx)
{
    const int limit = ctx.queryInt(QStringLiteral("limit"), 24, 1, 100);
    const QStringList names = ctx.db.column(
        QStringLiteral(
            "SELECT name FROM emoji_use WHERE user_id = ? ORDER BY uses DESC, last_used DESC LIMIT ?"),
        {ctx.me, limit});
    return Response::json({{"emoji", QJsonArray::fromStringList(names)}});
}

} // namespace

// Handlers read route arguments by position: {id} is arg(0) and {ts} is arg(1), so reordering
// placeholders in a path would swap them. The lambdas fix the flag that lets one function serve
// two opposite routes.
void addMessageRoutes(Router& r)
{
    const QString m = QStringLiteral("/kavro/conversations/{id}/messages");
    r.post(m, post);
    r.post(m + "/{ts}/edit", edit);
    r.post(m + "/{ts}/delete", remove);
    r.get(m + "/{ts}/edits", edits);
    r.post(m + "/{ts}/reactions", [](Ctx& ctx) { return react(ctx, true); });
    r.post(m + "/{ts}/reactions/remove", [](Ctx& ctx) { return react(ctx, false); });
    r.post(m + "/{ts}/save", save);
    r.post(m + "/{ts}/pin", pin);
    r.get("/kavro/conversations/{id}/pins", pins);
    r.post("/kavro/conversations/{id}/forward", forward);
    r.get("/kavro/conversations/{id}/replies", replies);
    r.get("/kavro/conversations/{id}/threads/{ts}/status", threadStatus);
    r.post("/kavro/conversations/{id}/threads/{ts}/resolve", [](Ctx& ctx) { return setResolved(ctx, true); });
    r.post("/kavro/conversations/{id}/threads/{ts}/reopen", [](Ctx& ctx) { return setResolved(ctx, false); });
    r.get("/kavro/threads", threads);
    r.get("/kavro/conversations/{id}/draft", getDraft);
    r.put("/kavro/conversations/{id}/draft", putDraft);
    r.post("/kavro/emoji/frequent", bumpEmoji);
    r.get("/kavro/emoji/frequent", frequentEmoji);
}

} // namespace kavro
