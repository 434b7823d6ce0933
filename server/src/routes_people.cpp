// People and settings: roster, presence, statuses, profiles, preferences, emoji, saved searches,
// stars, the sidebar sort mode, the announcement, apps and the assistant.

#include "hub.h"
#include "server.h"
#include "views.h"

namespace kavro {

namespace {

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

} // namespace

void addPeopleRoutes(Router& r)
{
    r.get("/kavro/users", roster);
}

} // namespace kavro
