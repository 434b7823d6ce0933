// The server's request parsing. The first byte picks the entry: 0, the connection guard reading a
// byte stream in chunks (the next byte sets their size); 1, a JSON body's checks; 2, a
// multipart/form-data upload (the second byte sets where the Content-Type header ends) answered by
// the real route table over a throwaway database.

#include "auth.h"
#include "server.h"
#include "stream_guard.h"
#include "util.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace {

// Holds what is built once and shared by all inputs. LLVMFuzzerInitialize starts the server and
// fills in the token and conversation, and upload reads them through g_fixture, so what one upload
// stores can still be there for the next. guardStream and checkBody do not touch it and depend on
// their input alone.
struct Fixture
{
    QTemporaryDir dir;
    kavro::Server server;
    QString token;
    QString conversation;
};

Fixture* g_fixture = nullptr;

void guardStream(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    // The limits are small so that short inputs can reach them, and the body limit differs by
    // method so that PUT and the rest take different paths.
    kavro::StreamGuard::Limits limits;
    limits.headBytes = 1024;
    limits.frameBytes = 256;
    limits.bodyLimit = [](QByteArrayView method, QByteArrayView) -> qint64 {
        return method == "PUT" ? 64 : 512;
    };
    kavro::StreamGuard guard(limits);
    // The result is 1 to 64 and never 0, which would stall the loop: byte 63 gives 64, byte 64
    // gives 1 again.
    const qsizetype chunk = 1 + uchar(bytes[0]) % 64;
    for (qsizetype pos = 1; pos < bytes.size(); pos += chunk) {
        const QByteArrayView piece = QByteArrayView(bytes).sliced(pos, std::min(chunk, bytes.size() - pos));
        const qsizetype passed = guard.feed(piece);
        // feed may pass on at most what it was given. Any other count is a bug, and the trap turns
        // it into a crash the fuzzer reports.
        if (passed < 0 || passed > piece.size())
            __builtin_trap();
        if (guard.verdict() != kavro::StreamGuard::Verdict::ok)
            break;
    }
}

void checkBody(const QByteArray& bytes)
{
    (void)kavro::hasLoneSurrogateEscape(bytes);
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    (void)kavro::jsonHasForbiddenText(doc.object());
    for (const QString& key : doc.object().keys())
        (void)kavro::isBlankName(kavro::stripInvisible(key));
}

void upload(const QByteArray& bytes)
{
    if (bytes.isEmpty() || !g_fixture)
        return;
    // Capped so that the header stays inside the input: with 5 bytes and a first byte of 200,
    // split is 4, the header takes bytes 1 to 4 and the body is empty.
    const qsizetype split = std::min<qsizetype>(uchar(bytes[0]), bytes.size() - 1);
    kavro::Request req;
    req.method = "POST";
    req.path = QStringLiteral("/kavro/conversations/%1/files").arg(g_fixture->conversation);
    req.headers = {{"content-type", bytes.mid(1, split)},
                   {"authorization", "Bearer " + g_fixture->token.toUtf8()}};
    req.body = bytes.mid(1 + split);
    (void)g_fixture->server.dispatch(req);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Static, because the application object must outlive this function and serve every later
    // input.
    static QCoreApplication app(*argc, *argv);
    g_fixture = new Fixture;
    kavro::ServerOptions options;
    options.dataDir = g_fixture->dir.path();
    options.logRequests = false;
    QString error;
    if (!g_fixture->server.start(options, &error))
        qFatal("cannot start the server: %s", qPrintable(error));
    kavro::Database& db = g_fixture->server.db();
    // The user is inserted directly, so a token can be issued without a sign-in; the conversation
    // is then created through the ordinary route.
    db.exec(QStringLiteral("INSERT INTO users(id, email, display_name, real_name) VALUES ('UFUZZ', "
                           "'fuzz@vennick.example', 'Fuzz', 'Fuzz')"));
    g_fixture->token = kavro::auth::issueToken(db, QStringLiteral("UFUZZ"));
    kavro::Request create;
    create.method = "POST";
    create.path = QStringLiteral("/kavro/conversations");
    create.headers = {{"authorization", "Bearer " + g_fixture->token.toUtf8()}};
    create.body = "{\"name\":\"fuzz\"}";
    const QJsonObject answer = QJsonDocument::fromJson(g_fixture->server.dispatch(create).body).object();
    g_fixture->conversation =
        answer.value(QStringLiteral("conversation")).toObject().value(QStringLiteral("id")).toString();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);
    switch (data[0] % 3) {
    case 0:
        guardStream(bytes);
        break;
    case 1:
        checkBody(bytes);
        break;
    default:
        upload(bytes);
        break;
    }
    return 0;
}
