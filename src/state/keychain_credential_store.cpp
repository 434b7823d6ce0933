/*
 * Loads, saves and deletes one keyring entry per server, each through a QtKeychain job awaited as
 * a coroutine. The three operations share runKeychainJob(), which turns the job's finished signal
 * into an error code, and they turn failures into plain results. The first keyring complaint is
 * printed to stderr; later ones reach only the debug log.
 */
#include "keychain_credential_store.h"

#include "state_logging.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include <cstdio>
#include <memory>

namespace ostrel {
namespace {

// Runs a keychain job to its end. The job is owned here, not deleted behind the awaiting coroutine.
template <typename JobType> QCoro::Task<QKeychain::Error> runKeychainJob(JobType& job)
{
    // Callers keep the job as a local in their coroutine frame, so the library must not delete it,
    // and its error and data stay readable after the wait.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    // The wait is set up before start() so that the finished signal cannot be missed.
    auto finished = qCoro(static_cast<QKeychain::Job*>(&job), &QKeychain::Job::finished);
    job.start();
    co_await std::move(finished);
    co_return job.error();
}

// Separates an unusable keyring from errors about a single entry; EntryNotFound is deliberately
// outside the set.
bool meansNoKeyring(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::AccessDenied ||
           error == QKeychain::AccessDeniedByUser || error == QKeychain::NotImplemented ||
           error == QKeychain::OtherError;
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service)
    : m_service(std::move(service))
{}

// Prints once per store object, however many operations fail.
void KeychainCredentialStore::reportNoKeyring(const QString& why)
{
    if (m_reported)
        return;
    m_reported = true;
    // The job's own text names the backend's complaint; it never holds the secret.
    std::fprintf(stderr,
                 "ostrel: no system keyring is available (%s); the sign-in is not kept, so the next "
                 "start asks for a code again.\n",
                 qPrintable(why));
}

QCoro::Task<std::optional<KeptSession>> KeychainCredentialStore::load(QString baseUrl)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(baseUrl);
    const QKeychain::Error error = co_await runKeychainJob(job);
    // No entry is the normal state before a first save, so it is neither logged nor reported.
    if (error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (error != QKeychain::NoError) {
        qCDebug(lcState, "reading the kept sign-in failed (%d)", int(error));
        if (meansNoKeyring(error))
            reportNoKeyring(job.errorString());
        co_return std::nullopt;
    }
    co_return KeptSession::fromJson(job.binaryData());
}

QCoro::Task<bool> KeychainCredentialStore::save(QString baseUrl, KeptSession session)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(baseUrl);
    job.setBinaryData(session.toJson());
    const QKeychain::Error error = co_await runKeychainJob(job);
    if (error == QKeychain::NoError)
        co_return true;
    qCDebug(lcState, "keeping the sign-in failed (%d)", int(error));
    // Unlike load(), reports every error, because whatever the cause the sign-in was not kept.
    reportNoKeyring(job.errorString());
    co_return false;
}

QCoro::Task<> KeychainCredentialStore::forget(QString baseUrl)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(baseUrl);
    const QKeychain::Error error = co_await runKeychainJob(job);
    // An entry that was already absent counts as forgotten.
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        qCDebug(lcState, "forgetting the kept sign-in failed (%d)", int(error));
}

} // namespace ostrel
