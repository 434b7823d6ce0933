// Authorization and bad input: every route needs a token, members reach only their own
// conversations, refused requests get a JSON error and change nothing.

#include "kavro_test_client.h"
#include "support/test_main.h"

#include <QDir>

using namespace kavro::test;

namespace {

// Sends requests to a real in-process server and checks that those without a valid token, from a
// non-member, with bad input or failing halfway are answered with the expected status and error
// code. Before each test and each data row, init builds a fresh workspace with one message in the
// private channel, one in the direct message and one uploaded file. The route tables hold
// templates, which fill completes with ids and bodyFor pairs with a request body. Each test takes
// a fingerprint with state before its requests and compares it after the refusals, so a refusal
// that still wrote something fails.
struct Endpoint
{
    // Goes unchanged to Api::raw, so it must be the upper-case HTTP verb; bodyFor also compares it
    // to decide whether a body is sent.
    const char* method;
    // May carry a query string after the path. An id ending in NONE stands for a record that does
    // not exist, and everyRouteExistsAndNeedsAToken recognises such paths by that word.
    const char* path; // {c} conversation, {t} message ts, {u} user, {f} file
};

// Every endpoint of the contract under /kavro.
const Endpoint kEndpoints[] = {
    {"GET", "/kavro/users"},
    {"GET", "/kavro/presence"},
    {"GET", "/kavro/conversations"},
    {"GET", "/kavro/conversations/{c}/history?limit=50"},
    {"POST", "/kavro/conversations/{c}/open"},
    {"POST", "/kavro/conversations/{c}/read"},
    {"POST", "/kavro/conversations/{c}/unread"},
    {"POST", "/kavro/read-all"},
    {"GET", "/kavro/settings/prefs"},
    {"POST", "/kavro/settings/prefs"},
    {"GET", "/kavro/sidebar-sort"},
    {"PUT", "/kavro/sidebar-sort"},
    {"GET", "/kavro/status"},
    {"PUT", "/kavro/status"},
    {"DELETE", "/kavro/status"},
    {"GET", "/kavro/users/{u}/status"},
    {"GET", "/kavro/users/{u}/profile"},
    {"GET", "/kavro/users/{u}/photo/72"},
    {"GET", "/kavro/stars"},
    {"GET", "/kavro/emoji/frequent?limit=24"},
    {"POST", "/kavro/emoji/frequent"},
    {"GET", "/kavro/searches"},
    {"POST", "/kavro/searches"},
    {"DELETE", "/kavro/searches/SSNONE"},
    {"GET", "/kavro/announcement"},
    {"POST", "/kavro/announcement/dismiss"},
    {"GET", "/kavro/apps"},
    {"GET", "/kavro/conversations/{c}/huddle"},
    {"POST", "/kavro/conversations/{c}/huddle/start"},
    {"POST", "/kavro/conversations/{c}/huddle/leave"},
    {"POST", "/kavro/conversations/{c}/huddle/mute"},
    {"GET", "/kavro/conversations/{c}/canvas"},
    {"GET", "/kavro/canvas/CVNONE/unfurls"},
    {"GET", "/kavro/conversations/{c}/bookmarks"},
    {"POST", "/kavro/conversations/{c}/bookmarks"},
    {"DELETE", "/kavro/conversations/{c}/bookmarks/BkNONE"},
    {"GET", "/kavro/conversations/{c}/files"},
    {"POST", "/kavro/conversations/{c}/files"},
    {"GET", "/kavro/files/{f}"},
    {"GET", "/kavro/files/{f}/transcript"},
    {"POST", "/kavro/conversations/{c}/messages"},
    {"POST", "/kavro/conversations/{c}/messages/{t}/edit"},
    {"POST", "/kavro/conversations/{c}/messages/{t}/delete"},
    {"GET", "/kavro/conversations/{c}/messages/{t}/edits"},
    {"POST", "/kavro/conversations/{c}/messages/{t}/reactions"},
    {"POST", "/kavro/conversations/{c}/messages/{t}/reactions/remove"},
    {"POST", "/kavro/conversations/{c}/messages/{t}/save"},
    {"POST", "/kavro/conversations/{c}/messages/{t}/pin"},
    {"GET", "/kavro/conversations/{c}/pins"},
    {"POST", "/kavro/conversations/{c}/forward"},
    {"GET", "/kavro/conversations/{c}/replies?thread_ts={t}"},
    {"GET", "/kavro/conversations/{c}/threads/{t}/status"},
    {"POST", "/kavro/conversations/{c}/threads/{t}/resolve"},
    {"POST", "/kavro/conversations/{c}/threads/{t}/reopen"},
    {"GET", "/kavro/threads"},
    {"GET", "/kavro/conversations/{c}/draft"},
    {"PUT", "/kavro/conversations/{c}/draft"},
    {"POST", "/kavro/conversations"},
    {"GET", "/kavro/conversations/browse"},
    {"POST", "/kavro/conversations/{c}/join"},
    {"POST", "/kavro/dm"},
    {"GET", "/kavro/conversations/{c}/members"},
    {"PUT", "/kavro/conversations/{c}/star"},
    {"DELETE", "/kavro/conversations/{c}/star"},
    {"GET", "/kavro/active-conversations?days=30"},
    {"GET", "/kavro/search?limit=40&q=x"},
    {"POST", "/kavro/ai/summarize"},
    {"POST", "/kavro/ai/replies"},
};

// Routes a non-member may not use on a private channel or a direct message.
const Endpoint kConversationScoped[] = {
    {"GET", "/kavro/conversations/{c}/history"},
    {"POST", "/kavro/conversations/{c}/open"},
    {"POST", "/kavro/conversations/{c}/read"},
    {"POST", "/kavro/conversations/{c}/unread"},
    {"GET", "/kavro/conversations/{c}/huddle"},
    {"POST", "/kavro/conversations/{c}/huddle/start"},
    {"GET", "/kavro/conversations/{c}/canvas"},
    {"GET", "/kavro/conversations/{c}/bookmarks"},
    {"POST", "/kavro/conversations/{c}/bookmarks"},
    {"GET", "/kavro/conversations/{c}/files"},
    {"POST", "/kavro/conversations/{c}/messages"},
    {"POST", "/kavro/conversations/{c}/messages/{t}/edit"},
    {"POST", "/kavro/conversations/{c}/messages/{t}/delete"},
    {"GET", "/kavro/conversations/{c}/messages/{t}/edits"},
    {"POST", "/kavro/conversations/{c}/messages/{t}/reactions"},
    {"POST", "/kavro/conversations/{c}/messages/{t}/save"},
    {"POST", "/kavro/conversations/{c}/messages/{t}/pin"},
    {"GET", "/kavro/conversations/{c}/pins"},
    {"POST", "/kavro/conversations/{c}/forward"},
    {"GET", "/kavro/conversations/{c}/replies?thread_ts={t}"},
    {"GET", "/kavro/conversations/{c}/threads/{t}/status"},
    {"POST", "/kavro/conversations/{c}/threads/{t}/resolve"},
    {"GET", "/kavro/conversations/{c}/draft"},
    {"PUT", "/kavro/conversations/{c}/draft"},
    {"POST", "/kavro/conversations/{c}/join"},
    {"GET", "/kavro/conversations/{c}/members"},
    {"PUT", "/kavro/conversations/{c}/star"},
};

// Builds one body with the fields of many routes, so the tables need only a verb and a path. A
// forward finds src_channel and src_ts in it, a new message finds text. The last argument is
// whichever conversation the body should name: the non-member test passes the private one, so path
// and body agree.
QByteArray bodyFor(const QByteArray& method, const QString& path, const QString& ts, const QString& general)
{
    // An empty body makes Api::send issue GET and DELETE without any payload.
    if (method == "GET" || method == "DELETE")
        return {};
    QJsonObject body{{"text", "hello"},    {"ts", ts},
                     {"name", "eyes"},     {"link", "https://e.example"},
                     {"title", "t"},       {"query", "q"},
                     {"mode", "recent"},   {"users", QJsonArray()},
                     {"channel", general}, {"src_channel", general},
                     {"src_ts", ts}};
    // The insert replaces "eyes", which suits a reaction, with a name for a new channel. Only the
    // creating route ends this way; paths such as /kavro/conversations/{c}/join do not match.
    if (path.endsWith("/conversations"))
        body.insert("name", "fresh-channel");
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

} // namespace

// Each slot gets its own server and database, so tests may leave rows, triggers or read marks
// behind without affecting one another.
class TstServerAccess : public QObject
{
    Q_OBJECT

private:
    // Null outside a running test: init creates it and cleanup destroys it. The _data slots run
    // before init, so they cannot use it.
    std::unique_ptr<Workspace> w;
    QString m_ts;   // a message in "secret"
    QString m_dmTs; // a message in the direct message
    QString m_file; // a file in "secret"

    // Turns a route template into a path. The {u} mark becomes ben and {f} the file in "secret",
    // whatever conversation is passed, so with "general" the file and m_ts belong to a different
    // conversation than the path names.
    QString fill(const char* path, const QString& conversation, const QString& ts)
    {
        return QString::fromLatin1(path)
            .replace("{c}", conversation)
            .replace("{t}", ts)
            .replace("{u}", w->ben)
            .replace("{f}", m_file);
    }

    // A fingerprint of everything a refused request could have changed.
    QString state()
    {
        // Reads the server's own database directly, so the result does not depend on the REST
        // routes being tested.
        auto& db = w->server.server.db();
        QStringList parts;
        // Row counts reveal added or removed rows. A table that a new route writes to has to be
        // added here, or its rows go unwatched.
        for (const char* table : {"messages", "conversations", "members", "reactions", "bookmarks", "drafts",
                                  "stars", "pins", "saved", "files", "huddles", "huddle_participants",
                                  "thread_state", "saved_searches", "statuses", "user_settings", "emoji_use"})
            parts.append(db.value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toString());
        // Edits and deletions can leave the row count as it was, so text and both time marks are
        // compared too. In SQL, joining text with NULL gives NULL, so without coalesce an unedited
        // message would lose its text from the fingerprint.
        parts.append(
            db.column("SELECT text || coalesce(edited_at, '') || coalesce(deleted_at, '') FROM messages")
                .join('|'));
        // Opening or reading a conversation can move a read mark without adding a row. The fixed
        // order keeps two equal states equal as strings.
        parts.append(db.column("SELECT last_read FROM members ORDER BY conversation_id, user_id").join('|'));
        return parts.join(',');
    }

private slots:
    void init()
    {
        // Starts the server and signs in ada, ben and cat; cat is in neither "secret" nor the
        // direct message, which makes her the outsider in these tests.
        w = std::make_unique<Workspace>();
        // If the server did not start, the Api pointers are still null, so the setup must stop
        // here before using them.
        QVERIFY(w->ready());
        m_ts = w->say(*w->a, w->secret, "private words").value("ts").toString();
        m_dmTs = w->say(*w->a, w->dm, "between us").value("ts").toString();
        m_file =
            w->a->upload(QStringLiteral("/kavro/conversations/%1/files").arg(w->secret), "plan.txt", "plan")
                .object("file")
                .value("id")
                .toString();
        // With an empty id the path would end at /kavro/files/, and a 404 from it would say
        // nothing about access to the file.
        QVERIFY(!m_file.isEmpty());
    }
    // Stops the server and removes its temporary data directory before the next test or data row
    // begins.
    void cleanup() { w.reset(); }

    // Walks the table twice: first without valid credentials, where nothing may change, then as
    // cat, where requests may take effect and only the presence of the route is judged.
    void everyRouteExistsAndNeedsAToken()
    {
        const QString before = state();
        // Has no token, so Api sends no Authorization header at all. The forged one sends a header
        // with an unknown token, and the two cases must be told apart by their error codes.
        Api anonymous(w->server.base());
        Api forged(w->server.base(), QStringLiteral("forged-token-forged-token-forged-token-forg"));
        for (const Endpoint& e : kEndpoints) {
            const QString path = fill(e.path, w->general, m_ts);
            const QByteArray body = bodyFor(e.method, path, m_ts, w->general);
            const Answer none = anonymous.raw(e.method, path, body);
            QVERIFY2(none.status == 401 && none.error() == "not_authed", qPrintable(path + " " + none.body));
            const Answer wrong = forged.raw(e.method, path, body);
            QVERIFY2(wrong.status == 401 && wrong.error() == "invalid_auth",
                     qPrintable(path + " " + wrong.body));
        }
        // Compared once after the whole loop, so a difference here does not tell which route
        // caused it.
        QCOMPARE(state(), before);

        // With a token every route is there (whatever it then says about the ids used).
        for (const Endpoint& e : kEndpoints) {
            const QString path = fill(e.path, w->general, m_ts);
            // Cat belongs to "general", but m_ts is a message in "secret", so message routes may
            // well answer with an error. Such an answer still proves that the route exists.
            const Answer a = w->c->raw(e.method, path, bodyFor(e.method, path, m_ts, w->general));
            QVERIFY2(a.isObject, qPrintable(path));
            // The comparison is with the exact code of an unknown route, so message_not_found
            // passes while not_found fails. Paths with a made-up NONE id and the photo path may
            // answer not_found themselves.
            QVERIFY2(a.error() != "not_found" || path.contains("NONE") || path.contains("photo"),
                     qPrintable(QString("%1 %2 -> %3 %4").arg(e.method, path).arg(a.status).arg(a.body)));
            // 405 would mean the path is known but not with this verb; 500 would mean that the
            // handler failed.
            QVERIFY2(a.status != 405 && a.status != 500, qPrintable(path + " " + a.body));
        }
    }

    void nonMembersReachNothingPrivate_data()
    {
        // Holds a word instead of an id, because the ids exist only once init has run for the row.
        QTest::addColumn<QString>("target");
        QTest::newRow("private channel") << "secret";
        QTest::newRow("direct message") << "dm";
    }

    // Cat tries each conversation route on a place she does not belong to. She must get the same
    // 404 channel_not_found as for an id that does not exist, so the answer does not reveal the
    // conversation. The join route is in the table as well: she cannot let herself in.
    void nonMembersReachNothingPrivate()
    {
        QFETCH(QString, target);
        const QString conversation = target == "secret" ? w->secret : w->dm;
        const QString ts = target == "secret" ? m_ts : m_dmTs;
        const QString before = state();
        for (const Endpoint& e : kConversationScoped) {
            const QString path = fill(e.path, conversation, ts);
            const Answer a = w->c->raw(e.method, path, bodyFor(e.method, path, ts, conversation));
            QVERIFY2(a.status == 404 && a.error() == "channel_not_found",
                     qPrintable(QString("%1 %2 -> %3 %4").arg(e.method, path).arg(a.status).arg(a.body)));
        }
        // Files, search and forwarding out of it, too.
        QCOMPARE(w->c->get("/kavro/files/" + m_file).status, 404);
        // This Api has no token of its own, so the one in the query is what identifies cat.
        // Expecting 404 and not 401 means the token is accepted and membership is what refuses
        // her.
        QCOMPARE(Api(w->server.base()).get("/kavro/files/" + m_file + "?token=" + w->c->token).status, 404);
        // "private" is a word of the message posted in "secret" by init, so a search that ignored
        // membership would find it.
        QCOMPARE(w->c->get("/kavro/search?q=private").list("messages"), QJsonArray());
        // The target is "general", where cat may post, so the refusal has to come from the check
        // on the source conversation in the body.
        QCOMPARE(w->c->post(QStringLiteral("/kavro/conversations/%1/forward").arg(w->general),
                            {{"src_channel", conversation}, {"src_ts", ts}})
                     .status,
                 404);
        QCOMPARE(state(), before);
    }

    // Each row gives a request and the exact status and code expected. Malformed ids give 400
    // invalid_id, while well-formed ids that match nothing give 404 with a code for the kind of
    // record.
    void badInputIsRefusedAndChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        // GENERAL is a placeholder that the test replaces with the real id, which is not known yet
        // here.
        const QString post = "/kavro/conversations/GENERAL/messages";
        QTest::newRow("malformed JSON")
            << QByteArray("POST") << post << QByteArray("{\"text\": ") << 400 << "invalid_json";
        // Valid JSON, but a body has to be an object, so it gets the same code as text that does
        // not parse.
        QTest::newRow("JSON list") << QByteArray("POST") << post << QByteArray("[\"text\"]") << 400
                                   << "invalid_json";
        QTest::newRow("JSON string") << QByteArray("POST") << post << QByteArray("\"text\"") << 400
                                     << "invalid_json";
        // The bytes ff and fe never occur in UTF-8, so the body must be refused rather than stored
        // with replacement characters.
        QTest::newRow("not UTF-8") << QByteArray("POST") << post << QByteArray("{\"text\":\"\xff\xfe\"}")
                                   << 400 << "invalid_json";
        // Here the JSON itself is fine and a field has the wrong type, hence invalid_arguments
        // instead of invalid_json.
        QTest::newRow("wrong type") << QByteArray("POST") << post << QByteArray("{\"text\":5}") << 400
                                    << "invalid_arguments";
        QTest::newRow("null text") << QByteArray("POST") << post << QByteArray("{\"text\":null}") << 400
                                   << "invalid_arguments";
        // 1100 * 1024 is 1126400 letters, which is over the limit whether a megabyte is counted as
        // 1000000 or 1048576 bytes.
        QTest::newRow("body over 1 MB")
            << QByteArray("POST") << post << "{\"text\":\"" + QByteArray(1100 * 1024, 'a') + "\"}" << 413
            << "body_too_large";
        QTest::newRow("unknown conversation") << QByteArray("POST") << "/kavro/conversations/CNOPE/messages"
                                              << QByteArray("{\"text\":\"x\"}") << 404 << "channel_not_found";
        // Decodes to an id with quotes and spaces. It must fail on its form with 400, not be
        // looked up and reported as unknown.
        QTest::newRow("quote in id") << QByteArray("POST")
                                     << "/kavro/conversations/C1'%20OR%20'1'='1/messages"
                                     << QByteArray("{\"text\":\"x\"}") << 400 << "invalid_id";
        // The id decodes to ../../kavro.sqlite3. Expecting invalid_id and not the unknown-route
        // code means the encoded slashes must not split the path into more segments.
        QTest::newRow("encoded slash in id") << QByteArray("GET") << "/kavro/files/..%2F..%2Fkavro.sqlite3"
                                             << QByteArray() << 400 << "invalid_id";
        QTest::newRow("NUL in id") << QByteArray("GET") << "/kavro/users/U%00/profile" << QByteArray() << 400
                                   << "invalid_id";
        QTest::newRow("over-long id") << QByteArray("GET") << "/kavro/users/" + QString(65, 'A') + "/profile"
                                      << QByteArray() << 400 << "invalid_id";
        QTest::newRow("unknown message")
            << QByteArray("POST") << "/kavro/conversations/GENERAL/messages/1700000000.000001/edit"
            << QByteArray("{\"text\":\"x\"}") << 404 << "message_not_found";
        // A message ts has one point, as in 1700000000.000001 above, so 1.2.3 is malformed and
        // gives 400 instead of message_not_found.
        QTest::newRow("ts with two points")
            << QByteArray("POST") << "/kavro/conversations/GENERAL/messages/1.2.3/pin" << QByteArray("{}")
            << 400 << "invalid_id";
        QTest::newRow("unknown user")
            << QByteArray("GET") << "/kavro/users/UNOBODY/profile" << QByteArray() << 404 << "user_not_found";
        QTest::newRow("unknown file")
            << QByteArray("GET") << "/kavro/files/FNOPE" << QByteArray() << 404 << "file_not_found";
        QTest::newRow("users not a list") << QByteArray("POST") << "/kavro/dm" << QByteArray("{\"users\":{}}")
                                          << 400 << "invalid_arguments";
        QTest::newRow("limit too large")
            << QByteArray("GET") << "/kavro/conversations/GENERAL/history?limit=99999" << QByteArray() << 400
            << "invalid_arguments";
        QTest::newRow("search too long") << QByteArray("GET") << "/kavro/search?q=" + QString(501, 'a')
                                         << QByteArray() << 400 << "invalid_arguments";
        // Api::raw labels this body as JSON, so the upload route has to refuse it as a form before
        // looking for a file part.
        QTest::newRow("upload not multipart") << QByteArray("POST") << "/kavro/conversations/GENERAL/files"
                                              << QByteArray("{\"file\":\"x\"}") << 400 << "invalid_form";
        QTest::newRow("unknown route")
            << QByteArray("GET") << "/kavro/nothing-here" << QByteArray() << 404 << "not_found";
        // The path exists for GET and POST, so the answer is 405; the row above has no such path
        // at all and gets 404.
        QTest::newRow("wrong method")
            << QByteArray("DELETE") << "/kavro/conversations" << QByteArray() << 405 << "method_not_allowed";
        QTest::newRow("display name list")
            << QByteArray("PATCH") << "/auth/me" << QByteArray("[]") << 400 << "invalid_json";
        QTest::newRow("exchange without code")
            << QByteArray("POST") << "/auth/sso-exchange" << QByteArray("{}") << 400 << "invalid_arguments";
    }

    void badInputIsRefusedAndChangesNothing()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        // Rows without the placeholder are left as they are.
        path.replace("GENERAL", w->general);
        const QString before = state();
        // Sent as ada, who created "general", so a refusal comes from the input and not from
        // missing membership.
        const Answer a = w->a->raw(method, path, body);
        QCOMPARE(a.status, status);
        QVERIFY2(a.isObject, a.body.constData());
        // Only the start is compared, because a charset may follow the media type.
        QVERIFY(a.contentType.startsWith("application/json"));
        QCOMPARE(a.error(), code);
        QCOMPARE(state(), before);
    }

    void nobodyPostsAsSomeoneElse()
    {
        const QString before = state();
        // The first id belongs to no member, since addMember builds ids such as UBEN; the second
        // is a real colleague. Both must get the same 403.
        for (const QString& who : {QStringLiteral("00000000-0000-0000-0000-000000000b07"), w->ben}) {
            const Answer a = w->a->post(QStringLiteral("/kavro/conversations/%1/messages").arg(w->general),
                                        {{"text", "impersonation"}, {"user", who}});
            QCOMPARE(a.status, 403);
        }
        QCOMPARE(state(), before);
        // Naming oneself is allowed and changes nothing about the author.
        const QJsonObject own = w->a->post(QStringLiteral("/kavro/conversations/%1/messages").arg(w->general),
                                           {{"text", "me"}, {"user", w->ada}})
                                    .object("message");
        QCOMPARE(own.value("user").toString(), w->ada);
    }

    // Makes the database refuse the second half of an upload, to check that the server also undoes
    // the first half.
    void aFailedRequestRollsBackWhatItStarted()
    {
        // The upload is stored, then the message insert fails: neither the row nor the bytes remain.
        auto& db = w->server.server.db();
        // The condition limits the failure to messages that share a file. In SQLite, ABORT undoes
        // only the failing statement and keeps earlier changes of the transaction, so the file row
        // disappears only if the server itself rolls back.
        db.exec("CREATE TRIGGER refuse_file_share BEFORE INSERT ON messages WHEN new.subtype = 'file_share'"
                " BEGIN SELECT RAISE(ABORT, 'refused for the test'); END");
        const QString before = state();
        // Compared with a count rather than with zero, because init has already uploaded plan.txt.
        // The fingerprint covers database rows only, so the bytes on disk need their own check.
        const int filesOnDisk = QDir(w->server.server.filesDir()).entryList(QDir::Files).size();
        const Answer a =
            w->a->upload(QStringLiteral("/kavro/conversations/%1/files").arg(w->general), "x.txt", "x");
        QCOMPARE(a.status, 500);
        QCOMPARE(a.error(), QStringLiteral("internal_error"));
        QCOMPARE(state(), before);
        QCOMPARE(QDir(w->server.server.filesDir()).entryList(QDir::Files).size(), filesOnDisk);
    }
};

// The class uses Q_OBJECT inside a source file, so the moc output has to be included below, after
// the class definition.
OSTREL_TEST_MAIN(TstServerAccess)
#include "tst_server_access.moc"
