#pragma once
// A small HTTP and WebSocket client for the server's contract tests, written against Qt's network
// classes directly (never the client's own code), plus an in-process server on a free port.

#include "auth.h"
#include "server.h"
#include "workspace.h"

#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QWebSocket>

#include <functional>
#include <memory>

namespace kavro::test {

struct Answer
{
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QJsonObject json;
    bool isObject = false;

    [[nodiscard]] QString error() const { return json.value(QStringLiteral("error")).toString(); }
    [[nodiscard]] QJsonArray list(const QString& key) const { return json.value(key).toArray(); }
    [[nodiscard]] QJsonObject object(const QString& key) const { return json.value(key).toObject(); }
};

// One member's view of the REST interface: every call waits for its answer.
class Api
{
public:
    explicit Api(QUrl base, QString token = {})
        : token(std::move(token))
        , m_base(std::move(base))
    {}

    Answer get(const QString& path) { return send("GET", path, {}, true); }
    Answer post(const QString& path, const QJsonObject& body = {})
    {
        return send("POST", path, json(body), true);
    }
    Answer put(const QString& path, const QJsonObject& body = {})
    {
        return send("PUT", path, json(body), true);
    }
    Answer patch(const QString& path, const QJsonObject& body)
    {
        return send("PATCH", path, json(body), true);
    }
    Answer del(const QString& path) { return send("DELETE", path, {}, true); }
    // Any bytes, with or without the JSON content type.
    Answer raw(const QByteArray& method, const QString& path, const QByteArray& body, bool jsonType = true)
    {
        return send(method, path, body, jsonType);
    }

    // With a `threadTs`, a field "thread_ts" goes before the file.
    Answer upload(const QString& path, const QString& fileName, const QByteArray& bytes,
                  const QString& threadTs = {})
    {
        return uploadWithDisposition(
            path, QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(fileName), bytes, threadTs);
    }
    // The file part's Content-Disposition exactly as given, for file-name encodings.
    Answer uploadWithDisposition(const QString& path, const QString& disposition, const QByteArray& bytes,
                                 const QString& threadTs = {})
    {
        auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        if (!threadTs.isEmpty()) {
            QHttpPart thread;
            thread.setRawHeader("Content-Disposition", "form-data; name=\"thread_ts\"");
            thread.setBody(threadTs.toUtf8());
            multi->append(thread);
        }
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
        part.setRawHeader("Content-Disposition", disposition.toUtf8());
        part.setBody(bytes);
        multi->append(part);
        QNetworkRequest req(url(path));
        if (!token.isEmpty())
            req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QNetworkReply* reply = m_nam.post(req, multi);
        multi->setParent(reply);
        return wait(reply);
    }

    [[nodiscard]] QUrl url(const QString& path) const { return QUrl(m_base.toString() + path); }

    QString token;

private:
    static QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

    Answer send(const QByteArray& method, const QString& path, const QByteArray& body, bool jsonType)
    {
        QNetworkRequest req(url(path));
        if (jsonType)
            req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        if (!token.isEmpty())
            req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QNetworkReply* reply = (method == "GET" || method == "DELETE") && body.isEmpty()
                                   ? m_nam.sendCustomRequest(req, method)
                                   : m_nam.sendCustomRequest(req, method, body);
        return wait(reply);
    }

    static Answer wait(QNetworkReply* reply)
    {
        if (!reply->isFinished()) {
            QSignalSpy spy(reply, &QNetworkReply::finished);
            spy.wait(60000);
        }
        Answer a;
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.body = reply->readAll();
        a.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        const QJsonDocument doc = QJsonDocument::fromJson(a.body);
        a.isObject = doc.isObject();
        a.json = doc.object();
        reply->deleteLater();
        return a;
    }

    QUrl m_base;
    QNetworkAccessManager m_nam;
};

// One realtime connection that keeps every frame it receives, in order.
class Socket
{
public:
    Socket()
    {
        QObject::connect(&ws, &QWebSocket::textMessageReceived, [this](const QString& t) { onText(t); });
    }

    // Opens and waits until connected or refused.
    bool open(const QUrl& url)
    {
        QSignalSpy connected(&ws, &QWebSocket::connected);
        QSignalSpy disconnected(&ws, &QWebSocket::disconnected);
        ws.open(url);
        (void)QTest::qWaitFor([&] { return !connected.isEmpty() || !disconnected.isEmpty(); }, 30000);
        return !connected.isEmpty() && ws.state() == QAbstractSocket::ConnectedState;
    }

    // Waits for the next frame of the type (and matching the predicate) after those already taken.
    // Empty when none arrives within a minute.
    QJsonObject next(const QString& type, const std::function<bool(const QJsonObject&)>& pred = {})
    {
        QJsonObject found;
        const auto take = [&] {
            for (; m_cursor < frames.size(); ++m_cursor) {
                const QJsonObject f = frames[m_cursor];
                if (f.value(QStringLiteral("type")).toString() == type && (!pred || pred(f))) {
                    ++m_cursor;
                    found = f;
                    return true;
                }
            }
            return false;
        };
        (void)QTest::qWaitFor(take, 60000);
        return found;
    }

    // Frames of the type received so far.
    [[nodiscard]] QList<QJsonObject> all(const QString& type) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& f : frames) {
            if (f.value(QStringLiteral("type")).toString() == type)
                out.append(f);
        }
        return out;
    }

    QWebSocket ws;
    QList<QJsonObject> frames;

private:
    void onText(const QString& text) { frames.append(QJsonDocument::fromJson(text.toUtf8()).object()); }
    qsizetype m_cursor = 0;
};

// An in-process server on a free loopback port with its own temporary data directory.
class TestServer
{
    QTemporaryDir m_dir; // declared first: outlives the server's open database

public:
    // `configure` may change the options (limits, timeouts) before the server starts.
    explicit TestServer(const std::function<void(ServerOptions&)>& configure = {})
    {
        ServerOptions options;
        options.dataDir = m_dir.path();
        options.logRequests = qEnvironmentVariableIsSet("KAVRO_TEST_LOG");
        if (configure)
            configure(options);
        QString error;
        m_started = server.start(options, &error);
        if (!m_started)
            qWarning("test server failed to start: %s", qPrintable(error));
    }

    [[nodiscard]] bool started() const { return m_started; }
    [[nodiscard]] QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port())); }
    [[nodiscard]] QUrl socketUrl(const QString& token) const
    {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/kavro/ws?token=%2").arg(server.port()).arg(token));
    }
    [[nodiscard]] QString dataDir() const { return m_dir.path(); }

    // Adds a member straight to the store (the workspace has no sign-up) and returns the id.
    QString addMember(const QString& email, const QString& name)
    {
        const QString id =
            QStringLiteral("U") + email.section(QLatin1Char('@'), 0, 0).toUpper().remove(QLatin1Char('.'));
        server.db().exec(
            QStringLiteral("INSERT INTO users(id, email, display_name, real_name) VALUES (?, ?, ?, ?)"),
            {id, email, name, name});
        return id;
    }

    // A token for the member, through a code and the exchange endpoint.
    QString signIn(const QString& userId)
    {
        Api api(base());
        const QString code = auth::issueCode(server.db(), userId);
        return api.post(QStringLiteral("/auth/sso-exchange"), {{QStringLiteral("code"), code}})
            .json.value(QStringLiteral("access_token"))
            .toString();
    }

    Server server;

private:
    bool m_started = false;
};

// Checks a record against the wire types the client requires: every listed key present with its
// type (integers without fraction). Returns the first problem, or "" when the record fits.
inline QString shapeProblem(const QJsonObject& o, const QStringList& shape)
{
    for (const QString& item : shape) {
        const QString key = item.section(QLatin1Char(':'), 0, 0);
        const QString type = item.section(QLatin1Char(':'), 1);
        if (!o.contains(key))
            return QStringLiteral("missing \"%1\"").arg(key);
        const QJsonValue v = o.value(key);
        bool ok = false;
        if (type == QLatin1String("s"))
            ok = v.isString();
        else if (type == QLatin1String("b"))
            ok = v.isBool();
        else if (type == QLatin1String("i"))
            ok = v.isDouble() && v.toDouble() == double(v.toInteger());
        else if (type == QLatin1String("o"))
            ok = v.isObject();
        else if (type == QLatin1String("a"))
            ok = v.isArray();
        else if (type == QLatin1String("as")) {
            ok = v.isArray();
            for (const QJsonValue e : v.toArray())
                ok = ok && e.isString();
        }
        if (!ok)
            return QStringLiteral("\"%1\" is not of type %2 in %3")
                .arg(key, type, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    }
    return {};
}

inline const QStringList kConversationShape{
    "id:s",          "kind:s",         "name:s",      "is_private:b", "topic:s",     "purpose:s",
    "member_ids:as", "member_count:i", "is_member:b", "last_read:s",  "latest_ts:s", "unread_count_display:i",
    "badge_count:i", "is_muted:b"};
inline const QStringList kMessageShape{"channel:s", "ts:s", "user:s", "text:s", "reactions:a"};
inline const QStringList kReactionShape{"name:s", "count:i", "users:as", "reacted:b"};

// Three members (ada, ben, cat) signed in; "general" (all three), "secret" (private: ada and ben)
// and a direct message between ada and ben.
struct Workspace
{
    explicit Workspace(const std::function<void(ServerOptions&)>& configure = {})
        : server(configure)
    {
        if (!server.started())
            return;
        ada = server.addMember(QStringLiteral("ada@vennick.example"), QStringLiteral("Ada"));
        ben = server.addMember(QStringLiteral("ben@vennick.example"), QStringLiteral("Ben"));
        cat = server.addMember(QStringLiteral("cat@vennick.example"), QStringLiteral("Cat"));
        a = std::make_unique<Api>(server.base(), server.signIn(ada));
        b = std::make_unique<Api>(server.base(), server.signIn(ben));
        c = std::make_unique<Api>(server.base(), server.signIn(cat));
        general = a->post(QStringLiteral("/kavro/conversations"), {{"name", "general"}})
                      .object("conversation")
                      .value("id")
                      .toString();
        secret = a->post(QStringLiteral("/kavro/conversations"), {{"name", "secret"}, {"is_private", true}})
                     .object("conversation")
                     .value("id")
                     .toString();
        b->post(QStringLiteral("/kavro/conversations/%1/join").arg(general));
        c->post(QStringLiteral("/kavro/conversations/%1/join").arg(general));
        server.server.db().exec(
            QStringLiteral("INSERT INTO members(conversation_id, user_id, joined_at) VALUES (?, ?, 0)"),
            {secret, ben});
        dm = a->post(QStringLiteral("/kavro/dm"), {{"users", QJsonArray{ben}}})
                 .object("conversation")
                 .value("id")
                 .toString();
    }

    [[nodiscard]] bool ready() const { return !general.isEmpty() && !secret.isEmpty() && !dm.isEmpty(); }

    // Posts as the member and returns the stored message.
    QJsonObject say(Api& who, const QString& conversation, const QString& text, const QString& threadTs = {})
    {
        QJsonObject body{{"text", text}};
        if (!threadTs.isEmpty())
            body.insert("thread_ts", threadTs);
        return who.post(QStringLiteral("/kavro/conversations/%1/messages").arg(conversation), body)
            .object("message");
    }

    TestServer server;
    QString ada, ben, cat;
    std::unique_ptr<Api> a, b, c;
    QString general, secret, dm;
};

} // namespace kavro::test
