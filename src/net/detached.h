#pragma once
// startDetached: the one way to start a task that nobody awaits.
//
// A coroutine started from a click, a timer or a signal has no caller to hand its failure to. Started
// through here, whatever it throws is caught and given to `onFailure` (a notice, an inline line, or
// nothing at all), so no failure ever reaches the event loop. With a `context`, `onFailure` runs only
// while that object still exists.

#include "api_error.h"
#include "net_logging.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>

namespace ostrel {

using FailureHandler = std::function<void(std::exception_ptr)>;

namespace ostrel_detail {

template <typename T>
QCoro::Task<> runDetached(QCoro::Task<T> task, QPointer<const QObject> context, bool hasContext,
                          FailureHandler onFailure)
{
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    if (!onFailure || (hasContext && !context)) {
        qCDebug(lcNet) << Q_FUNC_INFO << "failed with no one to tell:" << failureCode(failure);
        co_return;
    }
    try {
        onFailure(failure);
    } catch (...) {
        // A failing failure handler has nowhere left to report to.
        qCDebug(lcNet) << Q_FUNC_INFO << "failure handler failed:" << failureCode(std::current_exception());
    }
}

} // namespace ostrel_detail

// Runs `task` to its end without an awaiting caller; its result, if any, is dropped.
template <typename T> void startDetached(QCoro::Task<T>&& task, FailureHandler onFailure = {})
{
    ostrel_detail::runDetached(std::move(task), nullptr, false, std::move(onFailure));
}

// As above; `onFailure` is skipped once `context` has been destroyed.
template <typename T>
void startDetached(const QObject* context, QCoro::Task<T>&& task, FailureHandler onFailure = {})
{
    ostrel_detail::runDetached(std::move(task), QPointer<const QObject>(context), true, std::move(onFailure));
}

} // namespace ostrel
