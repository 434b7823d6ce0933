// People and settings: roster, presence, statuses, profiles, avatar photos, display preferences,
// the sidebar sort mode, saved searches, the announcement, apps and the (unconfigured) assistant.

#include "hub.h"
#include "server.h"
#include "views.h"

#include <QJsonDocument>

namespace kavro {

namespace {

// Does double duty in savePrefs: it is the list of accepted section ids and also the order in
// which sections the client left out are appended.
const QStringList kSections{"starred", "channels", "dms", "apps"};
const QStringList kMarkModes{"left_off_and_read", "newest_and_read", "newest_keep_unread"};
const QStringList kSortModes{"alphabetical", "recent", "unread"};

// Callers dereference the result freely, which depends on fail() not returning. The photo is left
// out of the columns, so its bytes aren't loaded just to check that a user exists.
Row requireUser(Ctx& ctx, const QString& id)
{
    const auto row =
        ctx.db.row(QStringLiteral("SELECT id, email, display_name, real_name, title, phone, pronouns,"
                                  " timezone FROM users WHERE id = ?"),
                   {id});
    if (!row)
        fail(404, QStringLiteral("user_not_found"));
    return *row;
}

// The left join keeps users who have no status; their status columns come back null. Users sharing
// a seq are ordered by email.
Response roster(Ctx& ctx)
{
    const Rows rows = ctx.db.rows(QStringLiteral(
        "SELECT u.id, u.email, u.display_name, u.real_name, u.timezone, s.emoji AS status_emoji,"
        " s.text AS status_text, s.expires_at AS status_expires_at"
        " FROM users u LEFT JOIN statuses s ON s.user_id = u.id ORDER BY u.seq, u.email"));
    QJsonArray users;
    for (const Row& r : rows)
        users.append(userJson(ctx.db, r));
    return Response::json({{"users", users}});
}

// A live connection in the hub wins over the stored value: a user stored as "away" but online is
// reported as "active". The stored presence shows just while the user is offline.
Response presence(Ctx& ctx)
{
    const Rows rows = ctx.db.rows(QStringLiteral("SELECT id, presence FROM users"));
    QJsonObject out;
    for (const Row& r : rows) {
        const QString id = r.value("id").toString();
        out.insert(id,
                   ctx.server.hub().isOnline(id) ? QStringLiteral("active") : r.value("presence").toString());
    }
    return Response::json({{"presence", out}});
}

// Must run before an UPDATE of user_settings, which would otherwise match no row and lose the
// change without an error. An existing row is left as it is.
void ensureSettings(Ctx& ctx)
{
    ctx.db.exec(QStringLiteral("INSERT OR IGNORE INTO user_settings(user_id) VALUES (?)"), {ctx.me});
}

Response getPrefs(Ctx& ctx)
{
    return Response::json({{"prefs", prefsFor(ctx.db, ctx.me)}});
}

// A partial update: it starts from the current preferences, replaces the keys present in the body
// and stores the whole object again. Checks come before the write, so one bad value means that
// nothing from the request is saved.
Response savePrefs(Ctx& ctx)
{
    const Body& body = ctx.body();
    QJsonObject prefs = prefsFor(ctx.db, ctx.me);
    // Relies on fail() to leave the handler. If it returned, the unsupported value would go on to
    // be inserted.
    const auto bad = [](const QString& key) {
        fail(400, QStringLiteral("invalid_arguments"),
             QStringLiteral("\"%1\" has an unsupported value").arg(key));
    };
    for (const char* flag :
         {"show_typing", "clock_24h", "color_swatches", "nav_labels", "formatting_toolbar"}) {
        if (body.has(flag))
            prefs.insert(flag, body.optBool(flag, false));
    }
    if (body.has("density")) {
        const QString density = body.string("density");
        if (density != QLatin1String("clean") && density != QLatin1String("compact"))
            bad("density");
        prefs.insert("density", density);
    }
    if (body.has("mark_as_read")) {
        const QString mode = body.string("mark_as_read");
        if (!kMarkModes.contains(mode))
            bad("mark_as_read");
        prefs.insert("mark_as_read", mode);
    }
    if (body.has("section_order")) {
        // Kept as a permutation of the four sections: known ids in the given order, then the rest.
        QStringList order;
        // Ids are trimmed and lowercased, and unknown or repeated ones are dropped without an
        // error. ["DMs ", "foo", "dms"] gives dms, and the loop below completes it to dms,
        // starred, channels, apps. An empty list yields the default order.
        for (const QString& item : body.stringList("section_order")) {
            const QString id = item.trimmed().toLower();
            if (kSections.contains(id) && !order.contains(id))
                order.append(id);
        }
        for (const QString& id : kSections) {
            if (!order.contains(id))
                order.append(id);
        }
        prefs.insert("section_order", QJsonArray::fromStringList(order));
    }
    ensureSettings(ctx);
    // Writes the merged object as compact JSON, and the response returns that same object, so the
    // client sees the final section order as well.
    ctx.db.exec(QStringLiteral("UPDATE user_settings SET prefs = ? WHERE user_id = ?"),
                {QString::fromUtf8(QJsonDocument(prefs).toJson(QJsonDocument::Compact)), ctx.me});
    return Response::json({{"ok", true}, {"prefs", prefs}});
}

// A member without a settings row, or with an empty value in it, gets "recent". Reading does not
// create the row.
Response getSort(Ctx& ctx)
{
    const QString mode =
        ctx.db.value(QStringLiteral("SELECT sidebar_sort FROM user_settings WHERE user_id = ?"), {ctx.me})
            .toString();
    return Response::json({{"mode", mode.isEmpty() ? QStringLiteral("recent") : mode}});
}

Response putSort(Ctx& ctx)
{
    const QString mode = ctx.body().string(QStringLiteral("mode"));
    // The match is exact and case-sensitive, unlike section ids in savePrefs, so "Recent" is
    // refused.
    if (!kSortModes.contains(mode))
        fail(400, QStringLiteral("invalid_mode"));
    ensureSettings(ctx);
    ctx.db.exec(QStringLiteral("UPDATE user_settings SET sidebar_sort = ? WHERE user_id = ?"),
                {mode, ctx.me});
    return Response::json({{"ok", true}, {"mode", mode}});
}

Response myStatus(Ctx& ctx)
{
    return Response::json({{"status", statusJson(ctx.db, ctx.me)}});
}

// Replaces the whole status instead of merging. Leaving out expires_at binds a null, which also
// clears an expiry set earlier.
Response setStatus(Ctx& ctx)
{
    const Body& body = ctx.body();
    const QString emoji = body.optString(QStringLiteral("emoji")).trimmed();
    const QString text = body.optString(QStringLiteral("text")).trimmed();
    QVariant expires;
    if (body.has(QStringLiteral("expires_at"))) {
        // parseIsoTime signals failure with a negative number. A time that has already passed is
        // not refused here.
        const qint64 ms = parseIsoTime(body.string(QStringLiteral("expires_at")));
        if (ms < 0)
            fail(400, QStringLiteral("invalid_arguments"),
                 QStringLiteral("\"expires_at\" must be an ISO 8601 time"));
        expires = ms;
    }
    // Lengths are checked after trimming, so surrounding spaces don't count towards the limits.
    if (emoji.size() > 64 || text.size() > 100)
        fail(400, QStringLiteral("invalid_arguments"),
             QStringLiteral("emoji: at most 64, text: at most 100 characters"));
    // With neither emoji nor text there is nothing to show, so the row is removed just as
    // clearStatus does. An expires_at sent along is still checked but not stored.
    if (emoji.isEmpty() && text.isEmpty()) {
        ctx.db.exec(QStringLiteral("DELETE FROM statuses WHERE user_id = ?"), {ctx.me});
    } else {
        ctx.db.exec(
            QStringLiteral("INSERT INTO statuses(user_id, emoji, text, expires_at) VALUES (?, ?, ?, ?)"
                           " ON CONFLICT(user_id) DO UPDATE SET emoji = excluded.emoji, text = excluded.text,"
                           " expires_at = excluded.expires_at"),
            {ctx.me, emoji, text, expires});
    }
    return Response::json({{"ok", true}, {"status", statusJson(ctx.db, ctx.me)}});
}

// Deleting when no status is set matches no row and still answers ok, so repeating the call is
// harmless.
Response clearStatus(Ctx& ctx)
{
    ctx.db.exec(QStringLiteral("DELETE FROM statuses WHERE user_id = ?"), {ctx.me});
    return Response::ok();
}

// The user is looked up first so that an unknown id gives a 404 instead of looking like a user
// without a status.
Response userStatus(Ctx& ctx)
{
    const Row u = requireUser(ctx, ctx.arg(0));
    return Response::json({{"status", statusJson(ctx.db, u.value("id").toString())}});
}

// A column that is null becomes an empty string, so the client finds the same seven keys for any
// user.
Response profile(Ctx& ctx)
{
    const Row u = requireUser(ctx, ctx.arg(0));
    QJsonObject p;
    for (const char* key : {"display_name", "real_name", "email", "title", "phone", "pronouns", "timezone"})
        p.insert(key, u.value(key).toString());
    return Response::json({{"profile", p}});
}

// The size is checked against the list but does not select an image: the same stored bytes answer
// all four sizes, with no scaling here. They are labelled image/png, so the photo column has to
// hold PNG data.
Response photo(Ctx& ctx)
{
    static const QStringList sizes{"48", "72", "192", "512"};
    if (!sizes.contains(ctx.arg(1)))
        fail(404, QStringLiteral("not_found"));
    const QByteArray bytes =
        ctx.db.value(QStringLiteral("SELECT photo FROM users WHERE id = ?"), {ctx.arg(0)}).toByteArray();
    // A missing user and a user without a photo both end here, since the lookup yields empty bytes
    // in either case.
    if (bytes.isEmpty())
        fail(404, QStringLiteral("no_photo"));
    Response r;
    r.contentType = "image/png";
    r.body = bytes;
    return r;
}

QJsonObject searchJson(const Row& r)
{
    return {{"id", r.value("id").toString()},
            {"name", r.value("name").toString()},
            {"query", r.value("query").toString()}};
}

// Oldest first. rowid keeps insertion order for searches saved within the same millisecond.
Response searches(Ctx& ctx)
{
    const Rows rows = ctx.db.rows(
        QStringLiteral(
            "SELECT id, name, query FROM saved_searches WHERE user_id = ? ORDER BY created_at, rowid"),
        {ctx.me});
    QJsonArray out;
    for (const Row& r : rows)
        out.append(searchJson(r));
    return Response::json({{"searches", out}});
}

// Both fields are trimmed before the checks, so a name of spaces counts as empty. The name is not
// compared with existing ones: saving it again adds another entry with its own id.
Response saveSearch(Ctx& ctx)
{
    const QString name = ctx.body().string(QStringLiteral("name")).trimmed();
    const QString query = ctx.body().string(QStringLiteral("query")).trimmed();
    if (name.isEmpty() || query.isEmpty() || name.size() > 100 || query.size() > 500)
        fail(400, QStringLiteral("invalid_arguments"),
             QStringLiteral("name (1-100) and query (1-500) are required"));
    const QString id = newId(QStringLiteral("SS"));
    ctx.db.exec(
        QStringLiteral(
            "INSERT INTO saved_searches(id, user_id, name, query, created_at) VALUES (?, ?, ?, ?, ?)"),
        {id, ctx.me, name, query, nowMs()});
    return Response::json(
        {{"ok", true}, {"search", QJsonObject{{"id", id}, {"name", name}, {"query", query}}}});
}

// Filtering on user_id means another member's search matches no row and gives the same 404 as an
// unknown id, so the answer doesn't reveal that it exists.
Response deleteSearch(Ctx& ctx)
{
    if (ctx.db.exec(QStringLiteral("DELETE FROM saved_searches WHERE id = ? AND user_id = ?"),
                    {ctx.arg(0), ctx.me}) == 0)
        fail(404, QStringLiteral("not_found"));
    return Response::ok();
}

// Picks the newest active announcement the caller hasn't dismissed. With an older A and a newer B,
// B is shown first; once B is dismissed, A comes up. An empty result means there is nothing left
// to show.
std::optional<Row> currentAnnouncement(Ctx& ctx)
{
    return ctx.db.row(QStringLiteral("SELECT id, text, level FROM announcements a WHERE active = 1"
                                     " AND NOT EXISTS(SELECT 1 FROM announcement_dismissals d"
                                     "  WHERE d.announcement_id = a.id AND d.user_id = ?)"
                                     " ORDER BY created_at DESC LIMIT 1"),
                      {ctx.me});
}

Response announcement(Ctx& ctx)
{
    const auto a = currentAnnouncement(ctx);
    if (!a)
        return Response::json({{"announcement", QJsonValue::Null}});
    return Response::json({{"announcement", QJsonObject{{"id", a->value("id").toString()},
                                                        {"text", a->value("text").toString()},
                                                        {"level", a->value("level").toString()}}}});
}

// The client names no id, so this dismisses whatever currentAnnouncement picks at that moment, for
// the caller alone. With nothing to dismiss it still answers ok.
Response dismissAnnouncement(Ctx& ctx)
{
    if (const auto a = currentAnnouncement(ctx)) {
        ctx.db.exec(
            QStringLiteral(
                "INSERT OR IGNORE INTO announcement_dismissals(user_id, announcement_id) VALUES (?, ?)"),
            {ctx.me, a->value("id")});
    }
    return Response::ok();
}

Response apps(Ctx& ctx)
{
    const Rows rows = ctx.db.rows(QStringLiteral("SELECT id, name, icon_emoji FROM apps ORDER BY seq, id"));
    QJsonArray out;
    for (const Row& r : rows) {
        out.append(QJsonObject{{"id", r.value("id").toString()},
                               {"name", r.value("name").toString()},
                               {"icon_emoji", r.value("icon_emoji").toString()}});
    }
    return Response::json({{"apps", out}});
}

// Has no return statement and depends on fail() leaving the function. Both assistant routes share
// it, so clients get one uniform 503.
Response aiNotConfigured(Ctx&)
{
    fail(503, QStringLiteral("ai_not_configured"),
         QStringLiteral("this server has no assistant model configured"));
}

} // namespace

// Handlers read path parameters by position: in the photo route {user} is ctx.arg(0) and {size} is
// ctx.arg(1). Routes about the caller carry no user id, because their handlers take it from
// ctx.me.
void addPeopleRoutes(Router& r)
{
    r.get("/kavro/users", roster);
    r.get("/kavro/presence", presence);
    r.get("/kavro/users/{user}/status", userStatus);
    r.get("/kavro/users/{user}/profile", profile);
    r.get("/kavro/users/{user}/photo/{size}", photo);
    r.get("/kavro/settings/prefs", getPrefs);
    r.post("/kavro/settings/prefs", savePrefs);
    r.get("/kavro/sidebar-sort", getSort);
    r.put("/kavro/sidebar-sort", putSort);
    r.get("/kavro/status", myStatus);
    r.put("/kavro/status", setStatus);
    r.del("/kavro/status", clearStatus);
    r.get("/kavro/searches", searches);
    r.post("/kavro/searches", saveSearch);
    r.del("/kavro/searches/{search}", deleteSearch);
    r.get("/kavro/announcement", announcement);
    r.post("/kavro/announcement/dismiss", dismissAnnouncement);
    r.get("/kavro/apps", apps);
    r.post("/kavro/ai/summarize", aiNotConfigured);
    r.post("/kavro/ai/replies", aiNotConfigured);
}

} // namespace kavro
