#pragma once
// The member's sign-in kept in the system keyring (the Secret Service on Linux) through QtKeychain,
// under the service "OSTREL" with the server base URL as the key. With no keyring to talk to,
// nothing is kept and this says so once on stderr; it never falls back to a plain file.

#include "credential_store.h"

namespace ostrel {

class KeychainCredentialStore final : public CredentialStore
{
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("OSTREL"));

    QCoro::Task<std::optional<KeptSession>> load(QString baseUrl) override;
    QCoro::Task<bool> save(QString baseUrl, KeptSession session) override;
    QCoro::Task<> forget(QString baseUrl) override;

private:
    void reportNoKeyring(const QString& why);

    QString m_service;
    bool m_reported = false;
};

} // namespace ostrel
