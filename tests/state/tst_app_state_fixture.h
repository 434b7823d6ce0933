#pragma once
// A small workspace served by the HTTP stub for the store tests, with the support library's store
// and task runner brought into reach.

#include "app_state.h"
#include "kavro_api.h"
#include "support/http_stub.h"
#include "support/stub_workspace.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <memory>

namespace ostrel {

namespace fixture {

using ostrel::test::HttpStub;
using ostrel::test::makeStore;
using ostrel::test::Nothing;
using ostrel::test::Run;
using ostrel::test::start;
using ostrel::test::StubRequest;
using ostrel::test::StubResponse;

inline constexpr char kSocketPath[] = "/kavro/ws";

// "100.000001" style timestamps.
inline QString ts(int n)
{
    return QStringLiteral("100.%1").arg(n, 6, 10, QLatin1Char('0'));
}

// A message by `user` at ts(n).
inline QJsonObject message(int n, const QString& user, const QString& subtype = {})
{
    QJsonObject m{{"ts", ts(n)}, {"user", user}, {"text", QStringLiteral("m%1").arg(n)}};
    if (!subtype.isEmpty())
        m.insert("subtype", subtype);
    return m;
}

inline QByteArray history(const QJsonArray& messages)
{
    return QJsonDocument(QJsonObject{{"messages", messages}, {"has_more", false}})
        .toJson(QJsonDocument::Compact);
}

inline QByteArray conversations(const QJsonArray& list)
{
    return QJsonDocument(QJsonObject{{"conversations", list}}).toJson(QJsonDocument::Compact);
}

// The signed-in member is "u1". Conversation C1 (a channel with a canvas, a huddle, files and an
// open plan) comes first, then the direct message D1 with "u2".
inline void serveWorkspace(HttpStub& stub)
{
    stub.on("GET", "/kavro/users", HttpStub::json(R"({"users":[{"id":"u1","display_name":"me"},
        {"id":"u2","display_name":"ann"},{"id":"u3","display_name":"bo"}]})"));
    stub.on("GET", "/kavro/presence", HttpStub::json(R"({"presence":{"u2":"active"}})"));
    stub.on("GET", "/kavro/conversations",
            HttpStub::json(conversations(
                {QJsonObject{{"id", "C1"},
                             {"name", "general"},
                             {"last_read", ts(1)},
                             {"unread_count_display", 3},
                             {"badge_count", 1}},
                 QJsonObject{{"id", "D1"}, {"kind", "im"}, {"member_ids", QJsonArray{"u1", "u2"}}}})));
    stub.on("GET", "/kavro/settings/prefs", HttpStub::json(R"({"prefs":{"density":"compact"}})"));
    stub.on("GET", "/kavro/sidebar-sort", HttpStub::json(R"({"mode":"unread"})"));
    stub.on("GET", "/kavro/status", HttpStub::json(R"({"status":{"emoji":"tea","text":"brb"}})"));
    stub.on("GET", "/kavro/stars", HttpStub::json(R"({"conversation_ids":["D1"]})"));
    stub.on("GET", "/kavro/emoji/frequent", HttpStub::json(R"({"emoji":["tada","+1"]})"));
    stub.on("GET", "/kavro/searches", HttpStub::json(R"({"searches":[{"id":"s1","name":"n","query":"q"}]})"));
    stub.on("GET", "/kavro/announcement", HttpStub::json(R"({"announcement":{"id":"a1","text":"hello"}})"));
    stub.on("GET", "/kavro/apps", HttpStub::json(R"({"apps":[{"id":"app1","name":"Helper"}]})"));

    stub.on("GET", "/kavro/conversations/C1/history",
            HttpStub::json(history(
                {message(1, "u2"), message(2, "u1"), message(3, "u3"), message(4, "u2", "file_share")})));
    stub.on("GET", "/kavro/conversations/C1/files",
            HttpStub::json(R"({"files":[{"id":"f1","name":"a.txt","message_ts":"100.000004"}]})"));
    stub.on("GET", "/kavro/conversations/C1/huddle",
            HttpStub::json(R"({"huddle":{"id":"h1","participants":[{"user":"u2"}]}})"));
    stub.on("GET", "/kavro/conversations/C1/canvas",
            HttpStub::json(R"({"canvas":{"id":"cv1","title":"Plan"}})"));
    stub.on("GET", "/kavro/conversations/C1/bookmarks",
            HttpStub::json(R"({"bookmarks":[{"id":"b1","link":"https://example.org"}]})"));
    stub.on("GET", "/kavro/users/u2/status", HttpStub::json(R"({"status":{"emoji":"palm"}})"));
    stub.on("GET", "/kavro/users/u3/status", HttpStub::json(R"({"status":{"text":"away"}})"));
    stub.on("POST", "/kavro/conversations/C1/open",
            HttpStub::json(R"({"open":{"divider_ts":"100.000003","marked_read":true,"last_read":"100.000004",
                "start_at":"100.000003","start_at_newest":false}})"));

    stub.on("GET", "/kavro/conversations/D1/history", HttpStub::json(history({})));
    stub.on("GET", "/kavro/conversations/D1/huddle", HttpStub::json(R"({"huddle":null})"));
    stub.on("GET", "/kavro/conversations/D1/canvas", HttpStub::raw(404, R"({"error":"no_canvas"})"));
    stub.on("GET", "/kavro/conversations/D1/bookmarks", HttpStub::json(R"({"bookmarks":[]})"));
    // The real-time socket's upgrade is never answered: the socket stays connecting, so it neither
    // fails nor reopens (and resyncs) behind a test's back.
    stub.on("GET", kSocketPath, StubResponse::never());
}

// Paths of the requests the stub has seen, prefixed by their method: "GET /kavro/users". The
// real-time socket's upgrade request is left out: it goes out alongside the REST calls, in no fixed
// order with them.
inline QStringList requestLines(const HttpStub& stub)
{
    QStringList lines;
    for (const auto& request : stub.requests()) {
        if (request.path() != kSocketPath)
            lines.append(QString::fromLatin1(request.method + ' ' + request.path()));
    }
    return lines;
}

inline qsizetype countRequests(const HttpStub& stub, const QString& line)
{
    return requestLines(stub).count(line);
}

inline QStringList tsList(const QList<Message>& messages)
{
    QStringList out;
    for (const auto& m : messages)
        out.append(m.ts());
    return out;
}

} // namespace fixture

} // namespace ostrel
