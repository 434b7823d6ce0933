#pragma once
// Shared by the sidebar, preference and side-data tests: a started store over the stub workspace,
// running one store operation to its end, and server answers that reach the client late.

#include "support/task_runner.h"
#include "tst_app_state_fixture.h"

#include <QJsonDocument>
#include <QTest>

#include <functional>
#include <memory>

namespace ostrel {

namespace sidebar {

using namespace fixture;
using ostrel::test::settle;
using ostrel::test::StubHandler;
using ostrel::test::StubResponse;

inline StubResponse refused()
{
    return HttpStub::json(500, R"({"error":"internal_error"})");
}

inline StubResponse ok()
{
    return HttpStub::json("{}");
}

inline QJsonObject bodyOf(const StubRequest& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// The member moves on while the server is still answering: the handler first runs `moveOn` (which
// starts other store operations), keeps the event loop running until `settled()` holds, and only
// then answers with `response`, so the client sees this answer after everything `moveOn` started.
inline StubHandler answerAfter(std::function<void()> moveOn, std::function<bool()> settled,
                               StubResponse response)
{
    return [=](const StubRequest&) {
        moveOn();
        (void)QTest::qWaitFor(settled, 10000);
        return response;
    };
}

// A store for member "u1" that has run its start-up against the stub workspace.
inline std::unique_ptr<AppState> startedStore(const HttpStub& stub)
{
    auto state = makeStore(stub);
    if (settle(state->bootstrap())->error)
        qFatal("the stub workspace failed to start");
    return state;
}

} // namespace sidebar

} // namespace ostrel
