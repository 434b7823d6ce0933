// KavroApi's endpoint methods against an in-process server: what each sends, how each reads its
// answer's keys (required, default, null), and the multipart upload.

#include "support/http_stub.h"

#include "support/task_outcome.h"
#include <QElapsedTimer>

#include "announcement.h"
#include "app.h"
#include "bookmark.h"
#include "canvas.h"
#include "canvas_unfurl.h"
#include "clip_transcript.h"
#include "conversation.h"
#include "http_frame.h"
#include "huddle.h"
#include "kavro_api.h"
#include "kavro_file.h"
#include "message.h"
#include "message_edit.h"
#include "open_plan.h"
#include "profile.h"
#include "saved_search.h"
#include "search_results.h"
#include "support/test_main.h"
#include "thread_row.h"
#include "user.h"
#include "user_status.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>

using namespace ostrel;

using namespace ostrel::test;
using ostrel::test::HttpStub;
using ostrel::test::StubRequest;
using ostrel::test::StubResponse;

namespace {

// The ids keep the order of the list, so a row that expects "C7,C8" checks the order of the
// channels as well as their ids.
QString idsOf(const QList<Conversation>& list)
{
    QStringList ids;
    for (const Conversation& c : list)
        ids.append(c.id());
    return ids.join(',');
}

// Calls one endpoint by name and renders what it returned as text, so that one table covers them all.
QCoro::Task<QString> callAndRender(KavroApi& api, QString name)
{
    // The id has no bearing on the rendered text, because resultKeys() gives the same answer to
    // any path. The paths themselves are checked in requests().
    const QString c = QStringLiteral("C1");
    // The first matching name returns, so each run makes one API call. Nothing is caught here: a
    // failure thrown by an awaited call leaves this coroutine too, and resultKeys() turns it into
    // the name that the row expects.
    if (name == "roster")
        co_return QString::number((co_await api.roster()).size());
    if (name == "presence") {
        const auto byUser = co_await api.presence();
        QStringList pairs;
        // The pairs come in the container's own order. The one row that renders any has a single
        // user, so its text does not depend on that order; a row with several users would need a
        // sort, as activeConversationIds has.
        for (auto it = byUser.begin(); it != byUser.end(); ++it)
            pairs.append(it.key() + '=' + it.value());
        co_return pairs.join(',');
    }
    if (name == "history") {
        QStringList ts;
        for (const Message& m : co_await api.history(c))
            ts.append(m.ts());
        co_return ts.join(',');
    }
    // The parentheses matter in this and the similar branches: a member call binds tighter than
    // co_await, so without them startAtNewest() would be looked up on the task and not on its
    // result.
    if (name == "openConversation")
        co_return (co_await api.openConversation(c)).startAtNewest() ? QStringLiteral("newest")
                                                                     : QStringLiteral("at");
    if (name == "markAllRead")
        co_return QString::number(co_await api.markAllRead());
    if (name == "sidebarSort")
        co_return co_await api.sidebarSort();
    if (name == "displayPrefs")
        co_return (co_await api.displayPrefs()).density();
    if (name == "frequentEmoji")
        co_return (co_await api.frequentEmoji()).join(',');
    if (name == "announcement") {
        // The result may be empty, which is how an answer of null arrives, so it is tested before
        // it is dereferenced. The canvas and huddle branches do the same.
        const auto a = co_await api.announcement();
        co_return a ? a->text() : QStringLiteral("none");
    }
    if (name == "conversationCanvas") {
        const auto canvas = co_await api.conversationCanvas(c);
        co_return canvas ? canvas->title() : QStringLiteral("none");
    }
    if (name == "draft")
        co_return co_await api.draft(c);
    if (name == "browse")
        co_return idsOf(co_await api.browse());
    if (name == "channelMembers") {
        // Count and ids are rendered side by side because they can differ: "7:U1" is a count of
        // seven with one id listed.
        const KavroApi::ChannelMembers members = co_await api.channelMembers(c);
        co_return QString::number(members.memberCount) + ':' + members.userIds.join(',');
    }
    if (name == "activeConversationIds") {
        QStringList ids = (co_await api.activeConversationIds()).values();
        // Sorting makes the text independent of the order in which values() hands out the ids. It
        // compares characters, so "5" comes before "C1".
        std::sort(ids.begin(), ids.end());
        co_return ids.join(',');
    }
    // The mode sent here is also what the row with an empty answer expects back, while an answer
    // that names a mode overrides it.
    if (name == "saveSidebarSort")
        co_return co_await api.saveSidebarSort(QStringLiteral("alphabetical"));
    if (name == "leaveHuddle") {
        const auto huddle = co_await api.leaveHuddle(c);
        co_return huddle ? QString::number(huddle->participants().size()) : QStringLiteral("none");
    }
    if (name == "search") {
        const SearchResults results = co_await api.search(QStringLiteral("q"));
        // The filters are printed as compact JSON after the hit count, so one string checks both;
        // filters of null show up as "{}".
        co_return QString::number(results.messages().size()) + ' ' +
            QString::fromUtf8(QJsonDocument(results.filters()).toJson(QJsonDocument::Compact));
    }
    if (name == "saveSearch")
        co_return (co_await api.saveSearch(QStringLiteral("n"), QStringLiteral("q"))).id();
    if (name == "summarize")
        co_return co_await api.summarize(c);
    // Joined with a bar and not a comma, since a suggested reply is free text and may hold commas
    // of its own.
    if (name == "suggestReplies")
        co_return (co_await api.suggestReplies(c)).join('|');
    if (name == "threadResolved")
        co_return (co_await api.threadResolved(c, QStringLiteral("1.0"))) ? QStringLiteral("yes")
                                                                          : QStringLiteral("no");
    if (name == "removeBookmark")
        co_return QString::number((co_await api.removeBookmark(c, QStringLiteral("B1"))).size());
    if (name == "setStatus")
        co_return (co_await api.setStatus(QStringLiteral("e"), QStringLiteral("t"))).text();
    if (name == "canvasUnfurls")
        co_return QString::number((co_await api.canvasUnfurls(QStringLiteral("K1"))).size());
    if (name == "clipTranscript")
        co_return (co_await api.clipTranscript(QStringLiteral("F1"))).status();
    // A misspelt name in the table ends here, and as no row expects this text, the row fails
    // instead of passing unnoticed.
    co_return QStringLiteral("unknown call ") + name;
}

} // namespace

// Qt Test runs the private slots as tests, feeding a slot such as requests() from the rows of
// requests_data(). One stub server lives through the whole run, while the client is made anew for
// every test and row.
class TestKavroEndpoints : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before anything else, so the server is listening by the time init() asks for its
    // address. If it fails, Qt Test skips the test functions.
    void initTestCase() { QVERIFY(m_stub.listen()); }

    // Runs before every test function and again before every data row. Settings made on the
    // client, such as the short transfer timeout, therefore end with the test that made them.
    void init()
    {
        m_api = std::make_unique<KavroApi>(m_stub.baseUrl());
        // The tests that look at the authorization header expect this token as "Bearer T".
        m_api->setToken(QStringLiteral("T"));
        // Without this, the tests that count requests or expect none would also see those of
        // earlier tests.
        m_stub.clearRequests();
    }

    void resultKeys_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected"); // the rendered result, or the name of the failure

        // Values have to be streamed in the order and with the exact types of the columns above.
        // The helper does the conversions in one place, so that rows can be written with plain
        // literals.
        const auto row = [](const char* tag, const char* call, int status, const char* answer,
                            const QString& out) {
            QTest::newRow(tag) << QString::fromLatin1(call) << status << QByteArray(answer) << out;
        };
        // Required keys.
        row("roster missing users", "roster", 200, "{}", "DecodeError");
        // One bad entry fails the whole roster; it is not dropped from the list. Compare
        // channelMembers below, where an entry without a user is skipped.
        row("roster user without id", "roster", 200, R"({"users":[{"email":"a@b"}]})", "DecodeError");
        row("presence", "presence", 200, R"({"presence":{"U1":"active"}})", "U1=active");
        row("presence not text", "presence", 200, R"({"presence":{"U1":1}})", "DecodeError");
        row("presence missing", "presence", 200, "{}", "DecodeError");
        row("history in order", "history", 200, R"({"messages":[{"ts":"1.0"},{"ts":"2.0"}],"has_more":true})",
            "1.0,2.0");
        row("history message without ts", "history", 200, R"({"messages":[{"text":"x"}]})", "DecodeError");
        // The rendered text leaves has_more out, yet a value of the wrong type still fails the
        // call, even with a valid list of messages.
        row("history has_more mistyped", "history", 200, R"({"messages":[],"has_more":"yes"})",
            "DecodeError");
        row("browse missing channels", "browse", 200, "{}", "DecodeError");
        row("browse", "browse", 200, R"({"channels":[{"id":"C7"},{"id":"C8"}]})", "C7,C8");
        row("saveSearch missing search", "saveSearch", 200, "{}", "DecodeError");
        row("saveSearch without id", "saveSearch", 200, R"({"search":{"name":"n"}})", "DecodeError");
        row("saveSearch", "saveSearch", 200, R"({"search":{"id":"S1"}})", "S1");
        row("canvasUnfurls missing", "canvasUnfurls", 200, "{}", "DecodeError");
        // Defaults, null and "nothing".
        row("openConversation empty", "openConversation", 200, "{}", "newest");
        row("markAllRead default", "markAllRead", 200, "{}", "0");
        // A missing count reads as 0, but a count that is present must be a whole number: 1.5 is
        // neither rounded nor cut to 1.
        row("markAllRead fraction", "markAllRead", 200, R"({"cleared":1.5})", "DecodeError");
        // A null mode counts as a missing one and gives the default.
        row("sidebarSort default", "sidebarSort", 200, R"({"mode":null})", "recent");
        row("displayPrefs default", "displayPrefs", 200, "{}", "clean");
        // Numbers and booleans in the list are turned into text and kept, so 3 becomes "3" and
        // true becomes "true".
        row("frequentEmoji text forms", "frequentEmoji", 200, R"({"emoji":["smile",3,true]})",
            "smile,3,true");
        row("announcement null", "announcement", 200, R"({"announcement":null})", "none");
        row("announcement without id", "announcement", 200, R"({"announcement":{"text":"x"}})",
            "DecodeError");
        row("announcement", "announcement", 200, R"({"announcement":{"id":"A","text":"hi"}})", "hi");
        // Only 404 is read as "no canvas". The 500 and 403 rows pin down that other error statuses
        // still reach the caller as ApiError, even when the body names no error code.
        row("canvas 404 is none", "conversationCanvas", 404, R"({"error":"not_found"})", "none");
        row("canvas 500 passes", "conversationCanvas", 500, R"({"error":"boom"})", "ApiError");
        row("canvas 403 passes", "conversationCanvas", 403, "{}", "ApiError");
        row("canvas null", "conversationCanvas", 200, R"({"canvas":null})", "none");
        row("canvas", "conversationCanvas", 200, R"({"canvas":{"id":"K","title":"Plan"}})", "Plan");
        row("draft null", "draft", 200, R"({"draft":null})", "");
        row("draft", "draft", 200, R"({"draft":{"text":"wip"}})", "wip");
        // Of four entries, the one without a user and the one with an empty user are dropped. With
        // no member_count in the answer, the count is that of the ids kept, 2, and not that of the
        // entries, 4.
        row("members counted", "channelMembers", 200,
            R"({"members":[{"user":"U1"},{},{"user":""},{"user":"U2"}]})", "2:U1,U2");
        // A member_count from the server wins over the length of the list, here 7 against one
        // listed user.
        row("members with count", "channelMembers", 200, R"({"members":[{"user":"U1"}],"member_count":7})",
            "7:U1");
        // An entry that is no object at all is an error, unlike an object that merely lacks its
        // user.
        row("members not objects", "channelMembers", 200, R"({"members":["U1"]})", "DecodeError");
        // Of four entries, the empty id and the missing id are dropped, and the number 5 is kept
        // as the text "5", which sorts ahead of "C1".
        row("active ids", "activeConversationIds", 200,
            R"({"conversations":[{"id":"C1"},{"id":""},{},{"id":5}]})", "5,C1");
        row("sort kept by server", "saveSidebarSort", 200, R"({"mode":"unread"})", "unread");
        // A 204 without a body is a success, and the call then reports the mode it was asked to
        // save.
        row("sort empty answer", "saveSidebarSort", 204, "", "alphabetical");
        row("leave: huddle ended", "leaveHuddle", 200, R"({"huddle":null})", "none");
        row("leave: huddle goes on", "leaveHuddle", 200,
            R"({"huddle":{"id":"H","participants":[{"user":"U2"}]}})", "1");
        row("search null hits", "search", 200, R"({"messages":null,"filters":null})", "0 {}");
        row("search hits", "search", 200, R"({"messages":[{"channel":"C","ts":"1"}],"filters":{"in":["C"]}})",
            R"(1 {"in":["C"]})");
        // With both keys present "summary" wins; "text" is used when "summary" is missing, and
        // with neither the result is empty text and no failure.
        row("summary", "summarize", 200, R"({"summary":"S","text":"T"})", "S");
        row("summary from text", "summarize", 200, R"({"text":"T"})", "T");
        row("summary nothing", "summarize", 200, "{}", "");
        row("suggestions", "suggestReplies", 200, R"({"replies":["Yes","No"]})", "Yes|No");
        row("resolved default", "threadResolved", 200, "{}", "no");
        // An empty body is read as an empty list here and not as a decoding failure.
        row("bookmarks emptied by empty body", "removeBookmark", 204, "", "0");
        row("status missing clears", "setStatus", 200, "{}", "");
        // This "none" is the transcript's own status, since callAndRender() returns status()
        // unchanged. In the canvas, announcement and huddle rows the word is put in by
        // callAndRender() for an empty result.
        row("transcript without transcription", "clipTranscript", 200, "{}", "none");
        row("error code passes", "summarize", 400, R"({"error":"ai_not_configured"})", "ApiError");
    }

    void resultKeys()
    {
        QFETCH(QString, call);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        // The handler stays in m_stub after this function returns, so it copies status and answer;
        // references to these locals would dangle.
        m_stub.setFallback([=](const StubRequest&) { return HttpStub::json(status, answer); });

        QCOMPARE(textOrFailure(callAndRender(*m_api, call)), expected);
    }

    void requests_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        // The keys must be written in alphabetical order, because requests() puts the sent body
        // through QJsonDocument, which writes object keys sorted. A row in any other order would
        // fail even though the content matched.
        QTest::addColumn<QByteArray>("body"); // compact JSON, or empty for no body

        // A post made without a message id or thread leaves those keys out altogether; they are
        // not sent as null or empty text.
        QTest::newRow("post plain") << "post plain" << QByteArray("POST")
                                    << QByteArray("/kavro/conversations/C1/messages")
                                    << QByteArray(R"({"text":"hi"})");
        QTest::newRow("post in thread")
            << "post in thread" << QByteArray("POST") << QByteArray("/kavro/conversations/C1/messages")
            << QByteArray(R"({"client_msg_id":"m-1","text":"hi","thread_ts":"1.5"})");
        QTest::newRow("status without expiry") << "status" << QByteArray("PUT") << QByteArray("/kavro/status")
                                               << QByteArray(R"({"emoji":"palm","text":"Away"})");
        QTest::newRow("status with expiry")
            << "status until" << QByteArray("PUT") << QByteArray("/kavro/status")
            << QByteArray(R"({"emoji":"palm","expires_at":"2030-01-01T00:00:00Z",)"
                          R"("text":"Away"})");
        // Two preferences are set and just these two are sent. The unknown section name "bogus"
        // goes out as given, so the client does not filter it.
        QTest::newRow("prefs: only changed keys")
            << "prefs" << QByteArray("POST") << QByteArray("/kavro/settings/prefs")
            << QByteArray(R"({"clock_24h":true,"section_order":["dms","bogus"]})");
        QTest::newRow("create channel")
            << "create" << QByteArray("POST") << QByteArray("/kavro/conversations")
            << QByteArray(R"({"is_private":false,"name":"design"})");
        QTest::newRow("open dm") << "dm" << QByteArray("POST") << QByteArray("/kavro/dm")
                                 << QByteArray(R"({"users":["U2"]})");
        QTest::newRow("forward") << "forward" << QByteArray("POST")
                                 << QByteArray("/kavro/conversations/C9/forward")
                                 << QByteArray(R"({"src_channel":"C1","src_ts":"1.5"})");
        // The timestamp is part of the path, while the emoji name travels in the body, where its
        // plus sign needs no escaping.
        QTest::newRow("remove reaction")
            << "unreact" << QByteArray("POST")
            << QByteArray("/kavro/conversations/C1/messages/1.5/reactions/remove")
            << QByteArray(R"({"name":"+1"})");
        // This deletion is a POST with an empty object as its body, whereas the unstar row is a
        // DELETE with no body at all.
        QTest::newRow("delete message")
            << "delete" << QByteArray("POST") << QByteArray("/kavro/conversations/C1/messages/1.5/delete")
            << QByteArray("{}");
        QTest::newRow("unstar") << "unstar" << QByteArray("DELETE")
                                << QByteArray("/kavro/conversations/C1/star") << QByteArray();
        QTest::newRow("bookmark")
            << "bookmark" << QByteArray("POST") << QByteArray("/kavro/conversations/C1/bookmarks")
            << QByteArray("{\"link\":\"https://x.test\",\"title\":\"X\"}"); // no raw string: moc reads its
                                                                            // "//" as a comment
        QTest::newRow("summarize") << "summarize" << QByteArray("POST") << QByteArray("/kavro/ai/summarize")
                                   << QByteArray(R"({"channel":"C1"})");
        // The id passed in is "S 1"; its space has to arrive as %20, which shows that ids are
        // escaped when put into the path.
        QTest::newRow("delete saved search")
            << "unsave" << QByteArray("DELETE") << QByteArray("/kavro/searches/S%201") << QByteArray();
    }

    void requests()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        // One answer serves all rows: it holds the keys that the different calls require, so that
        // each can decode its result and end in "ok". A new row whose call requires another key
        // needs that key added here.
        m_stub.setFallback([](const StubRequest&) {
            return HttpStub::json(
                R"({"message":{"ts":"1.5"},"status":{},"prefs":{},"conversation":{"id":"C"},)"
                R"("bookmarks":[]})");
        });
        const QString c = QStringLiteral("C1");
        const QString ts = QStringLiteral("1.5");
        KavroApi& api = *m_api;
        QString result;
        // These names are the "call" values of requests_data(). A name without a branch leaves
        // result empty, and the comparison with "ok" then fails.
        if (call == "post plain")
            result = outcome(api.postMessage(c, QStringLiteral("hi")));
        else if (call == "post in thread")
            result = outcome(api.postMessage(c, QStringLiteral("hi"), QStringLiteral("m-1"), ts));
        else if (call == "status")
            result = outcome(api.setStatus(QStringLiteral("palm"), QStringLiteral("Away")));
        else if (call == "status until")
            result = outcome(api.setStatus(QStringLiteral("palm"), QStringLiteral("Away"),
                                           QStringLiteral("2030-01-01T00:00:00Z")));
        else if (call == "prefs") {
            // Fields left unset must not show up in the request; the row expects exactly the two
            // keys assigned here.
            DisplayPrefs::Changes changes;
            changes.clock24h = true;
            changes.sectionOrder = QStringList{QStringLiteral("dms"), QStringLiteral("bogus")};
            result = outcome(api.saveDisplayPrefs(changes));
        } else if (call == "create")
            result = outcome(api.createChannel(QStringLiteral("design")));
        else if (call == "dm")
            result = outcome(api.openDM({QStringLiteral("U2")}));
        else if (call == "forward")
            result = outcome(api.forward(QStringLiteral("C9"), c, ts));
        else if (call == "unreact")
            result = outcome(api.removeReaction(c, ts, QStringLiteral("+1")));
        else if (call == "delete")
            result = outcome(api.deleteMessage(c, ts));
        else if (call == "unstar")
            result = outcome(api.unstar(c));
        else if (call == "bookmark")
            result = outcome(api.addBookmark(c, QStringLiteral("https://x.test"), QStringLiteral("X")));
        else if (call == "summarize")
            result = outcome(api.summarize(c));
        else if (call == "unsave")
            result = outcome(api.deleteSavedSearch(QStringLiteral("S 1")));
        // Checked before the request is looked at, so that a call that failed shows its failure by
        // name rather than as a puzzling mismatch of method or path.
        QCOMPARE(result, QStringLiteral("ok"));

        const StubRequest req = m_stub.lastRequest();
        QCOMPARE(req.method, method);
        QCOMPARE(req.target, target);
        // Compare as parsed JSON: key order is the serializer's business.
        const QByteArray sent = req.body.isEmpty()
                                    ? QByteArray()
                                    : QJsonDocument::fromJson(req.body).toJson(QJsonDocument::Compact);
        QCOMPARE(sent, body);
    }

    // The expected values are whole header values, because a plain name must also be free of the
    // extra filename* parameter that the last two rows require.
    void fileDisposition_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("disposition");

        QTest::newRow("ordinary") << "report-2024 (final).pdf"
                                  << QByteArray(
                                         R"(form-data; name="file"; filename="report-2024 (final).pdf")");
        // A quote or backslash gets a backslash in front, so it cannot end the quoted name early.
        // The name is still ASCII and printable, so there is no filename* here.
        QTest::newRow("quote and backslash")
            << "a\"b\\c.txt" << QByteArray("form-data; name=\"file\"; filename=\"a\\\"b\\\\c.txt\"");
        // A raw CR LF would end the header line and let the rest of the name pass for a header of
        // its own. It becomes %0D%0A in both parameters; filename* also encodes the colon, spaces
        // and slash.
        QTest::newRow("CR LF")
            << "x\r\nContent-Type: text/html.txt"
            << QByteArray("form-data; name=\"file\"; filename=\"x%0D%0AContent-Type: text/html.txt\"; "
                          "filename*=UTF-8''x%0D%0AContent-Type%3A%20text%2Fhtml.txt");
        // The plain filename carries the raw UTF-8 bytes and filename* the same bytes
        // percent-encoded: the accented e is C3 A9 in both. In the C++ literal a hex escape runs
        // on through any hex digits that follow, so mind the next letter when changing the name.
        QTest::newRow("non-ASCII")
            << QString::fromUtf16(u"r\u00e9sum\u00e9 \u65e5.pdf")
            << QByteArray("form-data; name=\"file\"; filename=\"r\xc3\xa9sum\xc3\xa9 \xe6\x97\xa5.pdf\"; "
                          "filename*=UTF-8''r%C3%A9sum%C3%A9%20%E6%97%A5.pdf");
    }

    void fileDisposition()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, disposition);
        QCOMPARE(http::fileDisposition(name), disposition);
    }

    void uploadStreamsTheFile_data()
    {
        QTest::addColumn<QString>("threadTs");
        // The empty timestamp stands for "no thread", and the body must then have no thread_ts
        // part.
        QTest::newRow("into the conversation") << QString();
        QTest::newRow("into a thread") << QStringLiteral("1700000000.000100");
    }

    void uploadStreamsTheFile()
    {
        QFETCH(QString, threadTs);
        QByteArray content;
        for (int i = 0; i < 300000; ++i)
            content.append(char(i % 256)); // every byte value, CR, LF and NUL included
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(content);
        // Closing flushes the buffered bytes to disk before the upload reads them. The file itself
        // stays until the QTemporaryFile is destroyed, which is after the upload has finished.
        file.close();
        m_stub.on("POST", "/kavro/conversations/C1/files",
                  HttpStub::json("{\"file\":{\"id\":\"F1\",\"size\":300000}}"));

        // Passing the path as a QString picks the upload that reads from disk; uploadFailures()
        // also uses the one that takes the content as a QByteArray. The quote in the name checks
        // the escaping inside a real request.
        const KavroFile stored = run(
            m_api->uploadFile(QStringLiteral("C1"), QStringLiteral("a\"b.bin"), file.fileName(), threadTs));

        QCOMPARE(stored.id(), QStringLiteral("F1"));
        const StubRequest req = m_stub.lastRequest();
        QCOMPARE(req.header("authorization"), QByteArray("Bearer T"));
        const QByteArray contentType = req.header("content-type");
        QVERIFY2(contentType.startsWith("multipart/form-data; boundary="), contentType.constData());
        // The boundary is taken from the request, as the test cannot know it in advance. It may be
        // sent in quotes, which are not part of the delimiter in the body, hence the two
        // characters taken off.
        QByteArray boundary = contentType.mid(contentType.indexOf('=') + 1);
        if (boundary.startsWith('"'))
            boundary = boundary.mid(1, boundary.size() - 2);
        QByteArray expectedBody;
        // The thread_ts part comes ahead of the file part, and the byte comparison below holds the
        // client to that order.
        if (!threadTs.isEmpty())
            expectedBody += "--" + boundary +
                            "\r\nContent-Disposition: form-data; name=\"thread_ts\"\r\n\r\n" +
                            threadTs.toUtf8() + "\r\n";
        expectedBody += "--" + boundary + "\r\n" +
                        "Content-Disposition: form-data; name=\"file\"; filename=\"a\\\"b.bin\"\r\n" +
                        "Content-Type: application/octet-stream\r\n\r\n" + content + "\r\n--" + boundary +
                        "--\r\n";
        // The sizes go first because a mismatch there prints two short numbers. The contents are
        // compared through QVERIFY, which does not print the data when it fails.
        QCOMPARE(req.body.size(), expectedBody.size());
        QVERIFY(req.body == expectedBody);
    }

    void uploadFailures()
    {
        // A file that cannot be opened fails the call before anything is sent, which the empty
        // request list confirms. The failure is none of the kinds that outcome() gives a name of
        // their own, hence "other".
        QCOMPARE(outcome(m_api->uploadFile(QStringLiteral("C1"), QStringLiteral("x"),
                                           QStringLiteral("/nonexistent/x"))),
                 QStringLiteral("other"));
        QVERIFY(m_stub.requests().isEmpty());

        m_stub.on("POST", "/kavro/conversations/C1/files", HttpStub::json(R"({"ok":true})"));
        QCOMPARE(outcome(m_api->uploadFile(QStringLiteral("C1"), QStringLiteral("x"), QByteArray("abc"))),
                 QStringLiteral("DecodeError")); // "file" is required
        // The same route is given a new answer, which has to replace the earlier one for the 413
        // to arrive.
        m_stub.on("POST", "/kavro/conversations/C1/files", HttpStub::json(413, R"({"error":"too_large"})"));
        const auto error = failure<ApiError>(
            m_api->uploadFile(QStringLiteral("C1"), QStringLiteral("x"), QByteArray("abc")));
        // QVERIFY returns from the test on failure, so the line below dereferences error only when
        // an ApiError was really caught.
        QVERIFY(error);
        QCOMPARE(error->code(), QStringLiteral("too_large"));
    }

    // A call whose answer never comes ends as a transport failure once nothing has moved for the
    // transfer limit, for a read as for a post.
    void callsWithoutProgressTimeOut()
    {
        // The two calls run one after the other and should take about 300 ms each. The limit of
        // 10000 ms below leaves room for a slow machine and still catches a call that hangs.
        m_api->setTransferTimeout(std::chrono::milliseconds(300));
        m_stub.setFallback([](const StubRequest&) { return StubResponse::never(); });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(outcome(m_api->roster()), QStringLiteral("TransportError"));
        QCOMPARE(outcome(m_api->postMessage(QStringLiteral("C1"), QStringLiteral("hi"))),
                 QStringLiteral("TransportError"));
        QVERIFY2(clock.elapsed() < 10000, "a call waited on an answer that never came");
        QCOMPARE(m_stub.requests().size(), 2); // the post went once, never again
    }

    void answersPastTheCapAreNotRead()
    {
        // A well-formed answer, read in full it would do: only its size stops it.
        const QByteArray huge =
            "{\"users\":[],\"pad\":\"" + QByteArray(KavroApi::kMaxAnswerBytes + 1024, 'x') + "\"}";
        m_stub.on("GET", "/kavro/users", HttpStub::json(huge));
        QCOMPARE(outcome(m_api->roster()), QStringLiteral("DecodeError"));
        // The same client is used again, which shows that refusing an oversized answer does not
        // spoil the calls that follow.
        m_stub.on("GET", "/kavro/users", HttpStub::json(R"({"users":[]})"));
        QCOMPARE(outcome(m_api->roster()), QStringLiteral("ok"));
    }

    void signOutIsBestEffortAndBounded_data()
    {
        QTest::addColumn<int>("kind"); // 0: 204, 1: 401, 2: never answers, 3: connection dropped
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("ended") << 0 << true;
        // A 401 gives false, the same as silence or a dropped connection: true is kept for the
        // case where the server confirmed the sign-out.
        QTest::newRow("already unknown") << 1 << false;
        QTest::newRow("no answer") << 2 << false;
        QTest::newRow("dropped") << 3 << false;
    }

    void signOutIsBestEffortAndBounded()
    {
        QFETCH(int, kind);
        QFETCH(bool, confirmed);
        // Indexed by the "kind" column, so the order here must match the numbering given in
        // signOutIsBestEffortAndBounded_data().
        const StubResponse answers[] = {HttpStub::raw(204, {}),
                                        HttpStub::json(401, R"({"error":"invalid_auth"})"),
                                        StubResponse::never(), StubResponse::drop()};
        m_stub.on("POST", "/auth/sign-out", answers[kind]);
        QElapsedTimer clock;
        clock.start();
        // The failing rows expect a plain false and no exception. Only the row without an answer
        // has to use up the 300 ms; the 5000 ms below is slack for slow machines.
        QCOMPARE(run(m_api->signOut(std::chrono::milliseconds(300))), confirmed);
        QVERIFY2(clock.elapsed() < 5000, "signing out waited on the server");
        // The request is checked in all four rows, so it must have gone out complete, token
        // included, even when the server stays silent or drops the connection.
        const StubRequest req = m_stub.lastRequest();
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.path(), QByteArray("/auth/sign-out"));
        QCOMPARE(req.header("authorization"), QByteArray("Bearer T"));
        QCOMPARE(req.body, QByteArray("{}"));
    }

private:
    // Declared before m_api and so destroyed after it: the client is gone before the server it
    // talks to.
    HttpStub m_stub;
    std::unique_ptr<KavroApi> m_api;
};

// The class has Q_OBJECT but sits in a .cpp file, so moc's output for it must be included below,
// after the class is defined; without that its meta-object code is missing at link time.
OSTREL_TEST_MAIN(TestKavroEndpoints)
#include "tst_kavro_endpoints.moc"
