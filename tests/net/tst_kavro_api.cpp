// KavroApi's request frame against an in-process server: headers, the success rule, error codes,
// charsets, URL encoding, redirects, transport failures and the code exchange.

#include "support/http_stub.h"
#include "support/task_outcome.h"

#include "api_error.h"
#include "conversation.h"
#include "kavro_api.h"
#include "kavro_file.h"
#include "message.h"
#include "message_edit.h"
#include "search_results.h"
#include "support/test_main.h"
#include "user.h"

#include <QJsonDocument>
#include <QTemporaryFile>
#include <QTest>

using namespace ostrel;

using namespace ostrel::test;
using ostrel::test::HttpStub;
using ostrel::test::StubRequest;
using ostrel::test::StubResponse;

namespace {

// A distinctive text, so that cleanupTestCase can find it in a logged line by a plain substring
// search.
const QString kToken = QStringLiteral("tok-secret-4711");
QStringList g_messages; // everything Qt or our code logged while the tests ran

// qInstallMessageHandler takes a plain function pointer, so the handler cannot capture anything
// and the list it fills has to live at namespace scope. Type and category are dropped because the
// token must not appear in a message of any level.
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_messages.append(text);
}

// One request per verb, each through a different request function.
QCoro::Task<> callWithVerb(KavroApi& api, const QByteArray& verb)
{
    // A verb that matches no branch sends nothing and still ends normally, which a caller would
    // see as success, so a new verb needs its own branch here. The arguments are held by
    // reference: the caller has to keep them alive until the task has finished.
    if (verb == "GET")
        co_await api.sidebarSort();
    else if (verb == "POST")
        co_await api.markRead(QStringLiteral("C1"), QStringLiteral("1700000000.000100"));
    else if (verb == "PUT")
        co_await api.star(QStringLiteral("C1"));
    else if (verb == "PATCH")
        co_await api.updateDisplayName(QStringLiteral("Ann"));
    else if (verb == "DELETE")
        co_await api.clearStatus();
}

// The calls whose answer, once lost, must never make them happen twice: the code exchange, a POST
// with no body of its own, one call per other verb, and both kinds of upload.
QCoro::Task<> callOnce(KavroApi& api, const QString& call, const QString& localFile)
{
    // Names are tried first and whatever is left is taken as a verb, so "PUT" ends in the last
    // branch. The temporary made by toLatin1() lives until that co_await is done, which
    // callWithVerb needs because it keeps only a reference. The local file is used by "upload from
    // file" alone.
    if (call == QLatin1String("sign-in exchange"))
        co_await api.ssoExchange(QStringLiteral("ABCD2345"));
    else if (call == QLatin1String("read-all"))
        co_await api.markAllRead();
    else if (call == QLatin1String("post message"))
        co_await api.postMessage(QStringLiteral("C1"), QStringLiteral("hi"), QStringLiteral("m-1"));
    else if (call == QLatin1String("upload from file"))
        co_await api.uploadFile(QStringLiteral("C1"), QStringLiteral("a.bin"), localFile);
    else if (call == QLatin1String("upload bytes"))
        co_await api.uploadFile(QStringLiteral("C1"), QStringLiteral("a.bin"), QByteArray("abc"));
    else
        co_await callWithVerb(api, call.toLatin1());
}

} // namespace

// Tests share one in-process stub server, while the client is new for each test function and for
// each data row. A test sets the stub's answer, runs one or more client tasks to their end, then
// checks the result and the requests the stub recorded. What gets logged on the way is collected
// and searched for the token after the last test.
class TestKavroApi : public QObject
{
    Q_OBJECT

private slots:
    // Installed before the first test, so the search for the token at the end covers the messages
    // of the whole run.
    void initTestCase() { qInstallMessageHandler(captureMessages); }

    void cleanupTestCase()
    {
        // Passing null brings back Qt's default handler. With the capturing one gone, nothing can
        // append to the list while the loop below walks it.
        qInstallMessageHandler(nullptr);
        for (const QString& message : std::as_const(g_messages))
            QVERIFY2(!message.contains(kToken), qPrintable(QStringLiteral("token logged: ") + message));
    }

    void init()
    {
        // Runs before every data row as well as every plain test. The stub must listen again each
        // time because cleanup() closes it, and it does so before the client is built, so the
        // client gets the address of a port that is open.
        QVERIFY(m_stub.listen());
        m_api = std::make_unique<KavroApi>(m_stub.baseUrl());
    }

    void cleanup()
    {
        // The client goes first, so no call of it is still open when the stub closes. Routes,
        // recorded requests and the fallback outlive a test unless reset here: a leftover route
        // would answer the next test, and leftover requests would break its counts. The 404
        // fallback makes a call to an unplanned path fail with a code that names the cause.
        m_api.reset();
        m_stub.close();
        m_stub.clearRoutes();
        m_stub.clearRequests();
        m_stub.setFallback(
            [](const StubRequest&) { return HttpStub::json(404, R"({"error":"stub_no_route"})"); });
    }

    void headersAndBodies_data()
    {
        // Qt Test stores a bare string literal as a QString, so values for QByteArray columns have
        // to be wrapped explicitly in the rows. A row whose type differs from its column stops the
        // test run.
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");

        // Verb, exact request target and exact body. PUT has nothing to say but still sends an
        // empty JSON object, while GET and DELETE send no body at all.
        const QList<std::tuple<const char*, const char*, const char*>> calls = {
            {"GET", "/kavro/sidebar-sort", ""},
            {"POST", "/kavro/conversations/C1/read", R"({"ts":"1700000000.000100"})"},
            {"PUT", "/kavro/conversations/C1/star", "{}"},
            {"PATCH", "/auth/me", R"({"display_name":"Ann"})"},
            {"DELETE", "/kavro/status", ""},
        };
        // Five calls, each without and with a token, give ten rows such as "PUT with token".
        for (const auto& [verb, target, body] : calls) {
            for (const bool withToken : {false, true}) {
                QTest::addRow("%s %s", verb, withToken ? "with token" : "without token")
                    << QByteArray(verb) << withToken << QByteArray(target) << QByteArray(body);
            }
        }
    }

    void headersAndBodies()
    {
        QFETCH(QByteArray, verb);
        QFETCH(bool, withToken);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        // Any path gets a good answer, so a wrong target shows up in the comparison below with
        // both values, not as a 404 from the call itself.
        m_stub.setFallback([](const StubRequest&) { return HttpStub::json("{}"); });
        if (withToken)
            m_api->setToken(kToken);

        QCOMPARE(outcome(callWithVerb(*m_api, verb)), QStringLiteral("ok"));

        // Exactly one request: the client neither repeats the call nor sends another one ahead of
        // it.
        QCOMPARE(m_stub.requests().size(), 1);
        const StubRequest req = m_stub.lastRequest();
        QCOMPARE(req.method, verb);
        QCOMPARE(req.target, target);
        // Expected on GET and DELETE too, although their bodies are empty.
        QCOMPARE(req.header("content-type"), QByteArray("application/json"));
        // Without a token the header must be missing altogether; an empty "Bearer" value would
        // fail here.
        QCOMPARE(req.hasHeader("authorization"), withToken);
        if (withToken)
            QCOMPARE(req.header("authorization"), "Bearer " + kToken.toUtf8());
        QCOMPARE(req.body, body);
    }

    void imageHeadersAndPhotoUrl()
    {
        // With no token the headers are empty, so an image request carries no Authorization entry
        // at all.
        QVERIFY(m_api->imageHeaders().isEmpty());
        m_api->setToken(QStringLiteral("t&k=1"));
        // The token goes into the header as it is: "&" and "=" are not percent-encoded there,
        // unlike ids placed in a URL.
        const KavroApi::Headers expected{{"Authorization", "Bearer t&k=1"}};
        QCOMPARE(m_api->imageHeaders(), expected);
        QCOMPARE(m_api->photoUrl(QStringLiteral("U1"), 72), m_stub.baseUrl() + "/kavro/users/U1/photo/72");
        // Encoding the slash keeps the id a single path segment. Left as "../x" it would climb out
        // of /kavro/users.
        QCOMPARE(m_api->photoUrl(QStringLiteral("../x"), 72),
                 m_stub.baseUrl() + "/kavro/users/..%2Fx/photo/72");
    }

    void successRule_data()
    {
        // The status is judged first: below 400 is success, 400 and up is an ApiError whatever the
        // body holds. After a success GET and POST need a JSON object, while PUT, PATCH and DELETE
        // also accept an empty body. A body that is there but is not an object is a DecodeError
        // for either group.
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");

        // 204 gets no special treatment: for GET and POST the missing body fails the call just as
        // it does with a 200.
        for (const char* verb : {"GET", "POST"})
            QTest::addRow("%s 204 empty", verb) << QByteArray(verb) << 204 << QByteArray() << "DecodeError";
        for (const char* verb : {"PUT", "PATCH", "DELETE"})
            QTest::addRow("%s 204 empty", verb) << QByteArray(verb) << 204 << QByteArray() << "ok";
        QTest::newRow("GET 200 empty") << QByteArray("GET") << 200 << QByteArray() << "DecodeError";
        QTest::newRow("PUT 200 empty") << QByteArray("PUT") << 200 << QByteArray() << "ok";
        // This row and the next hold the boundary from both sides: same verb, same body, and only
        // the step from 399 to 400 turns success into an ApiError.
        QTest::newRow("GET 399") << QByteArray("GET") << 399 << QByteArray("{}") << "ok";
        QTest::newRow("GET 400") << QByteArray("GET") << 400 << QByteArray("{}") << "ApiError";
        // DELETE may have an empty body on success, but that leniency must not turn a refusal into
        // "ok".
        QTest::newRow("DELETE 400 empty") << QByteArray("DELETE") << 400 << QByteArray() << "ApiError";
        QTest::newRow("GET list") << QByteArray("GET") << 200 << QByteArray("[]") << "DecodeError";
        // An empty body is fine for PUT, a list is not: once there is a body it has to be an
        // object.
        QTest::newRow("PUT list") << QByteArray("PUT") << 200 << QByteArray("[1]") << "DecodeError";
        QTest::newRow("POST not JSON") << QByteArray("POST") << 200 << QByteArray("ok") << "DecodeError";
    }

    void successRule()
    {
        QFETCH(QByteArray, verb);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // Captured by copy because the stub keeps this handler until cleanup(), which runs after
        // this function's locals are gone.
        m_stub.setFallback([=](const StubRequest&) { return HttpStub::json(status, body); });

        QCOMPARE(outcome(callWithVerb(*m_api, verb)), expected);
    }

    // The code is the "error" value when the body is a JSON object holding a text there. Anything
    // else gives the general code "error", and the body's text is kept in every case so the
    // details are not lost.
    void errorCodes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("bodyText");

        const QByteArray json = "application/json";
        QTest::newRow("error text") << 409 << QByteArray(R"({"error":"name_taken"})") << json << "name_taken"
                                    << R"({"error":"name_taken"})";
        // Not JSON at all: the call still ends as an ApiError with status 500, code "error" and
        // the text "boom", and not as a DecodeError.
        QTest::newRow("plain text") << 500 << QByteArray("boom") << QByteArray("text/plain") << "error"
                                    << "boom";
        QTest::newRow("empty object") << 400 << QByteArray("{}") << json << "error"
                                      << "{}";
        // A number is not converted to text: the code is "error", not "5".
        QTest::newRow("error number") << 400 << QByteArray(R"({"error":5})") << json << "error"
                                      << R"({"error":5})";
        QTest::newRow("error null") << 400 << QByteArray(R"({"error":null})") << json << "error"
                                    << R"({"error":null})";
        QTest::newRow("list") << 400 << QByteArray(R"(["x"])") << json << "error"
                              << R"(["x"])";
        // No body and no content type, the barest refusal a server can give; the status alone has
        // to be enough.
        QTest::newRow("empty body") << 401 << QByteArray() << QByteArray() << "error"
                                    << "";
        // Bad bytes in an error body must not hide the refusal behind a decoding failure.
        QTest::newRow("invalid UTF-8")
            << 403 << QByteArray("{\"error\":\"a\xff\"}") << json << QString::fromUtf16(u"a\uFFFD")
            << QString::fromUtf16(u"{\"error\":\"a\uFFFD\"}");
    }

    void errorCodes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, code);
        QFETCH(QString, bodyText);
        // raw() is used here because the content type differs from row to row and is part of what
        // is tested.
        m_stub.setFallback([=](const StubRequest&) { return HttpStub::raw(status, body, contentType); });

        // Gives nothing when the call succeeds or fails in another way, so the check on the next
        // line covers both cases.
        const std::optional<ApiError> error = failure<ApiError>(m_api->sidebarSort());
        QVERIFY(error);
        QCOMPARE(error->statusCode(), status);
        QCOMPARE(error->code(), code);
        QCOMPARE(error->body(), bodyText);
        // For the first row this is "ApiError(409, name_taken)". The body's text is not part of
        // it.
        QCOMPARE(error->toString(), QStringLiteral("ApiError(%1, %2)").arg(status).arg(code));
    }

    // A charset named in the header decides. With none named, application/json is read as UTF-8
    // and every other type, or a missing one, as Latin-1. A name the client does not know also
    // means Latin-1, even for JSON.
    void charsets_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("mode"); // empty: the call fails with a DecodeError

        // The same word in two encodings: the last letter is the two bytes C3 A9 in UTF-8 and the
        // single byte E9 in Latin-1.
        const QByteArray utf8 = "{\"mode\":\"caf\xc3\xa9\"}";
        const QByteArray latin1 = "{\"mode\":\"caf\xe9\"}";
        const QString cafe = QString::fromUtf16(u"caf\u00e9");
        // What the UTF-8 bytes become when read as Latin-1: C3 and A9 turn into one character
        // each, so the text has five characters where the right reading has four. Rows expecting
        // this prove that Latin-1 was really used.
        const QString mojibake = QString::fromUtf16(u"caf\u00c3\u00a9");
        QTest::newRow("json, no charset: UTF-8") << QByteArray("application/json") << utf8 << cafe;
        QTest::newRow("json upper case") << QByteArray("Application/JSON") << utf8 << cafe;
        QTest::newRow("text, no charset: Latin-1") << QByteArray("text/plain") << utf8 << mojibake;
        QTest::newRow("no content type: Latin-1") << QByteArray() << utf8 << mojibake;
        // Only the exact type application/json gets the UTF-8 default; a type that merely ends in
        // "+json" is treated like any other text.
        QTest::newRow("json+suffix is not json")
            << QByteArray("application/problem+json") << utf8 << mojibake;
        QTest::newRow("utf-8 named") << QByteArray("text/plain; charset=utf-8") << utf8 << cafe;
        // Quotes around the value, a missing blank after the semicolon and the spelling without a
        // hyphen must all still lead to UTF-8.
        QTest::newRow("quoted UTF8 alias") << QByteArray("text/plain;charset=\"UTF8\"") << utf8 << cafe;
        QTest::newRow("ISO-8859-1") << QByteArray("application/json; charset=ISO-8859-1") << latin1 << cafe;
        QTest::newRow("latin1 alias") << QByteArray("application/json; charset=latin1") << latin1 << cafe;
        // The JSON default applies only when no charset is named. Here one is named but not
        // supported, so the answer is read as Latin-1 and not as UTF-8.
        QTest::newRow("unknown charset: Latin-1")
            << QByteArray("application/json; charset=windows-1252") << utf8 << mojibake;
        QTest::newRow("us-ascii clean") << QByteArray("application/json; charset=us-ascii")
                                        << QByteArray(R"({"mode":"cafe"})") << QStringLiteral("cafe");
        // ASCII ends at 7F, so the byte E9 is refused and not quietly read as Latin-1.
        QTest::newRow("us-ascii high byte")
            << QByteArray("application/json; charset=US-ASCII") << latin1 << QString();
        // E9 opens a three-byte sequence in UTF-8, but a quote follows it, so the bytes are
        // invalid. In a successful answer that fails the call, whereas an error body gets a
        // replacement character.
        QTest::newRow("invalid UTF-8") << QByteArray("application/json") << latin1 << QString();
        // The object is complete before the stray C3, the first half of a two-byte character. The
        // bytes after the object count too, so the call fails.
        QTest::newRow("truncated UTF-8") << QByteArray("application/json; charset=utf-8")
                                         << QByteArray("{\"mode\":\"x\"}\xc3") << QString();
    }

    void charsets()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, mode);
        m_stub.on("GET", "/kavro/sidebar-sort", HttpStub::raw(200, body, contentType));

        // An empty mode marks a row that must fail, so a row cannot use this table to expect an
        // empty mode from a successful call.
        if (mode.isEmpty()) {
            QCOMPARE(outcome(m_api->sidebarSort()), QStringLiteral("DecodeError"));
            return;
        }
        QCOMPARE(run(m_api->sidebarSort()), mode);
    }

    // The list answers are read from their bytes when UTF-8; every answer must still read as it
    // would through the decoded text, errors included.
    void listAnswers_data()
    {
        // The expected text packs a whole result into one string. A page reads "more " or "last "
        // followed by its message texts, the other lists are joined ids or texts, and a failure is
        // "DecodeError", the key and the reason. The key is "(body)" when the answer as a whole is
        // at fault.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");

        const QByteArray json = "application/json";
        const QByteArray latin1 = "application/json; charset=ISO-8859-1";
        const QString cafe = QString::fromUtf16(u"caf\u00e9");
        const QString mojibake = QString::fromUtf16(u"caf\u00c3\u00a9");
        // The accented letter is stored as C3 A9, so each row using this page shows by its text
        // which charset was applied.
        const QByteArray page =
            "{\"messages\":[{\"ts\":\"1.1\",\"text\":\"caf\xc3\xa9\"}],\"has_more\":true}";
        QTest::newRow("page, UTF-8") << "page" << json << page << "more " + cafe;
        QTest::newRow("page, named UTF-8")
            << "page" << QByteArray("text/plain; charset=utf-8") << page << "more " + cafe;
        QTest::newRow("page, Latin-1 charset") << "page" << latin1 << page << "more " + mojibake;
        QTest::newRow("page, text without charset")
            << "page" << QByteArray("text/plain") << page << "more " + mojibake;
        // Valid only as Latin-1, so the answer has to be converted first. There is no has_more in
        // it, which reads as "last".
        QTest::newRow("page, Latin-1 byte")
            << "page" << latin1 << QByteArray("{\"messages\":[{\"ts\":\"1.1\",\"text\":\"caf\xe9\"}]}")
            << "last " + cafe;
        // The three bytes of a UTF-8 byte order mark stand before the opening brace and must be
        // skipped, not reported as something other than JSON.
        QTest::newRow("page, byte order mark")
            << "page" << json << QByteArray("\xef\xbb\xbf") + page << "more " + cafe;
        QTest::newRow("page, no has_more")
            << "page" << json << QByteArray(R"({"messages":[{"ts":"1.1","text":"a"}]})") << "last a";
        // No messages leave nothing after the prefix, hence the blank at the end of "last ". The
        // key order is swapped as well: the flag may come before the list.
        QTest::newRow("page, has_more false")
            << "page" << json << QByteArray(R"({"has_more":false,"messages":[]})") << "last ";
        // A value of the wrong type is refused by name, while null and a missing key both count as
        // false.
        QTest::newRow("page, has_more text")
            << "page" << json << QByteArray(R"({"messages":[],"has_more":"yes"})")
            << "DecodeError has_more: expected a flag, got text";
        QTest::newRow("page, has_more null")
            << "page" << json << QByteArray(R"({"messages":[],"has_more":null})") << "last ";
        // With a repeated key the last value wins: false, then true, gives "more ".
        QTest::newRow("page, has_more twice")
            << "page" << json << QByteArray(R"({"messages":[],"has_more":false,"has_more":true})") << "more ";
        // history() returns only the messages, yet a has_more of the wrong type still fails the
        // call.
        QTest::newRow("history, has_more number")
            << "history" << json << QByteArray(R"({"messages":[],"has_more":1})")
            << "DecodeError has_more: expected a flag, got a number";
        QTest::newRow("history, UTF-8") << "history" << json << page << cafe;
        // The bad byte sits in a key the client has no use for. The whole body is checked against
        // its charset, not just the part that holds the list.
        QTest::newRow("invalid UTF-8 outside the list")
            << "history" << json << QByteArray("{\"messages\":[],\"x\":\"\xff\"}")
            << "DecodeError (body): bytes invalid for the answer's charset";
        QTest::newRow("list body") << "users" << json << QByteArray(R"([{"id":"U1"}])")
                                   << "DecodeError (body): not a JSON object";
        // The object itself is complete and valid; the single byte after it is enough to refuse
        // the answer.
        QTest::newRow("trailing bytes")
            << "users" << json << QByteArray(R"({"users":[]}x)") << "DecodeError (body): not a JSON object";
        QTest::newRow("empty body") << "users" << json << QByteArray() << "DecodeError (body): empty answer";
        // A missing list is an error, not an empty list, so an answer of the wrong shape cannot
        // pass for an empty workspace.
        QTest::newRow("no list") << "conversations" << json << QByteArray(R"({"channels":[]})")
                                 << "DecodeError conversations: required key is missing";
        QTest::newRow("users") << "users" << json << QByteArray(R"({"users":[{"id":"U1"},{"id":"U2"}]})")
                               << "U1 U2";
        // An id shows that text is converted in the conversations list too, not only in messages.
        QTest::newRow("conversations, Latin-1")
            << "conversations" << latin1 << QByteArray("{\"conversations\":[{\"id\":\"C\xe9\"}]}")
            << QString::fromUtf16(u"C\u00e9");
    }

    void listAnswers()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // Every path gets the row's answer, since the calls below go to different addresses.
        m_stub.setFallback([=](const StubRequest&) { return HttpStub::raw(200, body, contentType); });

        QString got;
        try {
            if (call == QLatin1String("users")) {
                QStringList ids;
                for (const User& u : run(m_api->roster()))
                    ids << u.id();
                got = ids.join(' ');
            } else if (call == QLatin1String("conversations")) {
                QStringList ids;
                for (const Conversation& c : run(m_api->conversations()))
                    ids << c.id();
                got = ids.join(' ');
            } else if (call == QLatin1String("history")) {
                QStringList texts;
                for (const Message& m : run(m_api->history(QStringLiteral("C1"))))
                    texts << m.text();
                got = texts.join(' ');
            } else {
                // Any name other than the three above lands here, so a mistyped call in a new row
                // would be run as "page".
                const KavroApi::HistoryPage p =
                    run(m_api->historyBefore(QStringLiteral("C1"), QStringLiteral("9.9"), 50));
                QStringList texts;
                for (const Message& m : p.messages)
                    texts << m.text();
                got = (p.hasMore ? QStringLiteral("more ") : QStringLiteral("last ")) + texts.join(' ');
            }
        } catch (const DecodeError& e) {
            // Both values go into one arg() call, which fills the places in a single pass, so a
            // percent sign inside the key is not taken for a place marker. Only DecodeError is
            // turned into text; another exception leaves the test function.
            got = QStringLiteral("DecodeError %1: %2").arg(e.key(), e.reason());
        }
        QCOMPARE(got, expected);
    }

    void urlEncoding_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("ts");
        QTest::addColumn<QByteArray>("target");

        // Letters, digits and the dot inside a timestamp need no encoding, so ordinary ids appear
        // in the path as they are.
        QTest::newRow("plain ids unchanged")
            << "C024BE91L"
            << "1700000000.000100"
            << QByteArray("/kavro/conversations/C024BE91L/messages/1700000000.000100/edits");
        // Unencoded, the slash would add a path segment, "?" would start the query and "#" would
        // cut off the rest of the address.
        QTest::newRow("delimiters in ids")
            << "a/b?c#d"
            << "1&2" << QByteArray("/kavro/conversations/a%2Fb%3Fc%23d/messages/1%262/edits");
        QTest::newRow("space, percent, non-ASCII")
            << QString::fromUtf16(u"x y%2F\u00fc") << "1"
            << QByteArray("/kavro/conversations/x%20y%252F%C3%BC/messages/1/edits");
    }

    void urlEncoding()
    {
        QFETCH(QString, id);
        QFETCH(QString, ts);
        QFETCH(QByteArray, target);
        m_stub.setFallback([](const StubRequest&) { return HttpStub::json("{}"); });

        QCOMPARE(outcome(m_api->editHistory(id, ts)), QStringLiteral("ok"));
        QCOMPARE(m_stub.lastRequest().target, target);
    }

    // URL handling resolves "." and ".." even when percent-encoded, so such an id would move the call
    // to another path: it is refused before anything is sent.
    void dotSegmentIds()
    {
        m_stub.setFallback([](const StubRequest&) { return HttpStub::json(R"({"messages":[]})"); });
        // "other" stands apart from the ApiError, DecodeError and TransportError results elsewhere
        // in this class: the call is refused without an answer from the server or a network
        // failure.
        for (const QString& id : {QStringLiteral(".."), QStringLiteral(".")})
            QCOMPARE(outcome(m_api->history(id)), QStringLiteral("other"));
        QVERIFY(m_stub.requests().isEmpty());
        // photoUrl() builds an address and sends nothing, so it reports such an id with an empty
        // string instead of a failed task.
        QCOMPARE(m_api->photoUrl(QStringLiteral(".."), 72), QString());
        // Three dots have no special meaning in a path. Only the exact segments "." and ".." are
        // refused, not every id that begins with a dot.
        QCOMPARE(outcome(m_api->history(QStringLiteral("..."))), QStringLiteral("ok"));
        QCOMPARE(m_stub.lastRequest().path(), QByteArray("/kavro/conversations/.../history"));
    }

    void queryValues()
    {
        m_stub.setFallback([](const StubRequest&) { return HttpStub::json(R"({"messages":[]})"); });

        // The plus sign has to become %2B because many servers read a bare "+" in a query as a
        // blank; the blank itself is sent as %20. The comparison covers the whole target, so the
        // order of limit and q counts as well.
        QCOMPARE(outcome(m_api->search(QStringLiteral("a b&c=d#e+f%"))), QStringLiteral("ok"));
        QCOMPARE(m_stub.lastRequest().target,
                 QByteArray("/kavro/search?limit=40&q=a%20b%26c%3Dd%23e%2Bf%25"));

        QCOMPARE(outcome(m_api->replies(QStringLiteral("C1"), QStringLiteral("1700000000.000100"))),
                 QStringLiteral("ok"));
        QCOMPARE(m_stub.lastRequest().target,
                 QByteArray("/kavro/conversations/C1/replies?thread_ts=1700000000.000100"));
    }

    void redirects_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sameOrigin");
        QTest::addColumn<bool>("absolute");

        // Four statuses in three forms give twelve rows. The other origin has no relative form,
        // since a relative address cannot leave the server that sent it.
        for (const int status : {301, 302, 307, 308}) {
            QTest::addRow("%d same origin, relative", status) << status << true << false;
            QTest::addRow("%d same origin, absolute", status) << status << true << true;
            QTest::addRow("%d other port", status) << status << false << true;
        }
    }

    void redirects()
    {
        QFETCH(int, status);
        QFETCH(bool, sameOrigin);
        QFETCH(bool, absolute);
        // A second stub on the same machine differs only in its port, and that is enough to make
        // it another origin.
        HttpStub other;
        QVERIFY(other.listen());
        const QByteArray users = R"({"users":[{"id":"U1"}]})";
        m_stub.on("GET", "/kavro/users2", HttpStub::json(users));
        // The other server has a good answer ready, so if the client did follow the redirect the
        // call would succeed and the checks below would fail.
        other.on("GET", "/kavro/users2", HttpStub::json(users));
        const QString host = sameOrigin ? m_stub.baseUrl() : other.baseUrl();
        // The relative form is just the path; the absolute form puts the chosen server's base
        // address in front of it.
        m_stub.on(
            "GET", "/kavro/users",
            StubResponse::redirect(status, (absolute ? host.toUtf8() : QByteArray()) + "/kavro/users2"));
        m_api->setToken(kToken);

        if (sameOrigin) {
            const QList<User> roster = run(m_api->roster());
            QCOMPARE(roster.size(), 1);
            QCOMPARE(m_stub.lastRequest().target, QByteArray("/kavro/users2"));
            // Within the same origin the token has to go along, or the second request would arrive
            // without a sign-in.
            QCOMPARE(m_stub.lastRequest().header("authorization"), "Bearer " + kToken.toUtf8());
            return;
        }
        const std::optional<TransportError> error = failure<TransportError>(m_api->roster());
        QVERIFY(error);
        // The error Qt reports when its redirect policy forbids the new address.
        QCOMPARE(error->error(), QNetworkReply::InsecureRedirectError);
        QVERIFY(other.requests().isEmpty()); // the token never left for the other origin
    }

    void transportFailures_data()
    {
        QTest::addColumn<bool>("closePort");
        QTest::newRow("closed port") << true;
        QTest::newRow("connection dropped") << false;
    }

    void transportFailures()
    {
        QFETCH(bool, closePort);
        // Used by the "connection dropped" row, where the stub accepts the connection and then
        // ends it. With the port closed below, nothing listens and this handler is not reached.
        m_stub.setFallback([](const StubRequest&) { return StubResponse::drop(); });
        if (closePort)
            m_stub.close();
        m_api->setToken(kToken);

        const std::optional<TransportError> error = failure<TransportError>(m_api->roster());
        QVERIFY(error);
        // The two rows fail in different ways, so only the presence of an error is checked, not
        // which one it is.
        QVERIFY(error->error() != QNetworkReply::NoError);
        // Neither the server's address nor the token may reach the error's text, which can end up
        // in a log or on screen.
        QVERIFY(!error->message().contains(QStringLiteral("127.0.0.1")));
        QVERIFY(!QString::fromUtf8(error->what()).contains(kToken));
        // A second call on the same client ends the same way: a failed call leaves it able to run
        // and report the next one.
        QCOMPARE(outcome(m_api->roster()), QStringLiteral("TransportError"));
    }

    // A server that reads the whole request and closes the connection without answering: Qt's HTTP
    // layer would send the same request again on a new connection. Only GET may be sent twice.
    void droppedAnswerIsNeverResent_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QByteArray>("path");

        QTest::newRow("sign-in exchange")
            << "sign-in exchange" << QByteArray("POST") << QByteArray("/auth/sso-exchange");
        QTest::newRow("read-all") << "read-all" << QByteArray("POST") << QByteArray("/kavro/read-all");
        QTest::newRow("post message")
            << "post message" << QByteArray("POST") << QByteArray("/kavro/conversations/C1/messages");
        QTest::newRow("PUT") << "PUT" << QByteArray("PUT") << QByteArray("/kavro/conversations/C1/star");
        QTest::newRow("PATCH") << "PATCH" << QByteArray("PATCH") << QByteArray("/auth/me");
        QTest::newRow("DELETE") << "DELETE" << QByteArray("DELETE") << QByteArray("/kavro/status");
        QTest::newRow("upload from file")
            << "upload from file" << QByteArray("POST") << QByteArray("/kavro/conversations/C1/files");
        QTest::newRow("upload bytes")
            << "upload bytes" << QByteArray("POST") << QByteArray("/kavro/conversations/C1/files");
    }

    void droppedAnswerIsNeverResent()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, verb);
        QFETCH(QByteArray, path);
        QTemporaryFile file;
        QVERIFY(file.open());
        // The temporary file is closed so that its 100000 bytes are written out before the client
        // opens it by name. It stays on disk until the object goes out of scope at the end of the
        // test.
        file.write(QByteArray(100000, 'x'));
        file.close();
        // Only the call under test is dropped. The sidebar-sort requests around it get the
        // fallback's answer, which shows that the server and the client still work.
        m_stub.on(verb, path, StubResponse::drop());
        m_stub.setFallback([](const StubRequest&) { return HttpStub::json(R"({"mode":"recent"})"); });
        m_api->setToken(kToken);

        // On a new connection, then on one kept alive from an earlier answer.
        for (const bool reused : {false, true}) {
            // Recorded requests are cleared per pass so that the positions checked below start at
            // zero.
            m_stub.clearRequests();
            // This answered request leaves a connection open for the next call to use, the case in
            // which an HTTP client is most inclined to send again after a sudden close.
            if (reused)
                QCOMPARE(run(m_api->sidebarSort()), QStringLiteral("recent"));
            const std::optional<TransportError> error =
                failure<TransportError>(callOnce(*m_api, call, file.fileName()));
            QVERIFY(error);
            QCOMPARE(error->error(), QNetworkReply::RemoteHostClosedError);
            // A later request goes through, and nothing came before it but the one send.
            QCOMPARE(run(m_api->sidebarSort()), QStringLiteral("recent"));
            const QList<StubRequest> seen = m_stub.requests();
            // On a new connection the stub sees the dropped call and the later request, two in
            // all; on a reused one the earlier request makes it three. One resend would raise
            // either count.
            QCOMPARE(seen.size(), reused ? 3 : 2);
            // The call under test is at index 1 when an earlier request came first, otherwise at
            // index 0.
            const StubRequest& sent = seen.at(reused ? 1 : 0);
            QCOMPARE(sent.method, verb);
            QCOMPARE(sent.path(), path);
            QCOMPARE(seen.last().path(), QByteArray("/kavro/sidebar-sort"));
        }
    }

    // Following a 307 would send the body a second time, so it is refused like any other resend.
    void redirectKeepingTheBodyIsRefused()
    {
        m_stub.on("POST", "/kavro/read-all", StubResponse::redirect(307, "/kavro/read-all2"));
        // The new address would answer with success, so the call can fail only because the client
        // did not follow the redirect.
        m_stub.on("POST", "/kavro/read-all2", HttpStub::json(R"({"cleared":1})"));

        const std::optional<TransportError> error = failure<TransportError>(m_api->markAllRead());
        QVERIFY(error);
        // Qt's code for a request that would have to be sent again. It differs from the
        // RemoteHostClosedError of a dropped answer.
        QCOMPARE(error->error(), QNetworkReply::ContentReSendError);
        QCOMPARE(m_stub.requests().size(), 1);
    }

    void ssoExchange()
    {
        // An old token is in place on purpose: the exchange must go out without it and replace it
        // with the new one.
        m_api->setToken(QStringLiteral("stale"));
        // The answer also has keys this test does not read back, such as the role and the
        // workspaces; they must not disturb the exchange.
        m_stub.on(
            "POST", "/auth/sso-exchange",
            HttpStub::json(R"({"access_token":"T1","user_id":"U1","tenant_id":"E1","display_name":"Ann B",)"
                           R"("display_name_auto":true,"workspaces":[{"slug":"w"}],"role":"admin"})"));

        run(m_api->ssoExchange(QStringLiteral("ABCD2345")));

        const StubRequest req = m_stub.lastRequest();
        QVERIFY(!req.hasHeader("authorization"));
        QCOMPARE(req.header("content-type"), QByteArray("application/json"));
        // The body is parsed before comparing, so spacing and further keys in it do not matter
        // here.
        QCOMPARE(QJsonDocument::fromJson(req.body).object().value("code").toString(),
                 QStringLiteral("ABCD2345"));
        QCOMPARE(m_api->token(), QStringLiteral("T1"));
        QCOMPARE(m_api->userId(), QStringLiteral("U1"));
        QCOMPARE(m_api->tenantId(), QStringLiteral("E1"));
        QCOMPARE(m_api->displayName(), QStringLiteral("Ann B"));
        QVERIFY(m_api->displayNameAuto());

        // The answer holds no name, so the "Ann" returned and stored below can only come from the
        // argument.
        m_stub.on("PATCH", "/auth/me", HttpStub::json(R"({"ok":true})"));
        QCOMPARE(run(m_api->updateDisplayName(QStringLiteral("Ann"))), QStringLiteral("Ann"));
        QCOMPARE(m_api->displayName(), QStringLiteral("Ann"));
        // The sign-in had marked the name as automatic; a name set through updateDisplayName()
        // clears that mark.
        QVERIFY(!m_api->displayNameAuto());
    }

    void ssoExchangeAnswers_data()
    {
        // userId also says which outcome a row expects: a null QString means the exchange must be
        // refused, an empty but non-null one means it succeeds without a user id.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<bool>("autoName");

        QTest::newRow("only the token") << QByteArray(R"({"access_token":"T"})") << "" << false;
        // Only the token is required. A number as the user id reads as empty, and the text "true"
        // does not count as the flag true.
        QTest::newRow("wrong types read as defaults")
            << QByteArray(R"({"access_token":"T","user_id":7,"display_name_auto":"true"})") << "" << false;
        QTest::newRow("no token") << QByteArray(R"({"user_id":"U"})") << QString() << false;
        // An empty token is refused like a missing one, since a client holding it would look
        // signed in without being so.
        QTest::newRow("empty token") << QByteArray(R"({"access_token":""})") << QString() << false;
        QTest::newRow("token not a text") << QByteArray(R"({"access_token":5})") << QString() << false;
    }

    void ssoExchangeAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, userId);
        QFETCH(bool, autoName);
        m_stub.on("POST", "/auth/sso-exchange", HttpStub::json(answer));

        // isNull() and not isEmpty(): the rows that succeed expect an empty id, and isEmpty()
        // would send them into this branch.
        if (userId.isNull()) {
            const std::optional<DecodeError> error =
                failure<DecodeError>(m_api->ssoExchange(QStringLiteral("X")));
            QVERIFY(error);
            QCOMPARE(error->reason(), QStringLiteral("sso-exchange response has no access_token"));
            // A refused exchange must leave the client signed out, with no half-applied answer.
            QVERIFY(!m_api->hasToken());
            return;
        }
        run(m_api->ssoExchange(QStringLiteral("X")));
        QCOMPARE(m_api->userId(), userId);
        QCOMPARE(m_api->displayNameAuto(), autoName);
    }

private:
    // Declared before the client, so it is destroyed after it, the same order cleanup() follows.
    HttpStub m_stub;
    std::unique_ptr<KavroApi> m_api;
};

OSTREL_TEST_MAIN(TestKavroApi)
#include "tst_kavro_api.moc"
