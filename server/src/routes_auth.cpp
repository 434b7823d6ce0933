// Sign-on: the stand-in single sign-on page, the code exchange and the member's display name.

#include "auth.h"
#include "hub.h"
#include "server.h"
#include "views.h"
#include "workspace.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace kavro {

namespace {

// Signs a member in by one-time code: the page at /desktop-auth lists the users, choosing one
// shows a code, and the exchange route trades that code for a bearer token. What links the steps
// is kept through ctx.db by the auth functions, so a code has to be issued before it can be
// redeemed. The sign-on pages get their markup from page() and their headers from html(); the
// other handlers answer with JSON or an empty 204. With a token, a member can change the display
// name or sign out.
Response html(const QString& body, int status = 200)
{
    Response r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    // The policy blocks scripts and outside resources. Inline styles have to stay allowed because
    // page() carries its CSS in a style element, and form-action 'self' is what lets the member
    // buttons post back to this server.
    r.headers = {
        {"Content-Security-Policy",
         "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"}};
    r.body = body.toUtf8();
    return r;
}

// Escapes the workspace name but inserts content as it is, so callers must escape whatever they
// put into it. Both values go into one arg() call, which replaces in a single pass: a "%2" inside
// the workspace name stays text and does not pull in the content.
QString page(const QString& workspace, const QString& content)
{
    return QStringLiteral(
               "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Sign in to %1</title>"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><style>"
               "body{font-family:Lato,Helvetica,Arial,sans-serif;background:#3f0e40;margin:0;padding:40px "
               "16px;}"
               ".card{background:#fff;max-width:440px;margin:0 auto;border-radius:10px;padding:28px 32px;}"
               "h1{font-size:22px;margin:0 0 6px}p{color:#555;margin:0 0 18px}"
               "button{display:block;width:100%;text-align:left;background:#f8f8f8;border:1px solid #ddd;"
               "border-radius:6px;padding:10px 14px;margin:0 0 8px;font-size:15px;cursor:pointer}"
               "button:hover{background:#eef6fb;border-color:#1264a3}small{color:#777;margin-left:6px}"
               ".code{font:700 34px/1.2 monospace;letter-spacing:6px;background:#f4f4f4;border-radius:6px;"
               "padding:14px;text-align:center;margin:8px 0 16px;user-select:all}a{color:#1264a3}"
               "</style></head><body><div class=\"card\">%2</div></body></html>")
        .arg(workspace.toHtmlEscaped(), content);
}

// Each member becomes a submit button named "user" in one form, so a click posts user=<id> to
// signOnChoose without any script.
Response signOnPage(Ctx& ctx)
{
    const QString workspace = workspaceName(ctx.db);
    QString list;
    const Rows users = ctx.db.rows(
        QStringLiteral("SELECT id, email, display_name, real_name FROM users ORDER BY seq, email"));
    for (const Row& u : users) {
        const QString name = u.value("real_name").toString().isEmpty() ? u.value("display_name").toString()
                                                                       : u.value("real_name").toString();
        list += QStringLiteral("<button name=\"user\" value=\"%1\">%2<small>%3</small></button>")
                    .arg(u.value("id").toString().toHtmlEscaped(), name.toHtmlEscaped(),
                         u.value("email").toString().toHtmlEscaped());
    }
    if (users.isEmpty())
        list = QStringLiteral("<p>This workspace has no members yet. Start the server with --demo.</p>");
    return html(page(workspace, QStringLiteral("<h1>Sign in to %1</h1><p>Choose who you are.</p>"
                                               "<form method=\"post\" action=\"/desktop-auth\">%2</form>")
                                    .arg(workspace.toHtmlEscaped(), list)));
}

// Handles the posted form. The choice itself is what identifies the member here; no password or
// other proof is asked for.
Response signOnChoose(Ctx& ctx)
{
    const QString workspace = workspaceName(ctx.db);
    const QUrlQuery form(QString::fromUtf8(ctx.req.body));
    const QString userId = form.queryItemValue(QStringLiteral("user"), QUrl::FullyDecoded);
    // An id that fails isPlainId is not looked up at all, and ends in the same 404 page as a
    // well-formed id with no user.
    const auto user =
        isPlainId(userId)
            ? ctx.db.row(QStringLiteral("SELECT id, display_name FROM users WHERE id = ?"), {userId})
            : std::nullopt;
    if (!user) {
        return html(page(workspace,
                         QStringLiteral("<h1>Unknown member</h1><p><a href=\"/desktop-auth\">Back</a></p>")),
                    404);
    }
    const QString code = auth::issueCode(ctx.db, userId);
    return html(page(workspace, QStringLiteral("<h1>Hi %1</h1><p>Enter this one-time code in OSTREL:</p>"
                                               "<div class=\"code\" id=\"code\">%2</div>"
                                               "<p>It works once, for the next 10 minutes. "
                                               "<a href=\"/desktop-auth\">Sign in as someone else</a></p>")
                                    .arg(user->value("display_name").toString().toHtmlEscaped(), code)));
}

// Trades a code for a token. An unknown code and a code whose user row is gone give the same 401,
// and the token is issued only after both checks, so a failed exchange leaves none behind.
Response exchange(Ctx& ctx)
{
    const QString code = ctx.body().string(QStringLiteral("code"));
    const QString userId = auth::redeemCode(ctx.db, code);
    if (userId.isEmpty())
        fail(401, QStringLiteral("invalid_code"));
    const auto user = ctx.db.row(
        QStringLiteral("SELECT display_name, display_name_auto, role FROM users WHERE id = ?"), {userId});
    if (!user)
        fail(401, QStringLiteral("invalid_code"));
    const QString token = auth::issueToken(ctx.db, userId);
    const QString role = user->value("role").toString();
    // The workspaces list has one entry, this server's own, with a slug made by lower-casing the
    // name: "Design" gives "design". The role is the user's and appears both at the top level and
    // in that entry.
    return Response::json({{"access_token", token},
                           {"token_type", "bearer"},
                           {"user_id", userId},
                           {"tenant_id", tenantId(ctx.db)},
                           {"display_name", user->value("display_name").toString()},
                           {"display_name_auto", user->value("display_name_auto").toBool()},
                           {"role", role},
                           {"workspaces", QJsonArray{QJsonObject{{"slug", workspaceName(ctx.db).toLower()},
                                                                 {"name", workspaceName(ctx.db)},
                                                                 {"role", role}}}}});
}

// Stores a name the member chose. SQL evaluates the right-hand sides of an UPDATE against the old
// row, so the CASE still sees the previous display_name_auto although the same statement sets it
// to 0. A second rename therefore leaves real_name alone.
Response updateMe(Ctx& ctx)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    // Runs of whitespace shrink to one space after the ends are trimmed, so "  Ann \t Lee " is
    // stored as "Ann Lee".
    const QString name =
        stripInvisible(ctx.body().string(QStringLiteral("display_name"))).trimmed().replace(spaces, " ");
    // Counts code points, not UTF-16 units: 100 emoji of two units each still pass, though size()
    // would say 200.
    if (isBlankName(name) || name.toUcs4().size() > 100)
        fail(400, QStringLiteral("invalid_display_name"), QStringLiteral("1 to 100 characters"));
    // A made-up name was also the real name; the member's choice replaces both.
    ctx.db.exec(QStringLiteral(
                    "UPDATE users SET real_name = CASE WHEN display_name_auto = 1 THEN ? ELSE real_name END,"
                    " display_name = ?, display_name_auto = 0 WHERE id = ?"),
                {name, name, ctx.me});
    // Read back because real_name depends on which branch of the CASE ran.
    const auto user =
        ctx.db.row(QStringLiteral("SELECT display_name, real_name FROM users WHERE id = ?"), {ctx.me});
    const QJsonObject changed{{"id", ctx.me},
                              {"display_name", user->value("display_name").toString()},
                              {"real_name", user->value("real_name").toString()}};
    ctx.send(ctx.server.hub().onlineUsers(), {{"type", "user_changed"}, {"user", changed}});
    return Response::json({{"display_name", name}, {"display_name_auto", false}, {"user", changed}});
}

// Revokes just the token this request came with; the member's other tokens are not touched here.
Response signOut(Ctx& ctx)
{
    const QString token = ctx.req.bearerToken();
    auth::revokeToken(ctx.db, token);
    // Waits for the commit, so the connection is not closed while the revocation could still be
    // rolled back. The hash is computed now and captured by value, which leaves the callback
    // independent of ctx and the raw token.
    ctx.afterCommit.push_back(
        [&hub = ctx.server.hub(), hash = auth::tokenHash(token)] { hub.closeSignIn(hash); });
    Response r;
    r.status = 204;
    return r;
}

} // namespace

// The sign-on and exchange routes are open since their callers have no token yet. updateMe and
// signOut keep the default access, as they work on ctx.me and the bearer token.
void addAuthRoutes(Router& r)
{
    r.get("/desktop-auth", signOnPage, Access::open);
    r.add("POST", "/desktop-auth", signOnChoose, Access::open, 4096);
    r.post("/auth/sso-exchange", exchange, Access::open);
    r.patch("/auth/me", updateMe);
    r.post("/auth/sign-out", signOut);
    // Upgrades to the socket never reach the route table; a plain request there is refused.
    r.get(
        "/kavro/ws", [](Ctx&) -> Response { fail(426, QStringLiteral("upgrade_required")); },
        Access::tokenOrQuery);
}

} // namespace kavro
