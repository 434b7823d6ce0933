#pragma once
// Running KavroApi tasks to their end inside a test, and naming how they ended.

#include "api_error.h"
#include "json_read.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QString>

#include <exception>
#include <optional>

namespace ostrel {

namespace nettest {

namespace detail {

template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T>& value, std::exception_ptr& failure, bool& done,
                     QEventLoop& loop)
{
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        failure = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<> settle(QCoro::Task<> task, std::exception_ptr& failure, bool& done, QEventLoop& loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    done = true;
    loop.quit();
}

} // namespace detail

// Runs the task in a nested event loop; its exception, if any, propagates. (QCoro::waitFor of this
// QCoro version never returns when the task throws.)
template <typename T> T run(QCoro::Task<T>&& task)
{
    QEventLoop loop;
    std::exception_ptr failure;
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        detail::settle(std::move(task), failure, done, loop);
        if (!done)
            loop.exec();
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<T> value;
        detail::settle(std::move(task), value, failure, done, loop);
        if (!done)
            loop.exec();
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*value);
    }
}

// The name of a failure: "ApiError", "DecodeError", "TransportError" or "other".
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
    } catch (...) {
        return QStringLiteral("other");
    }
}

// How a task ended: "ok" or the name of its failure.
template <typename T> QString outcome(QCoro::Task<T>&& task)
{
    try {
        run(std::move(task));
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

} // namespace nettest

} // namespace ostrel
