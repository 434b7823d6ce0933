#pragma once
// Helpers shared by KavroApi's endpoint methods: paths built from ids, and the result-key rules the
// record readers of json_read.h do not already cover.

// Every record the client reads from an answer.
#include "announcement.h"
#include "app.h"
#include "bookmark.h"
#include "canvas.h"
#include "canvas_unfurl.h"
#include "clip_transcript.h"
#include "conversation.h"
#include "http_frame.h"
#include "huddle.h"
#include "json_read.h"
#include "kavro_file.h"
#include "message.h"
#include "message_edit.h"
#include "open_plan.h"
#include "profile.h"
#include "saved_search.h"
#include "search_results.h"
#include "thread_row.h"
#include "user.h"
#include "user_status.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace ostrel {

namespace api {

// "/kavro/conversations/{id}" with the id as one encoded segment.
[[nodiscard]] inline QString conversationPath(const QString& id)
{
    return QStringLiteral("/kavro/conversations/") + http::segment(id);
}

// ".../messages/{ts}" of one message.
[[nodiscard]] inline QString messagePath(const QString& id, const QString& ts)
{
    return conversationPath(id) + QStringLiteral("/messages/") + http::segment(ts);
}

// ".../threads/{ts}" of one thread.
[[nodiscard]] inline QString threadPath(const QString& id, const QString& ts)
{
    return conversationPath(id) + QStringLiteral("/threads/") + http::segment(ts);
}

// A request body of one or two keys. (A braced QJsonObject inside a co_await expression trips g++ 12.)
[[nodiscard]] inline QJsonObject fields(const QString& key, const QJsonValue& value)
{
    QJsonObject body;
    body.insert(key, value);
    return body;
}

[[nodiscard]] inline QJsonObject fields(const QString& key1, const QJsonValue& value1, const QString& key2,
                                        const QJsonValue& value2)
{
    QJsonObject body = fields(key1, value1);
    body.insert(key2, value2);
    return body;
}

// Any JSON value in its text form: a text as it is, anything else as compact JSON ("3", "true").
[[nodiscard]] inline QString textForm(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

[[nodiscard]] inline QStringList textForms(const QJsonArray& list)
{
    QStringList out;
    out.reserve(list.size());
    for (const QJsonValue& item : list)
        out.append(textForm(item));
    return out;
}

// The record under `key`, built from an empty object when the key is missing or null.
template <typename Record> [[nodiscard]] Record recordOrEmpty(const QJsonObject& obj, QAnyStringView key)
{
    const QJsonObject inner = optObject(obj, key);
    try {
        return Record::fromJson(inner);
    } catch (const DecodeError& e) {
        throw e.nestedIn(key.toString());
    }
}

// The record under `key`, or nothing when the key is missing or null.
template <typename Record>
[[nodiscard]] std::optional<Record> recordOrNothing(const QJsonObject& obj, QAnyStringView key)
{
    const QJsonValue value = jsonField(obj, key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const QJsonObject inner = objectValue(value, key);
    try {
        return Record::fromJson(inner);
    } catch (const DecodeError& e) {
        throw e.nestedIn(key.toString());
    }
}

} // namespace api

} // namespace ostrel
