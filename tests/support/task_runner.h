#pragma once
// Running a coroutine to its end inside a test: run(task) drives the event loop until the task
// finishes, then gives its value or rethrows its failure. A task that outlives the bound throws
// TaskTimeout, so a hung request fails the test instead of hanging it. (QCoro::waitFor of the
// QCoro version we build against never returns when the task throws.)
//
//     const Message sent = ostrel::test::run(state.send("hi"));
//
// start(task) leaves the task running and hands back its Run, for tests that watch several at once.
// task_outcome.h names how a client task ended, for tests that expect a failure.

#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>
#include <QString>
#include <QTest>
#include <QTimer>

#include <exception>
#include <functional>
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

// A task started with no caller awaiting it: whether it has ended, its failure, its value. The
// state is shared, so it outlives a test that stopped waiting for the task.
template <typename T> struct Run
{
    bool done = false;
    std::exception_ptr error;
    std::optional<T> value;
    // Called once the task has ended, while someone waits for it.
    std::function<void()> whenDone;
};
// The value of a Run of a task that gives none.
struct Nothing
{};

namespace detail {

// Owns the task until it ends.
template <typename T> QCoro::Task<> track(QCoro::Task<T> task, std::shared_ptr<Run<T>> out)
{
    try {
        out->value.emplace(co_await std::move(task));
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
    if (out->whenDone)
        out->whenDone();
}

inline QCoro::Task<> track(QCoro::Task<> task, std::shared_ptr<Run<Nothing>> out)
{
    try {
        co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
    if (out->whenDone)
        out->whenDone();
}

template <typename T> using RunOf = Run<std::conditional_t<std::is_void_v<T>, Nothing, T>>;

} // namespace detail

// Starts the task and returns at once (or when the task ends without waiting on anything), so a
// test can start several operations and watch them end in any order:
//
//     auto first = start(state.select("C1"));
//     auto second = start(state.select("D1"));
//     QTRY_VERIFY(first->done && second->done);
template <typename T> std::shared_ptr<detail::RunOf<T>> start(QCoro::Task<T>&& task)
{
    auto out = std::make_shared<detail::RunOf<T>>();
    detail::track(std::move(task), out);
    return out;
}

// Starts the task and waits for its end, at most `timeoutMs`. A task still running then reads as
// failed with TaskTimeout (and not done), so checking `error` alone cannot pass a hung task.
template <typename T>
std::shared_ptr<detail::RunOf<T>> settle(QCoro::Task<T>&& task, int timeoutMs = kTaskTimeoutMs)
{
    auto out = start(std::move(task));
    if (out->done)
        return out;
    // An event loop that ends when the task does: unlike a polling wait, no pause between rounds
    // slows a task that hops between threads (an upload does, once per chunk).
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    out->whenDone = [&loop] { loop.quit(); };
    loop.exec();
    out->whenDone = nullptr;
    // What the task deleted later is gone before the caller looks, as after a polling wait.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!out->done)
        out->error = std::make_exception_ptr(TaskTimeout());
    return out;
}

// Runs the task to its end (at most `timeoutMs`): its value, or its failure rethrown.
template <typename T> T run(QCoro::Task<T>&& task, int timeoutMs = kTaskTimeoutMs)
{
    const auto settled = settle(std::move(task), timeoutMs);
    if (settled->error)
        std::rethrow_exception(settled->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*settled->value);
}

} // namespace ostrel::test
