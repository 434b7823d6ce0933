#pragma once
// Where the member's sign-in is kept between runs, one entry per server base URL. The program
// installs the system keyring; until then (and in tests that install nothing) nothing is kept.

#include "kept_session.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace ostrel {

class CredentialStore
{
public:
    virtual ~CredentialStore() = default;
    // The entry kept for baseUrl; nothing when there is none or it cannot be read. Never throws.
    virtual QCoro::Task<std::optional<KeptSession>> load(QString baseUrl) = 0;
    // Whether the entry was kept. Never throws.
    virtual QCoro::Task<bool> save(QString baseUrl, KeptSession session) = 0;
    // Removes the entry; finishes once it is gone (or could not be removed). Never throws.
    virtual QCoro::Task<> forget(QString baseUrl) = 0;
};

// Keeps nothing: every start begins at the sign-in screen.
class NullCredentialStore final : public CredentialStore
{
public:
    QCoro::Task<std::optional<KeptSession>> load(QString baseUrl) override;
    QCoro::Task<bool> save(QString baseUrl, KeptSession session) override;
    QCoro::Task<> forget(QString baseUrl) override;
};

// The process-wide store; a NullCredentialStore until one is installed.
[[nodiscard]] CredentialStore& credentialStore();
void installCredentialStore(std::unique_ptr<CredentialStore> store);

} // namespace ostrel
