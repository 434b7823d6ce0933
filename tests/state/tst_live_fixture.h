#pragma once
// Reaching the live path of AppState through its public parts: events fed in as frames the
// real-time connection hands on, a thread opened the way the thread panel opens it (its replies
// served by the stub), the clock the typing rules read.

#include "app_state.h"
#include "support/task_runner.h"
#include "tst_app_state_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace ostrel {

namespace live {

using ostrel::test::HttpStub;

inline QJsonObject parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// One event, delivered as the socket would deliver its frame.
inline void event(AppState& state, const QJsonObject& event)
{
    state.realtime().handleFrame(QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact)));
}

// Opens the thread of `parentTs` in the selected conversation with `replies` as its loaded messages,
// then forgets the requests that took.
inline bool openThread(HttpStub& stub, AppState& state, const QString& parentTs,
                       const QList<QJsonObject>& replies)
{
    const QString id = state.selectedId().value_or(QString());
    QJsonArray list;
    for (const auto& r : replies)
        list.append(r);
    stub.on("GET", "/kavro/conversations/" + id.toUtf8() + "/replies",
            HttpStub::json(QJsonDocument(QJsonObject{{"messages", list}}).toJson(QJsonDocument::Compact)));
    stub.on("GET", "/kavro/conversations/" + id.toUtf8() + "/threads/" + parentTs.toUtf8() + "/status",
            HttpStub::json(R"({"resolved":false})"));
    if (ostrel::test::settle(state.openThread(parentTs))->error)
        return false;
    stub.clearRequests();
    return state.threadMessages().size() == replies.size();
}

} // namespace live

} // namespace ostrel
