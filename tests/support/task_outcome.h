#pragma once
// How a client task ended, by name, for tests that expect one failure or another:
//
//     QCOMPARE(ostrel::test::outcome(api.history("C1")), QStringLiteral("ApiError"));
//     QCOMPARE(ostrel::test::outcome(state.send("hi")), QStringLiteral("ok"));

#include "api_error.h"
#include "json_read.h"
#include "support/task_runner.h"

#include <QString>

#include <exception>
#include <optional>

namespace ostrel::test {

// The name of a failure: "ApiError", "DecodeError", "TransportError", "timeout" or "other".
inline QString failureName(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError&) {
        return QStringLiteral("ApiError");
    } catch (const DecodeError&) {
        return QStringLiteral("DecodeError");
    } catch (const TransportError&) {
        return QStringLiteral("TransportError");
    } catch (const TaskTimeout&) {
        return QStringLiteral("timeout");
    } catch (...) {
        return QStringLiteral("other");
    }
}

// How a task ended: "ok" or the name of its failure.
template <typename T> QString outcome(QCoro::Task<T>&& task, int timeoutMs = kTaskTimeoutMs)
{
    try {
        run(std::move(task), timeoutMs);
        return QStringLiteral("ok");
    } catch (...) {
        return failureName(std::current_exception());
    }
}

// The text a task produced, or the name of its failure.
inline QString textOrFailure(QCoro::Task<QString>&& task)
{
    try {
        return run(std::move(task));
    } catch (...) {
        return failureName(std::current_exception());
    }
}

// The exception of type E the task ended with; nothing when it succeeded or failed otherwise.
template <typename E, typename T> std::optional<E> failure(QCoro::Task<T>&& task)
{
    try {
        run(std::move(task));
    } catch (const E& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace ostrel::test
