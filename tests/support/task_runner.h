#pragma once
// Running a coroutine to its end inside a test: run(task) drives the event loop until the task
// finishes, then gives its value or rethrows its failure. A task that outlives the bound throws
// TaskTimeout, so a hung request fails the test instead of hanging it. (QCoro::waitFor of the
// QCoro version we build against never returns when the task throws.)
//
//     const Message sent = ostrel::test::run(state.send("hi"));
//
// task_outcome.h names how a client task ended, for tests that expect a failure.

#include <QCoroTask>
#include <QString>
#include <QTest>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace ostrel::test {

inline constexpr int kTaskTimeoutMs = 30000;

// A task did not finish within its bound.
struct TaskTimeout : std::runtime_error
{
    TaskTimeout()
        : std::runtime_error("the task did not finish in time")
    {}
};

namespace detail {

template <typename T> struct Settled
{
    bool done = false;
    std::exception_ptr failure;
    std::optional<T> value;
};
struct NoValue
{};

// Owns the task until it ends. The shared state outlives a test that stopped waiting for it.
template <typename T> QCoro::Task<> settle(QCoro::Task<T> task, std::shared_ptr<Settled<T>> out)
{
    try {
        out->value.emplace(co_await std::move(task));
    } catch (...) {
        out->failure = std::current_exception();
    }
    out->done = true;
}

inline QCoro::Task<> settle(QCoro::Task<> task, std::shared_ptr<Settled<NoValue>> out)
{
    try {
        co_await std::move(task);
    } catch (...) {
        out->failure = std::current_exception();
    }
    out->done = true;
}

} // namespace detail

// Runs the task to its end (at most `timeoutMs`): its value, or its failure rethrown.
template <typename T> T run(QCoro::Task<T>&& task, int timeoutMs = kTaskTimeoutMs)
{
    using Value = std::conditional_t<std::is_void_v<T>, detail::NoValue, T>;
    auto settled = std::make_shared<detail::Settled<Value>>();
    detail::settle(std::move(task), settled);
    if (!settled->done && !QTest::qWaitFor([&] { return settled->done; }, timeoutMs))
        throw TaskTimeout();
    if (settled->failure)
        std::rethrow_exception(settled->failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*settled->value);
}

} // namespace ostrel::test
