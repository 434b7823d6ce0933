#pragma once
// What a sign-in leaves behind for the next start: the code exchange's token and the member it
// names. Stored as one small JSON entry in the system keyring, never anywhere else.

#include <QByteArray>
#include <QString>
#include <optional>

namespace ostrel {

struct KeptSession
{
    QString accessToken;
    QString userId;
    QString tenantId;
    QString displayName;

    friend bool operator==(const KeptSession&, const KeptSession&) = default;

    // {"access_token":…,"user_id":…,"tenant_id":…,"display_name":…}
    [[nodiscard]] QByteArray toJson() const;
    // Nothing unless bytes are a JSON object with a non-empty "access_token" text; the other keys
    // default to "" when missing or not texts.
    [[nodiscard]] static std::optional<KeptSession> fromJson(const QByteArray& bytes);
};

} // namespace ostrel
