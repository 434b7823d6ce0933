#pragma once
// Sign-in: one-time codes (8 characters from [A-Z2-9], 10 minutes, one exchange) and bearer
// tokens (256 random bits). Both are stored only as SHA-256 hashes.

#include <QString>

namespace kavro {

class Database;

namespace auth {

constexpr qint64 kCodeLifetimeMs = 10 * 60 * 1000;
constexpr qint64 kDefaultTokenLifetimeMs = 30LL * 24 * 60 * 60 * 1000;

// A fresh code for the member; the caller shows it once.
[[nodiscard]] QString issueCode(Database& db, const QString& userId);
// The member the code was issued to, consuming it; empty when unknown, used or expired.
[[nodiscard]] QString redeemCode(Database& db, const QString& code);
[[nodiscard]] QString issueToken(Database& db, const QString& userId);
struct TokenOwner
{
    QString userId; // empty when the token is unknown, revoked or expired
    bool expired = false;
};
// Who holds the token, if it is known and younger than the lifetime.
[[nodiscard]] TokenOwner ownerOfToken(Database& db, const QString& token, qint64 lifetimeMs);
// The member holding a live token, or empty.
[[nodiscard]] QString userForToken(Database& db, const QString& token,
                                   qint64 lifetimeMs = kDefaultTokenLifetimeMs);
// Ends the token: it is unknown from now on.
void revokeToken(Database& db, const QString& token);
[[nodiscard]] QString tokenHash(const QString& token);

} // namespace auth
} // namespace kavro
