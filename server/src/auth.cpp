/*
 * Turns a member id into a short-lived code, a code back into that id, and an id into a bearer
 * token that can be looked up or revoked later. Callers hold the plain values; the tables
 * auth_codes and tokens are searched by hash, so both sides must hash exactly the same text.
 */
#include "auth.h"

#include "database.h"
#include "util.h"

#include <QRandomGenerator>

namespace kavro::auth {

namespace {

// 34 characters, so 8 picks give about 1.8 trillion codes. They must stay upper case, because
// redeemCode upper-cases its input.
const char kCodeAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ23456789";

} // namespace

QString issueCode(Database& db, const QString& userId)
{
    auto* rng = QRandomGenerator::system();
    QString code;
    for (int i = 0; i < 8; ++i)
        code.append(QLatin1Char(kCodeAlphabet[rng->bounded(int(sizeof(kCodeAlphabet) - 1))]));
    const qint64 now = nowMs();
    // Clears expired codes of all members; used ones stay until they expire.
    db.exec(QStringLiteral("DELETE FROM auth_codes WHERE expires_at < ?"), {now});
    db.exec(QStringLiteral("INSERT INTO auth_codes(code_hash, user_id, expires_at) VALUES (?, ?, ?)"),
            {sha256Hex(code), userId, now + kCodeLifetimeMs});
    return code;
}

QString redeemCode(Database& db, const QString& code)
{
    const QString hash = sha256Hex(code.trimmed().toUpper());
    const QString userId = db.value(QStringLiteral("SELECT user_id FROM auth_codes"
                                                   " WHERE code_hash = ? AND used = 0 AND expires_at > ?"),
                                    {hash, nowMs()})
                               .toString();
    if (userId.isEmpty())
        return {};
    // Two redemptions may both pass the SELECT, but "used = 0" lets one UPDATE change the row; the
    // other gets 0 and fails.
    if (db.exec(QStringLiteral("UPDATE auth_codes SET used = 1 WHERE code_hash = ? AND used = 0"), {hash}) !=
        1)
        return {};
    return userId;
}

QString issueToken(Database& db, const QString& userId)
{
    const QString token = newToken();
    db.exec(QStringLiteral("INSERT INTO tokens(token_hash, user_id, created_at) VALUES (?, ?, ?)"),
            {tokenHash(token), userId, nowMs()});
    return token;
}

TokenOwner ownerOfToken(Database& db, const QString& token, qint64 lifetimeMs)
{
    if (token.isEmpty() || token.size() > 200)
        return {};
    const auto row = db.row(QStringLiteral("SELECT user_id, created_at FROM tokens WHERE token_hash = ?"),
                            {tokenHash(token)});
    if (!row)
        return {};
    // A token exactly as old as the lifetime is expired. The flag tells this apart from an unknown
    // token.
    if (nowMs() - row->value("created_at").toLongLong() >= lifetimeMs)
        return {QString(), true};
    return {row->value("user_id").toString(), false};
}

QString userForToken(Database& db, const QString& token, qint64 lifetimeMs)
{
    return ownerOfToken(db, token, lifetimeMs).userId;
}

void revokeToken(Database& db, const QString& token)
{
    db.exec(QStringLiteral("DELETE FROM tokens WHERE token_hash = ?"), {tokenHash(token)});
}

QString tokenHash(const QString& token)
{
    return sha256Hex(token);
}

} // namespace kavro::auth
