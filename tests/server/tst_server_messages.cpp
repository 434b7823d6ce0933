// Messages and threads: posting, replies and followed threads, edits, deletions, reactions, pins,
// saves, forwards, drafts and frequent emoji.

#include "kavro_test_client.h"
#include "support/test_main.h"

using namespace kavro::test;

// Every test talks to the server through the HTTP clients held by a Workspace and judges it by
// status codes, error codes and JSON bodies. A message is identified by its conversation and its
// ts, so most tests post first, keep the returned ts and build later paths from it. No test relies
// on data left behind by another.
class TstServerMessages : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Workspace> w;

    // rest must bring its own leading slash and may carry a query: conversation "C1" with "/pins"
    // gives "/kavro/conversations/C1/pins". Nothing is escaped. Both values go into one arg()
    // call, so a percent sign inside the first is not taken for a placeholder.
    QString path(const QString& conversation, const QString& rest = {})
    {
        return QStringLiteral("/kavro/conversations/%1%2").arg(conversation, rest);
    }

    // Asks for at most 50 messages, so the exact sizes compared below hold only while a test posts
    // fewer than that. Thread replies are left out unless they were broadcast.
    QJsonArray history(Api& api, const QString& conversation)
    {
        return api.get(path(conversation, "/history?limit=50")).list("messages");
    }

    // Returns an empty object when no message has this ts. Reading a field of it then gives an
    // empty string, zero or false instead of failing, so use isEmpty() to test for absence.
    QJsonObject inHistory(Api& api, const QString& conversation, const QString& ts)
    {
        for (const QJsonValue v : history(api, conversation)) {
            if (v.toObject().value("ts").toString() == ts)
                return v.toObject();
        }
        return {};
    }

private slots:
    // QtTest runs this before each test function and before each data row, so all seven rows of
    // postRefusesBadInput start with an empty history.
    void init()
    {
        w = std::make_unique<Workspace>();
        QVERIFY(w->ready());
    }
    // Destroys the old workspace before init() builds the next one. Assigning in init() alone
    // would construct the new one while the old one still existed.
    void cleanup() { w.reset(); }

    void postStoresTextAsSent()
    {
        // The spaces at both ends, the markup and the characters & and < must all come back
        // unchanged: no trimming and no escaping on the way in.
        const Answer a = w->a->post(path(w->general, "/messages"),
                                    {{"text", "  *hello* <@UBEN> & <b>  "},
                                     {"client_msg_id", "0b6b2d4c-6f0e-4f5e-9d3c-1a2b3c4d5e6f"}});
        QCOMPARE(a.status, 200);
        const QJsonObject m = a.object("message");
        QVERIFY2(shapeProblem(m, kMessageShape).isEmpty(), qPrintable(shapeProblem(m, kMessageShape)));
        QCOMPARE(m.value("text").toString(), QStringLiteral("  *hello* <@UBEN> & <b>  "));
        QCOMPARE(m.value("user").toString(), w->ada);
        QCOMPARE(m.value("channel").toString(), w->general);
        // A top-level message has no thread_ts key at all; an empty string under that key would
        // fail here.
        QVERIFY(!m.contains("thread_ts"));

        // A retried post with the same client id is stored once.
        const Answer again = w->a->post(path(w->general, "/messages"),
                                        {{"text", "  *hello* <@UBEN> & <b>  "},
                                         {"client_msg_id", "0b6b2d4c-6f0e-4f5e-9d3c-1a2b3c4d5e6f"}});
        QCOMPARE(again.object("message").value("ts"), m.value("ts"));
        QCOMPARE(history(*w->a, w->general).size(), 1);
    }

    void postRefusesBadInput_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        // A missing text and a blank one are told apart: the first is invalid_arguments, the
        // second, made only of whitespace, is no_text.
        QTest::newRow("no text") << QJsonObject{} << 400 << "invalid_arguments";
        QTest::newRow("blank text") << QJsonObject{{"text", " \n\t "}} << 400 << "no_text";
        QTest::newRow("text not a string")
            << QJsonObject{{"text", QJsonArray{"a"}}} << 400 << "invalid_arguments";
        QTest::newRow("too long") << QJsonObject{{"text", QString(40001, QLatin1Char('a'))}} << 400
                                  << "msg_too_long";
        // The text is acceptable, so the foreign user id alone has to cause the refusal, and it
        // gives 403 where malformed input gives 400.
        QTest::newRow("as the bot") << QJsonObject{{"text", "hi"},
                                                   {"user", "00000000-0000-0000-0000-000000000b07"}}
                                    << 403 << "cannot_post_as_other";
        // A well-formed ts that matches no message gives 404; the next row, which is not a ts at
        // all, gives 400.
        QTest::newRow("unknown thread")
            << QJsonObject{{"text", "hi"}, {"thread_ts", "1700000000.000001"}} << 404 << "thread_not_found";
        QTest::newRow("thread not a ts")
            << QJsonObject{{"text", "hi"}, {"thread_ts", "../../x"}} << 400 << "invalid_ts";
    }

    void postRefusesBadInput()
    {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        const Answer a = w->a->post(path(w->general, "/messages"), body);
        QCOMPARE(a.status, status);
        QCOMPARE(a.error(), code);
        // A refusal must also store nothing. The workspace is new for each row, so the expected
        // size is zero.
        QCOMPARE(history(*w->a, w->general).size(), 0);
    }

    void repliesAndFollowedThreads()
    {
        const QString parent = w->say(*w->a, w->general, "parent").value("ts").toString();
        w->say(*w->b, w->general, "r1", parent);
        w->say(*w->b, w->general, "r2", parent);
        const QString last = w->say(*w->c, w->general, "r3", parent).value("ts").toString();
        // A broadcast reply belongs to the thread and also shows in the conversation's own
        // history. It is posted after r3, which makes it the latest reply.
        const QJsonObject broadcast =
            w->b->post(path(w->general, "/messages"),
                       {{"text", "also here"}, {"thread_ts", parent}, {"reply_broadcast", true}})
                .object("message");
        // A reply to a reply is refused.
        QCOMPARE(w->a->post(path(w->general, "/messages"), {{"text", "x"}, {"thread_ts", last}}).error(),
                 QStringLiteral("thread_not_found"));

        const QJsonArray top = history(*w->a, w->general);
        QCOMPARE(top.size(), 2); // the parent and the broadcast reply
        const QJsonObject p = top[0].toObject();
        // r1, r2, r3 and the broadcast make 4; the refused reply to a reply adds nothing.
        QCOMPARE(p.value("reply_count").toInt(), 4);
        // Each replier is listed once, in order of first reply: Ben wrote three of the four
        // replies but appears a single time, ahead of Cat.
        QCOMPARE(p.value("reply_users").toArray(), (QJsonArray{w->ben, w->cat}));
        QCOMPARE(top[1].toObject().value("is_thread_broadcast"), QJsonValue(true));
        QCOMPARE(top[1].toObject().value("thread_ts").toString(), parent);

        // Ada has posted no reply here. Having written the parent is enough for the thread to
        // appear in her list.
        QJsonArray threadsOfAda = w->a->get("/kavro/threads").list("threads");
        QCOMPARE(threadsOfAda.size(), 1);
        QJsonObject row = threadsOfAda[0].toObject();
        QCOMPARE(row.value("ts").toString(), parent);
        QCOMPARE(row.value("conversation").toObject().value("id").toString(), w->general);
        QCOMPARE(row.value("conversation").toObject().value("name").toString(), QStringLiteral("general"));
        QCOMPARE(row.value("reply_count").toInt(), 4);
        QCOMPARE(row.value("has_unread"), QJsonValue(true));
        QCOMPARE(row.value("latest_reply").toString(), broadcast.value("ts").toString());

        // This GET changes state: it marks the thread as read for the caller. The has_unread check
        // above must therefore stay before it.
        const Answer replies = w->a->get(path(w->general, "/replies?thread_ts=" + parent));
        const QJsonArray thread = replies.list("messages");
        // The parent comes first, then the four replies from oldest to newest, so index 3 is r3
        // and index 4 the broadcast.
        QCOMPARE(thread.size(), 5);
        QCOMPARE(thread[0].toObject().value("ts").toString(), parent);
        QCOMPARE(thread[3].toObject().value("ts").toString(), last);
        // Reading the thread catches the member up.
        QCOMPARE(w->a->get("/kavro/threads").list("threads")[0].toObject().value("has_unread"),
                 QJsonValue(false));
        // Cat follows the thread because she replied to it.
        QCOMPARE(w->c->get("/kavro/threads").list("threads").size(), 1);
        // A thread_ts that matches nothing gives 404, while leaving the parameter out gives 400.
        QCOMPARE(w->a->get(path(w->general, "/replies?thread_ts=1.2")).status, 404);
        QCOMPARE(w->a->get(path(w->general, "/replies")).status, 400);

        // Despite its name this holds the thread's base path, to which /status, /resolve and
        // /reopen are added.
        const QString status = path(w->general, "/threads/" + parent);
        QCOMPARE(w->a->get(status + "/status").json.value("resolved"), QJsonValue(false));
        // Resolving is not reserved for the parent's author: Ben resolves Ada's thread. The state
        // belongs to the thread, so one member's change shows in what the others read.
        QCOMPARE(w->b->post(status + "/resolve").status, 200);
        QCOMPARE(w->a->get(status + "/status").json.value("resolved"), QJsonValue(true));
        QCOMPARE(w->a->post(status + "/reopen").status, 200);
        QCOMPARE(w->c->get(status + "/status").json.value("resolved"), QJsonValue(false));
        QCOMPARE(w->c->get(path(w->secret, "/threads/" + parent + "/status")).status, 404);
    }

    void onlyTheAuthorEditsAndDeletes()
    {
        const QString ts = w->say(*w->a, w->general, "first words").value("ts").toString();
        const QString msg = path(w->general, "/messages/" + ts);

        QCOMPARE(w->b->post(msg + "/edit", {{"text", "hijacked"}}).error(),
                 QStringLiteral("cant_edit_message"));
        QCOMPARE(w->b->post(msg + "/delete").error(), QStringLiteral("cant_delete_message"));
        // Checks the stored text as well as the error codes, since a refused edit or delete must
        // leave the message as it was.
        QCOMPARE(inHistory(*w->a, w->general, ts).value("text").toString(), QStringLiteral("first words"));

        const Answer edited = w->a->post(msg + "/edit", {{"text", "second words"}});
        QCOMPARE(edited.status, 200);
        QCOMPARE(edited.object("message").value("text").toString(), QStringLiteral("second words"));
        QVERIFY(edited.object("message").value("edited_at").isString());
        w->a->post(msg + "/edit", {{"text", "second words"}}); // unchanged: no new version
        w->a->post(msg + "/edit", {{"text", "third words"}});
        const QJsonArray edits = w->b->get(msg + "/edits").list("edits");
        // Three edits were sent but two are recorded. Each entry holds the text that was replaced:
        // "first words", then "second words". The current text, "third words", is not in the list.
        QCOMPARE(edits.size(), 2);
        QCOMPARE(edits[0].toObject().value("prev_text").toString(), QStringLiteral("first words"));
        QCOMPARE(edits[1].toObject().value("prev_text").toString(), QStringLiteral("second words"));
        QVERIFY(kavro::parseIsoTime(edits[0].toObject().value("edited_at").toString()) > 0);

        QCOMPARE(w->a->post(msg + "/delete").status, 200);
        // With no replies attached, the deleted message leaves the history altogether, and even
        // its author then gets 404 for an edit.
        QVERIFY(inHistory(*w->a, w->general, ts).isEmpty());
        QCOMPARE(w->a->post(msg + "/edit", {{"text", "back"}}).status, 404);
    }

    void deletedParentStaysWhileRepliesRemain()
    {
        const QString parent = w->say(*w->a, w->general, "secret plan").value("ts").toString();
        w->say(*w->b, w->general, "reply", parent);
        QCOMPARE(w->a->post(path(w->general, "/messages/" + parent + "/delete")).status, 200);
        // The parent keeps its place in the history so that its thread can still be reached, but
        // its text is emptied.
        const QJsonObject placeholder = inHistory(*w->b, w->general, parent);
        // This check has to accompany the next one: an object without any text would also compare
        // equal to an empty string, but it would have no deleted_at.
        QVERIFY(placeholder.value("deleted_at").isString());
        QCOMPARE(placeholder.value("text").toString(), QString());
        QCOMPARE(placeholder.value("reply_count").toInt(), 1);
    }

    void reactionsAreComputedPerMember()
    {
        const QString ts = w->say(*w->a, w->general, "vote").value("ts").toString();
        const QString add = path(w->general, "/messages/" + ts + "/reactions");
        QCOMPARE(w->a->post(add, {{"name", "thumbsup"}}).status, 200);
        QCOMPARE(w->b->post(add, {{"name", "thumbsup"}}).status, 200);
        QCOMPARE(w->b->post(add, {{"name", "eyes"}}).status, 200);
        QCOMPARE(w->b->post(add, {{"name", "eyes"}}).status, 200); // twice is once

        // Read as Ada. Thumbsup has two users and eyes has one, with Ben's repeated eyes not
        // counted again; reacted is true only where Ada is among the users.
        QJsonArray seen = inHistory(*w->a, w->general, ts).value("reactions").toArray();
        QCOMPARE(seen.size(), 2);
        for (const QJsonValue r : seen)
            QVERIFY(shapeProblem(r.toObject(), kReactionShape).isEmpty());
        QCOMPARE(seen[0].toObject().value("name").toString(), QStringLiteral("thumbsup"));
        QCOMPARE(seen[0].toObject().value("count").toInt(), 2);
        QCOMPARE(seen[0].toObject().value("users").toArray(), (QJsonArray{w->ada, w->ben}));
        QCOMPARE(seen[0].toObject().value("reacted"), QJsonValue(true));
        QCOMPARE(seen[1].toObject().value("count").toInt(), 1);
        QCOMPARE(seen[1].toObject().value("reacted"), QJsonValue(false));
        // Cat sees the same reactions, but has added none, so reacted is false on each.
        for (const QJsonValue r : inHistory(*w->c, w->general, ts).value("reactions").toArray())
            QCOMPARE(r.toObject().value("reacted"), QJsonValue(false));

        // Removal takes away only the caller's own reaction: the count drops from 2 to 1 because
        // Ben's stays.
        QCOMPARE(w->a->post(add + "/remove", {{"name", "thumbsup"}}).status, 200);
        seen = inHistory(*w->a, w->general, ts).value("reactions").toArray();
        QCOMPARE(seen[0].toObject().value("count").toInt(), 1);
        QCOMPARE(seen[0].toObject().value("reacted"), QJsonValue(false));

        QCOMPARE(w->a->post(add, {{"name", "Thumbs Up"}}).error(), QStringLiteral("invalid_name"));
        QCOMPARE(
            w->a->post(path(w->general, "/messages/1700000000.000009/reactions"), {{"name", "eyes"}}).error(),
            QStringLiteral("message_not_found"));
    }

    void pinsSavesAndForwards()
    {
        const QString ts = w->say(*w->a, w->general, "worth keeping").value("ts").toString();
        const QString msg = path(w->general, "/messages/" + ts);
        QCOMPARE(w->b->post(msg + "/pin").status, 200);
        QCOMPARE(w->b->post(msg + "/save").status, 200);
        // Ben pinned the message and Cat reads it here, so pins are shared by the conversation.
        const QJsonArray pins = w->c->get(path(w->general, "/pins")).list("pins");
        QCOMPARE(pins.size(), 1);
        QCOMPARE(pins[0].toObject().value("ts").toString(), ts);
        QCOMPARE(pins[0].toObject().value("text").toString(), QStringLiteral("worth keeping"));

        // The destination is in the path and the source in the body. The copy is a new message by
        // the forwarder, Ben; Ada is named only in its context block.
        const Answer forwarded =
            w->b->post(path(w->dm, "/forward"), {{"src_channel", w->general}, {"src_ts", ts}});
        QCOMPARE(forwarded.status, 200);
        const QJsonArray dm = history(*w->a, w->dm);
        QCOMPARE(dm.size(), 1);
        QCOMPARE(dm[0].toObject().value("text").toString(), QStringLiteral("worth keeping"));
        QCOMPARE(dm[0].toObject().value("user").toString(), w->ben);
        // The context line names the author as people read it: a context block is plain text.
        const QJsonArray blocks = dm[0].toObject().value("blocks").toArray();
        QCOMPARE(blocks.size(), 1);
        // Indexing a QJsonValue by a missing key or position gives an undefined value, whose
        // toString() is empty, so a block of another shape fails the comparison instead of
        // crashing.
        QCOMPARE(blocks[0]["elements"][0]["text"].toString(),
                 QStringLiteral("Forwarded from #general · originally from Ada"));

        const QString hidden = w->say(*w->a, w->secret, "not for cat").value("ts").toString();
        // Cat cannot read the source, and the answer is 404, as for a conversation that does not
        // exist.
        QCOMPARE(
            w->c->post(path(w->general, "/forward"), {{"src_channel", w->secret}, {"src_ts", hidden}}).status,
            404);
        // Here Cat can read the source, so the destination is what causes the 404.
        QCOMPARE(w->c->post(path(w->dm, "/forward"), {{"src_channel", w->general}, {"src_ts", ts}}).status,
                 404);
        QCOMPARE(w->c->post(path(w->general, "/forward"), {{"src_channel", "../x"}, {"src_ts", ts}}).status,
                 400);
        // Only the original message is left in general, so none of the refused forwards stored
        // anything.
        QCOMPARE(history(*w->c, w->general).size(), 1);
    }

    void draftsArePerMemberAndConversation()
    {
        const QString draft = path(w->general, "/draft");
        // Having no draft is an explicit JSON null. A response without the key would give an
        // undefined value, which is not equal to null.
        QCOMPARE(w->a->get(draft).json.value("draft"), QJsonValue(QJsonValue::Null));
        QCOMPARE(w->a->put(draft, {{"text", "half a thought"}}).status, 200);
        QCOMPARE(w->a->get(draft).object("draft").value("text").toString(), QStringLiteral("half a thought"));
        QCOMPARE(w->b->get(draft).json.value("draft"), QJsonValue(QJsonValue::Null));
        QCOMPARE(w->a->get(path(w->dm, "/draft")).json.value("draft"), QJsonValue(QJsonValue::Null));
        // Saving an empty text clears the draft: the next read gives null, not a draft with empty
        // text.
        QCOMPARE(w->a->put(draft, {{"text", ""}}).status, 200);
        QCOMPARE(w->a->get(draft).json.value("draft"), QJsonValue(QJsonValue::Null));
        QCOMPARE(w->a->put(draft, {{"text", 3}}).status, 400);
        QCOMPARE(w->c->put(path(w->secret, "/draft"), {{"text", "sneaky"}}).status, 404);
    }

    void frequentEmojiMostUsedFirst()
    {
        // Four uses of three names: tada counts twice, eyes and +1 once each.
        for (const char* name : {"tada", "eyes", "tada", "+1"})
            QCOMPARE(w->a->post("/kavro/emoji/frequent", {{"name", name}}).status, 200);
        // Only the first place is compared, because eyes and +1 are tied for the rest.
        QCOMPARE(w->a->get("/kavro/emoji/frequent?limit=24").list("emoji").first().toString(),
                 QStringLiteral("tada"));
        QCOMPARE(w->a->get("/kavro/emoji/frequent?limit=24").list("emoji").size(), 3);
        // The limit is applied after ranking, so the single entry is the most used one.
        QCOMPARE(w->a->get("/kavro/emoji/frequent?limit=1").list("emoji"), QJsonArray{"tada"});
        // Usage is counted per member; Ben has recorded none and gets an empty list.
        QCOMPARE(w->b->get("/kavro/emoji/frequent?limit=24").list("emoji"), QJsonArray());
        QCOMPARE(w->a->post("/kavro/emoji/frequent", {{"name", "<script>"}}).status, 400);
    }
};

// Q_OBJECT is used in a .cpp file, so the generated .moc has to be included after the class;
// without it the meta-object code is not built in.
OSTREL_TEST_MAIN(TstServerMessages)
#include "tst_server_messages.moc"
