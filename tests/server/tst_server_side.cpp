// Around the conversation: huddles, canvases and previews, bookmarks, files and search.

#include "kavro_test_client.h"
#include "support/test_main.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

using namespace kavro::test;

// Drives a live server over HTTP as several members and checks huddles, canvases, bookmarks, files
// and search by what it answers, and now and then by its store or its files directory. A new
// Workspace is built before each test run and dropped after it, so a data row starts with no
// messages or files from the row before. Most tests act as one member and read back as another,
// which shows that a change was stored and not merely echoed. Requests by w->c for w->secret
// expect 404, as for something that does not exist.
class TstServerSide : public QObject
{
    Q_OBJECT

private:
    // Null outside the span from init() to cleanup(). Qt Test calls a _data function before
    // init(), so uploadFileNames_data() must not touch it.
    std::unique_ptr<Workspace> w;

    // The rest is appended as it stands: it needs its own leading slash, and a query in it must
    // already be encoded.
    QString path(const QString& conversation, const QString& rest)
    {
        return QStringLiteral("/kavro/conversations/%1%2").arg(conversation, rest);
    }

    // Flattens a huddle to one string per participant, in the server's order, so a single
    // comparison covers who is in it, in what order and who is muted. A muted second member gives
    // {"<first id>", "<second id>(muted)"}; a missing participants array gives an empty list.
    static QStringList participants(const QJsonObject& huddle)
    {
        QStringList out;
        for (const QJsonValue p : huddle.value("participants").toArray())
            out.append(p.toObject().value("user").toString() +
                       (p.toObject().value("is_muted").toBool() ? "(muted)" : ""));
        return out;
    }

private slots:
    void init()
    {
        w = std::make_unique<Workspace>();
        // A failure here makes Qt Test skip the test function, so the bodies can use w without
        // checking it again.
        QVERIFY(w->ready());
    }
    // Runs after a failed test too, since QVERIFY and QCOMPARE only return from the function they
    // are in.
    void cleanup() { w.reset(); }

    // One huddle from its start to its end, each step relying on the state the one before it left.
    void huddleLifecycle()
    {
        const QString h = path(w->general, "/huddle");
        // The key has to be present and null: value() on a missing key gives Undefined, which does
        // not equal Null.
        QCOMPARE(w->a->get(h).json.value("huddle"), QJsonValue(QJsonValue::Null));
        const QJsonObject started = w->a->post(h + "/start").object("huddle");
        QVERIFY(
            shapeProblem(started, {"id:s", "participants:a", "conversation_id:s", "started_by:s", "topic:s"})
                .isEmpty());
        QCOMPARE(participants(started), QStringList{w->ada});
        // Starting while a huddle is running joins it: the list grows to two and the first member
        // stays in front.
        QCOMPARE(participants(w->b->post(h + "/start").object("huddle")), (QStringList{w->ada, w->ben}));
        QCOMPARE(participants(w->b->post(h + "/mute").object("huddle")),
                 (QStringList{w->ada, w->ben + "(muted)"}));
        // Being able to read the conversation is not enough to mute, the caller must be in the
        // huddle. The read that follows shows that the refusal changed nothing and that looking
        // does not join.
        QCOMPARE(w->c->post(h + "/mute").error(), QStringLiteral("not_in_huddle"));
        QCOMPARE(participants(w->c->get(h).object("huddle")), (QStringList{w->ada, w->ben + "(muted)"}));
        // The huddle outlives the member who started it, and the one who remains keeps the muted
        // state.
        QCOMPARE(participants(w->a->post(h + "/leave").object("huddle")), QStringList{w->ben + "(muted)"});
        // The last one out ends the huddle, so the answer is null and not a huddle with an empty
        // list.
        QCOMPARE(w->b->post(h + "/leave").json.value("huddle"), QJsonValue(QJsonValue::Null));
        QCOMPARE(w->a->get(h).json.value("huddle"), QJsonValue(QJsonValue::Null));
        QCOMPARE(w->c->post(path(w->secret, "/huddle/start")).status, 404);
    }

    // The canvases and their link previews are written straight into the store, and the requests
    // then only read them.
    void canvasAndPreviews()
    {
        QCOMPARE(w->a->get(path(w->general, "/canvas")).json.value("canvas"), QJsonValue(QJsonValue::Null));
        auto& db = w->server.server.db();
        db.exec(
            QStringLiteral(
                "INSERT INTO canvases(id, conversation_id, title, body) VALUES ('CV1', ?, 'Plan', 'Body')"),
            {w->general});
        db.exec(QStringLiteral(
                    "INSERT INTO canvases(id, conversation_id, title, body) VALUES ('CV2', ?, 'Hush', '')"),
                {w->secret});
        // The second link goes in first, with seq 2, and the first one after it with seq 1. An
        // answer in insertion order would therefore begin with "Link 2" and fail the check below.
        for (int i : {2, 1}) {
            db.exec(QStringLiteral(
                        "INSERT INTO canvas_unfurls(id, canvas_id, url, title, description, image_url, seq)"
                        " VALUES (?, 'CV1', ?, ?, 'd', '', ?)"),
                    {QStringLiteral("UF%1").arg(i), QStringLiteral("https://example.com/%1").arg(i),
                     QStringLiteral("Link %1").arg(i), i});
        }
        // Compares the whole object, so an extra key such as conversation_id would fail as surely
        // as a missing one.
        QCOMPARE(w->c->get(path(w->general, "/canvas")).object("canvas"),
                 (QJsonObject{{"id", "CV1"}, {"title", "Plan"}, {"body", "Body"}}));
        const QJsonArray unfurls = w->c->get("/kavro/canvas/CV1/unfurls").list("unfurls");
        QCOMPARE(unfurls.size(), 2);
        QCOMPARE(unfurls[0].toObject().value("title").toString(), QStringLiteral("Link 1"));
        QVERIFY(
            shapeProblem(unfurls[0].toObject(), {"id:s", "url:s", "title:s", "description:s", "image_url:s"})
                .isEmpty());
        // A canvas in a conversation the caller cannot see gets the same status as an id that does
        // not exist, so the status does not give its existence away.
        QCOMPARE(w->c->get("/kavro/canvas/CV2/unfurls").status, 404);
        QCOMPARE(w->c->get("/kavro/canvas/CVNONE/unfurls").status, 404);
    }

    // Adding and deleting both answer with the full list after the change, so a client can replace
    // its copy without asking again. The limit of 100 is counted on from the one bookmark the
    // first half leaves behind.
    void bookmarksAnswerTheCompleteList()
    {
        const QString b = path(w->general, "/bookmarks");
        const Answer first = w->a->post(b, {{"title", "Runbook"}, {"link", "https://wiki.example/runbook"}});
        QCOMPARE(first.status, 200);
        QCOMPARE(first.list("bookmarks").size(), 1);
        const QJsonObject one = first.list("bookmarks")[0].toObject();
        QVERIFY(shapeProblem(one, {"id:s", "title:s", "link:s", "emoji:s"}).isEmpty());
        // An empty title is accepted and the link takes its place, as the second entry shows.
        const QJsonArray two =
            w->b->post(b, {{"title", ""}, {"link", "http://status.example"}}).list("bookmarks");
        QCOMPARE(two.size(), 2);
        QCOMPARE(two[1].toObject().value("title").toString(), QStringLiteral("http://status.example"));
        // The bookmark was added by another member: deleting is not reserved to the one who added
        // it.
        const QJsonArray after = w->c->del(b + "/" + one.value("id").toString()).list("bookmarks");
        QCOMPARE(after.size(), 1);
        QCOMPARE(after[0].toObject().value("link").toString(), QStringLiteral("http://status.example"));
        QCOMPARE(w->c->get(b).list("bookmarks"), after);
        QCOMPARE(w->c->del(b + "/BkNONE").status, 404);

        // A script link, a local file, plain text and an empty string are all refused with the
        // same error. None may be stored, or the count to 100 below would be reached too early.
        for (const char* bad : {"javascript:alert(1)", "file:///etc/passwd", "not a link", ""})
            QCOMPARE(w->a->post(b, {{"title", "x"}, {"link", bad}}).error(), QStringLiteral("invalid_link"));
        // One bookmark is left from above, so these 99 (i from 1 to 99) bring the list to exactly
        // 100, and each must still be accepted.
        for (int i = 1; i < 100; ++i)
            QCOMPARE(w->a->post(b, {{"title", "n"}, {"link", QStringLiteral("https://e.example/%1").arg(i)}})
                         .status,
                     200);
        // The 101st is a conflict with the list's state and not bad input, hence 409; the list
        // must still hold 100 afterwards.
        const Answer full = w->a->post(b, {{"title", "one too many"}, {"link", "https://e.example/x"}});
        QCOMPARE(full.status, 409);
        QCOMPARE(w->a->get(b).list("bookmarks").size(), 100);
        QCOMPARE(w->c->get(path(w->secret, "/bookmarks")).status, 404);
    }

    // The file name as the client encodes it: quoted with backslash escapes, or RFC 5987 for non-ASCII.
    void uploadFileNames_data()
    {
        QTest::addColumn<QString>("disposition");
        // An empty value means the upload must be refused; uploadFileNames() branches on it.
        QTest::addColumn<QString>("stored");
        const QString head = QStringLiteral("form-data; name=\"file\"; ");
        QTest::newRow("plain") << head + "filename=\"notes.txt\""
                               << "notes.txt";
        // After the C++ escapes are resolved, the header carries filename="say \"hi\".txt", and
        // the server has to undo the inner backslashes.
        QTest::newRow("escaped quotes") << head + "filename=\"say \\\"hi\\\".txt\""
                                        << "say \"hi\".txt";
        QTest::newRow("extended utf-8") << head + "filename=\"caf_.txt\"; filename*=UTF-8''caf%C3%A9.txt"
                                        << QStringLiteral("caf\u00e9.txt");
        // 199 letters, then an emoji of two UTF-16 units that would end past the 200th.
        const QString letters(199, QLatin1Char('a'));
        // A plain cut at 200 units would keep the first half of the surrogate pair and store
        // invalid UTF-16. The whole emoji goes, leaving the 199 letters.
        QTest::newRow("long name cut before an emoji")
            << head + "filename*=UTF-8''" + letters + "%F0%9F%98%80b.txt" << letters;
        // 197 letters, two units of emoji and two of skin tone make 201. Dropping just the tone
        // would fit in 199 units but show a different emoji, so the cut falls before the whole
        // sequence, at 197.
        QTest::newRow("long name cut before an emoji with its skin tone")
            << head + "filename*=UTF-8''" + letters.left(197) + "%F0%9F%91%8D%F0%9F%8F%BD.txt"
            << letters.left(197);
        // Refused: an empty name.
        QTest::newRow("invalid utf-8 in filename*") << head + "filename*=UTF-8''caf%E9.txt" << QString();
        // EF BF BE is well-formed UTF-8 for U+FFFE, so this row is refused for the character
        // itself, where the row above fails in decoding.
        QTest::newRow("a noncharacter") << head + "filename*=UTF-8''a%EF%BF%BE.txt" << QString();
    }
    void uploadFileNames()
    {
        QFETCH(QString, disposition);
        QFETCH(QString, stored);
        // The disposition is passed as written in the row, so the row controls the quoting and
        // escaping under test.
        const Answer up = w->a->uploadWithDisposition(path(w->general, "/files"), disposition, "x");
        if (stored.isEmpty()) {
            QCOMPARE(up.status, 400);
            QCOMPARE(up.error(), QStringLiteral("invalid_text"));
            // A refused name must not leave a file record behind.
            QVERIFY(w->a->get(path(w->general, "/files")).list("files").isEmpty());
            return;
        }
        QCOMPARE(up.status, 200);
        QCOMPARE(up.object("file").value("name").toString(), stored);
    }

    // With a "thread_ts" field the file is shared as a reply in that thread, checked as replies are.
    void uploadsIntoAThread()
    {
        const QString parent = w->say(*w->a, w->general, "parent").value("ts").toString();
        const Answer up = w->b->upload(path(w->general, "/files"), "reply.txt", "reply bytes", parent);
        QCOMPARE(up.status, 200);
        // The timestamp of the message that shares the file, used below to find that message in
        // the thread and later as a thread_ts that must be refused.
        const QString shareTs = up.object("file").value("message_ts").toString();

        const QJsonArray top = w->a->get(path(w->general, "/history?limit=50")).list("messages");
        // Only the parent shows in the history; the shared file appears there as its reply_count
        // of 1.
        QCOMPARE(top.size(), 1);
        QCOMPARE(top[0].toObject().value("reply_count").toInt(), 1);
        const QJsonArray thread =
            w->a->get(path(w->general, "/replies?thread_ts=" + parent)).list("messages");
        // The replies list starts with the parent, so the share is the second entry.
        QCOMPARE(thread.size(), 2);
        QCOMPARE(thread[1].toObject().value("ts").toString(), shareTs);
        QCOMPARE(thread[1].toObject().value("subtype").toString(), QStringLiteral("file_share"));
        QCOMPARE(thread[1].toObject().value("thread_ts").toString(), parent);

        // A thread that does not exist, a reply, or no ts at all: refused, nothing stored.
        const Answer unknown = w->b->upload(path(w->general, "/files"), "x.txt", "x", "1700000000.000001");
        QCOMPARE(unknown.status, 404);
        QCOMPARE(unknown.error(), QStringLiteral("thread_not_found"));
        // This timestamp exists but belongs to a reply. Threads do not nest, so it counts as no
        // thread at all.
        QCOMPARE(w->b->upload(path(w->general, "/files"), "x.txt", "x", shareTs).error(),
                 QStringLiteral("thread_not_found"));
        // Text that is not a timestamp gets its own error, distinct from a well-formed one that
        // matches nothing.
        QCOMPARE(w->b->upload(path(w->general, "/files"), "x.txt", "x", "../x").error(),
                 QStringLiteral("invalid_ts"));
        // Just the first upload is listed: the three refused ones stored no record.
        QCOMPARE(w->a->get(path(w->general, "/files")).list("files").size(), 1);
    }

    void uploadsShareAMessage()
    {
        const QByteArray bytes("line one\nline two\n");
        // The name climbs out of its directory on purpose. Only the last part is kept as the
        // display name.
        const Answer up = w->b->upload(path(w->general, "/files"), QStringLiteral("../../notes.txt"), bytes);
        QCOMPARE(up.status, 200);
        const QJsonObject file = up.object("file");
        QVERIFY(shapeProblem(file, {"id:s", "name:s", "mimetype:s", "size:i", "message_ts:s", "duration_ms:i",
                                    "clip_kind:s", "has_transcript:b", "previewable:b"})
                    .isEmpty());
        QCOMPARE(file.value("name").toString(), QStringLiteral("notes.txt"));
        QCOMPARE(file.value("mimetype").toString(), QStringLiteral("text/plain"));
        // The size counts bytes: two lines of 9 with their line breaks make 18.
        QCOMPARE(file.value("size").toInt(), bytes.size());
        // The bytes are stored under the server's id, nowhere the sender named.
        QVERIFY(QFile::exists(w->server.server.filesDir() + "/" + file.value("id").toString()));
        // Two levels up from the conversation's upload is not where it may land; the data
        // directory is checked for a file under the sender's name.
        QVERIFY(!QFile::exists(w->server.dataDir() + "/notes.txt"));

        const QJsonArray history = w->a->get(path(w->general, "/history?limit=50")).list("messages");
        QCOMPARE(history.size(), 1);
        QCOMPARE(history[0].toObject().value("subtype").toString(), QStringLiteral("file_share"));
        QCOMPARE(history[0].toObject().value("ts").toString(), file.value("message_ts").toString());
        // Another member's file list must give the very same record as the upload's answer, field
        // for field.
        QCOMPARE(w->c->get(path(w->general, "/files")).list("files")[0].toObject(), file);

        const QString link = "/kavro/files/" + file.value("id").toString();
        const Answer viaHeader = w->c->get(link);
        QCOMPARE(viaHeader.status, 200);
        QCOMPARE(viaHeader.body, bytes);
        // This Api is built with the base address alone, so the token in the query is its only
        // credential. The next two requests show that a missing or wrong one gives 401.
        QCOMPARE(Api(w->server.base()).get(link + "?token=" + w->a->token).body, bytes);
        QCOMPARE(Api(w->server.base()).get(link).status, 401);
        QCOMPARE(Api(w->server.base()).get(link + "?token=wrong").status, 401);

        const QJsonObject transcript = w->a->get(link + "/transcript").json;
        // A file without a transcript still answers with a transcription object, whose status is
        // "none".
        QCOMPARE(transcript.value("transcription").toObject().value("status").toString(),
                 QStringLiteral("none"));

        // Uploaded where w->c has no access; knowing the id must open neither the bytes nor the
        // transcript.
        const QString hidden = w->a->upload(path(w->secret, "/files"), "plan.txt", "secret")
                                   .object("file")
                                   .value("id")
                                   .toString();
        QCOMPARE(w->c->get("/kavro/files/" + hidden).status, 404);
        QCOMPARE(w->c->get("/kavro/files/" + hidden + "/transcript").status, 404);
        QCOMPARE(w->c->upload(path(w->secret, "/files"), "x.txt", "x").status, 404);
    }

    // An image's record carries the size read from its stored bytes; what the name claims counts
    // for nothing, and other files have no size fields at all.
    void imageRecordsCarryTheirPixelSize()
    {
        // Width and height differ, so a swapped pair would be noticed.
        QImage image(48, 30, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        image.save(&png, "png");

        const QJsonObject shot =
            w->a->upload(path(w->general, "/files"), "shot.png", png.data()).object("file");
        QCOMPARE(shot.value("mimetype").toString(), QStringLiteral("image/png"));
        // The default of -1 keeps a missing field from passing as a real number.
        QCOMPARE(shot.value("image_width").toInt(-1), 48);
        QCOMPARE(shot.value("image_height").toInt(-1), 30);
        QCOMPARE(w->b->get(path(w->general, "/files")).list("files")[0].toObject(), shot);

        const QJsonObject fake =
            w->a->upload(path(w->general, "/files"), "fake.png", "just text").object("file");
        // Tests for the key and not its value: a width of 0 would be wrong as well.
        QVERIFY(!fake.contains("image_width"));
        QVERIFY(!fake.contains("image_height"));
    }

    // The record and the stored bytes must both go, so the link is requested and the file is
    // looked for on disk.
    void deletingTheMessageRemovesItsFile()
    {
        const QJsonObject file = w->a->upload(path(w->general, "/files"), "a.txt", "abc").object("file");
        const QString ts = file.value("message_ts").toString();
        QCOMPARE(w->a->post(path(w->general, "/messages/" + ts + "/delete")).status, 200);
        QCOMPARE(w->a->get("/kavro/files/" + file.value("id").toString()).status, 404);
        QVERIFY(!QFile::exists(w->server.server.filesDir() + "/" + file.value("id").toString()));
    }

    void oversizedUploadIsRefused()
    {
        // One byte over 50 MiB, 52,428,801 in all, the smallest size that must be refused.
        const QByteArray big(50 * 1024 * 1024 + 1, 'x');
        const Answer a = w->a->upload(path(w->general, "/files"), "big.bin", big);
        QCOMPARE(a.status, 413);
        // Neither a file record nor a sharing message may remain from the refused upload.
        QCOMPARE(w->a->get(path(w->general, "/files")).list("files"), QJsonArray());
        QCOMPARE(w->a->get(path(w->general, "/history")).list("messages"), QJsonArray());
    }

    void searchHighlightsAndStaysInside()
    {
        w->say(*w->b, w->general, "Deploy <b>now</b> & then");
        w->say(*w->a, w->secret, "deployment tomorrow");
        w->say(*w->a, w->general, "unrelated chatter");
        w->say(*w->c, w->general, "5 &lt; 7 &amp;&amp; rollout");
        // Matches the search word but is deleted before the first search, so the hit count below
        // would reach three if deleted messages were still found.
        const QString gone = w->say(*w->a, w->general, "deploy gone").value("ts").toString();
        w->a->post(path(w->general, "/messages/" + gone + "/delete"));

        const Answer mine = w->a->get("/kavro/search?limit=40&q=deploy");
        QCOMPARE(mine.status, 200);
        const QJsonArray hits = mine.list("messages");
        // The private and the public match; the deleted message and the unrelated ones are absent.
        QCOMPARE(hits.size(), 2);
        for (const QJsonValue h : hits)
            QVERIFY(shapeProblem(h.toObject(), {"channel:s", "channel_name:s", "ts:s", "user:s", "headline:s",
                                                "is_private:b"})
                        .isEmpty());
        QCOMPARE(hits[0].toObject().value("channel").toString(), w->secret); // newest first
        QCOMPARE(hits[0].toObject().value("is_private"), QJsonValue(true));
        // The word is matched as a prefix, yet the mark spans the whole word "deployment" and not
        // just the six letters typed.
        QCOMPARE(hits[0].toObject().value("headline").toString(),
                 QStringLiteral("<mark>deployment</mark> tomorrow"));
        // The message's own tags arrive escaped, so <mark> is the only real markup in a headline.
        // Matching ignores case, but the text keeps its capital.
        QCOMPARE(hits[1].toObject().value("headline").toString(),
                 QStringLiteral("<mark>Deploy</mark> &lt;b&gt;now&lt;/b&gt; &amp; then"));
        QCOMPARE(hits[1].toObject().value("channel_name").toString(), QStringLiteral("general"));
        // Entities in the message text are its markup: decoded, then escaped once for the headline.
        QCOMPARE(
            w->a->get("/kavro/search?q=rollout").list("messages")[0].toObject().value("headline").toString(),
            QStringLiteral("5 &lt; 7 &amp;&amp; <mark>rollout</mark>"));

        // The same query gives this member one hit, since the match in w->secret is left out.
        QCOMPARE(w->c->get("/kavro/search?limit=40&q=deploy").list("messages").size(), 1);
        QCOMPARE(w->a->get("/kavro/search?limit=1&q=deploy").list("messages").size(), 1);

        // The conversation filter drops the private match and the sender filter keeps the public
        // one. The answer repeats both filters without their # and @ signs.
        const Answer filtered =
            w->a->get("/kavro/search?limit=40&q=" + QUrl::toPercentEncoding("deploy in:#general from:@Ben"));
        QCOMPARE(filtered.list("messages").size(), 1);
        QCOMPARE(filtered.object("filters").value("in").toArray(), QJsonArray{"general"});
        QCOMPARE(filtered.object("filters").value("from").toArray(), QJsonArray{"Ben"});
        QCOMPARE(w->a->get("/kavro/search?q=deploy%20from:@Cat").list("messages").size(), 0);
        // Quotes ask for the words next to each other and in order: this finds the message, while
        // the same words reversed find nothing.
        QCOMPARE(w->a->get("/kavro/search?q=" + QUrl::toPercentEncoding("\"deployment tomorrow\""))
                     .list("messages")
                     .size(),
                 1);
        QCOMPARE(w->a->get("/kavro/search?q=" + QUrl::toPercentEncoding("\"tomorrow deployment\""))
                     .list("messages")
                     .size(),
                 0);

        // Index syntax in the query is just text.
        for (const char* odd : {"deploy\" OR *", "NEAR(", "-deploy", "\"", "*", "a:b"})
            QCOMPARE(w->a->get("/kavro/search?q=" + QUrl::toPercentEncoding(odd)).status, 200);
        // An empty query is an empty result and no error, unlike a limit of 0, which is refused.
        QCOMPARE(w->a->get("/kavro/search?q=").list("messages"), QJsonArray());
        QCOMPARE(w->a->get("/kavro/search?q=deploy&limit=0").status, 400);
    }
};

// The class is defined in a .cpp, so its moc file is included after it to supply what Q_OBJECT
// declares.
OSTREL_TEST_MAIN(TstServerSide)
#include "tst_server_side.moc"
