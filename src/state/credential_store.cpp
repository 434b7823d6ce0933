/*
 * Keeps one process-wide credential store in a function-local static that starts as the store that
 * keeps nothing, so credentialStore() can return a reference without a null case.
 */
#include "credential_store.h"

namespace ostrel {
namespace {

std::unique_ptr<CredentialStore>& installedCredentialStore()
{
    static std::unique_ptr<CredentialStore> store = std::make_unique<NullCredentialStore>();
    return store;
}

} // namespace

QCoro::Task<std::optional<KeptSession>> NullCredentialStore::load(QString)
{
    co_return std::nullopt;
}

QCoro::Task<bool> NullCredentialStore::save(QString, KeptSession)
{
    co_return false;
}

QCoro::Task<> NullCredentialStore::forget(QString)
{
    co_return;
}

CredentialStore& credentialStore()
{
    return *installedCredentialStore();
}

// Passing null goes back to keeping nothing. The previous store is destroyed here, so references
// taken from credentialStore() earlier become invalid.
void installCredentialStore(std::unique_ptr<CredentialStore> store)
{
    installedCredentialStore() = store ? std::move(store) : std::make_unique<NullCredentialStore>();
}

} // namespace ostrel
