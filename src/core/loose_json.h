#pragma once
// Loose reading of JSON whose every key is optional: a value of the wrong kind counts as absent.
// Used for block layouts, which bots and integrations write by hand.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace ostrel {

// The value under `key` when it is a string, otherwise the empty string.
[[nodiscard]] inline QString looseString(const QJsonObject& obj, QLatin1StringView key)
{
    const QJsonValue v = obj.value(key);
    return v.isString() ? v.toString() : QString();
}

// The "text" string of a text object; empty when `value` is not an object or has no such string.
[[nodiscard]] inline QString looseTextOf(const QJsonValue& value)
{
    return value.isObject() ? looseString(value.toObject(), QLatin1StringView("text")) : QString();
}

// True only for a JSON true.
[[nodiscard]] inline bool looseFlag(const QJsonObject& obj, QLatin1StringView key)
{
    const QJsonValue v = obj.value(key);
    return v.isBool() && v.toBool();
}

} // namespace ostrel
