#pragma once
// The store fixture: a small workspace served by the HTTP stub, and a store for member "u1" over
// it. Member "u1" has a busy channel, an unread private channel, a muted channel, a starred direct
// message and a large group direct message. Unrouted requests get 404, which the store's quiet
// loads shrug off.
//
//     StubWorkspace ws;                     // listening, every start-up load routed
//     ws.stub.on("GET", "/kavro/apps", ...); // a test's own answers replace the defaults
//     QVERIFY(ws.start());                  // the store has run its start-up load to its end
//     SidebarView view(*ws.state);

#include "app_state.h"
#include "kavro_api.h"
#include "support/http_stub.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

#include <memory>

namespace ostrel::test {

// The current test row's value of `column` (QFETCH for use inside an expression).
template <typename T> T fetch(const char* column)
{
    return *static_cast<T*>(QTest::qData(column, ::qMetaTypeId<T>()));
}

inline QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
inline QJsonArray defaultConversations()
{
    return {
        QJsonObject{{"id", "C1"},
                    {"name", "general"},
                    {"unread_count_display", 120},
                    {"badge_count", 100},
                    {"latest_ts", "100.000009"}},
        QJsonObject{{"id", "C2"},
                    {"name", "secret"},
                    {"is_private", true},
                    {"unread_count_display", 2},
                    {"latest_ts", "100.000008"}},
        QJsonObject{{"id", "C3"},
                    {"name", "quiet"},
                    {"is_muted", true},
                    {"unread_count_display", 5},
                    {"latest_ts", "100.000007"}},
        QJsonObject{{"id", "D1"},
                    {"kind", "im"},
                    {"member_ids", QJsonArray{"u1", "u2"}},
                    {"badge_count", 99},
                    {"latest_ts", "100.000006"}},
        QJsonObject{{"id", "G1"},
                    {"kind", "mpim"},
                    {"member_ids", QJsonArray{"u1"}},
                    {"member_count", 12},
                    {"latest_ts", "100.000005"}},
    };
}

// Routes the start-up loads. `stars` and `apps` are the ids starred and the installed apps. Every
// conversation listed has a history (C1's holds one message), so the start-up load can open any.
inline void serve(HttpStub& stub, const QJsonArray& conversations = defaultConversations(),
                  const QJsonArray& stars = {"D1"}, const QJsonArray& apps = {})
{
    stub.on("GET", "/kavro/users", HttpStub::json(R"({"users":[{"id":"u1","display_name":"me"},
        {"id":"u2","display_name":"ann"},{"id":"u3","display_name":"bo"}]})"));
    stub.on("GET", "/kavro/presence", HttpStub::json(R"({"presence":{"u2":"active"}})"));
    stub.on("GET", "/kavro/conversations", HttpStub::json(compact({{"conversations", conversations}})));
    stub.on("GET", "/kavro/stars", HttpStub::json(compact({{"conversation_ids", stars}})));
    stub.on("GET", "/kavro/apps", HttpStub::json(compact({{"apps", apps}})));
    stub.on("GET", "/kavro/status", HttpStub::json(R"({"status":{"emoji":"tea","text":"brb"}})"));
    for (const QJsonValue& conversation : conversations)
        stub.on("GET", "/kavro/conversations/" + conversation["id"].toString().toUtf8() + "/history",
                HttpStub::json(R"({"messages":[],"has_more":false})"));
    stub.on("GET", "/kavro/conversations/C1/history",
            HttpStub::json(R"({"messages":[{"ts":"100.000009","user":"u2","text":"hi"}],"has_more":false})"));
    stub.on("GET", "/kavro/ws", StubResponse::never());
}

// A store for member "u1" over a client of the stub.
inline std::unique_ptr<AppState> makeStore(const HttpStub& stub)
{
    auto* api = new KavroApi(stub.baseUrl());
    api->setToken(QStringLiteral("t0k"));
    api->setIdentity(QStringLiteral("u1"), QStringLiteral("T1"));
    return std::make_unique<AppState>(api, QRandomGenerator(42));
}

// Runs a store operation to its end; false when it failed or did not end.
inline bool finish(QCoro::Task<> task)
{
    try {
        run(std::move(task));
        return true;
    } catch (...) {
        return false;
    }
}

inline qsizetype countRequests(const HttpStub& stub, const QByteArray& method, const QByteArray& path)
{
    qsizetype n = 0;
    for (const auto& r : stub.requests())
        n += r.method == method && r.path() == path;
    return n;
}

// The stub workspace and a store over it, as most view tests start.
struct StubWorkspace
{
    explicit StubWorkspace(const QJsonArray& conversations = defaultConversations(),
                           const QJsonArray& stars = {"D1"}, const QJsonArray& apps = {})
    {
        m_listening = stub.listen();
        serve(stub, conversations, stars, apps);
    }

    // Makes the store and runs its start-up load; false when the stub is not listening or the load
    // failed.
    bool start()
    {
        state = makeStore(stub);
        return m_listening && finish(state->bootstrap());
    }

    HttpStub stub;
    std::unique_ptr<AppState> state;

private:
    bool m_listening = false;
};

} // namespace ostrel::test
