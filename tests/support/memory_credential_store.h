#pragma once
// A credential store held in memory, for tests of the kept sign-in: what was saved, under which
// server, and how often each call ran. Install it with installCredentialStore(); it answers at
// once, without waiting for an event-loop turn.

#include "credential_store.h"

#include <QHash>

namespace ostrel::test {

class MemoryCredentialStore final : public CredentialStore
{
public:
    QCoro::Task<std::optional<KeptSession>> load(QString baseUrl) override
    {
        ++loads;
        if (!entries.contains(baseUrl))
            co_return std::nullopt;
        co_return entries.value(baseUrl);
    }
    QCoro::Task<bool> save(QString baseUrl, KeptSession session) override
    {
        ++saves;
        entries.insert(baseUrl, session);
        co_return true;
    }
    QCoro::Task<> forget(QString baseUrl) override
    {
        ++forgets;
        entries.remove(baseUrl);
        co_return;
    }

    QHash<QString, KeptSession> entries;
    int loads = 0;
    int saves = 0;
    int forgets = 0;
};

} // namespace ostrel::test
