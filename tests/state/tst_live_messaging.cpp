// The member's messaging actions against an in-process server: what goes over the wire, what
// happens locally (nothing, until the server's event), and how failures reach the caller.

#include "api_error.h"
#include "support/test_main.h"
#include "tst_app_state_fixture.h"
#include "tst_live_fixture.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace ostrel;

using namespace fixture;
using ostrel::test::settle;

namespace {

// A body that is not a JSON object gives an empty object, so a missing field shows up as a failed
// comparison with an empty string, not as a parse error.
QJsonObject body(const StubRequest& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Gives back a copy whose reaction list is replaced by this one entry; the message held by the
// store stays as it was. That lets a test choose the `reacted` flag toggleReaction decides by.
Message withReaction(const Message& m, const QString& name, bool reacted)
{
    return m.copyWith({.reactions = QList<Reaction>{Reaction::fromJson(
                           QJsonObject{{"name", name}, {"count", 1}, {"reacted", reacted}})}});
}

} // namespace

// Qt Test runs init and cleanup around each test function and each data row, so every case starts
// with a new server and store, C1 selected, and an empty request log.
class TstLiveMessaging : public QObject
{
    Q_OBJECT

    HttpStub* m_stub = nullptr;
    // Talks to the server behind m_stub, so it has to be destroyed first; see cleanup.
    std::unique_ptr<AppState> m_state;

    // The index counts from 0 and the timestamps from 1: loaded(1) is the message 100.000002, the
    // same as ts(2). The message is returned by value, so it stays usable after the store's list
    // changes.
    Message loaded(int index) const { return m_state->currentMessages().at(index); }

    // The ApiError a finished run failed with.
    template <typename R> static std::optional<ApiError> apiError(const R& run)
    {
        // A run that succeeded gives nullopt, so QVERIFY(apiError(run)) also catches a call that
        // went through when it should have been refused.
        return run->error ? apiErrorOf(run->error) : std::nullopt;
    }

private slots:

    // Brings the store to the state the tests assume: workspace loaded, then C1 selected. The stub
    // has to listen and have its answers registered before the store makes its first request.
    void init()
    {
        m_stub = new HttpStub;
        QVERIFY(m_stub->listen());
        serveWorkspace(*m_stub);
        // Echoes the text it was sent, so the message returned by send shows what really went over
        // the wire. The timestamp is the same for every send; tests tell sends apart by
        // client_msg_id.
        m_stub->on("POST", "/kavro/conversations/C1/messages", [](const StubRequest& r) {
            QJsonObject m{{"channel", "C1"}, {"ts", "200.000001"}, {"user", "u1"}};
            m.insert("text", body(r).value("text"));
            return HttpStub::json(QJsonDocument(QJsonObject{{"ok", true}, {"message", m}}).toJson());
        });
        m_state = makeStore(*m_stub);
        QVERIFY(!settle(m_state->resync())->error);
        QVERIFY(!settle(m_state->select("C1"))->error);
        // Drops the requests of the setup, so that counts and exact request lists in the tests
        // cover only the action under test.
        m_stub->clearRequests();
    }

    void cleanup()
    {
        // The store goes before the server it is connected to; the stub is a raw pointer with no
        // other owner, hence the explicit delete.
        m_state.reset();
        delete m_stub;
    }

    void sendPostsWithFreshIdsAndChangesNothing()
    {
        const auto before = m_state->messages();
        QSignalSpy changed(m_state.get(), &AppState::changed);
        // The same text twice, with outer spaces, a newline and mention markup: it must arrive
        // untrimmed and unescaped, and equal texts must still get different ids.
        auto first = settle(m_state->send("  hello <@u2>\n"));
        auto second = settle(m_state->send("  hello <@u2>\n"));
        auto reply = settle(m_state->send("in thread", ts(1)));
        QVERIFY(!first->error && !second->error && !reply->error);
        // Two layers: the outer value is the finished run's result, the inner one is empty when
        // there was nothing to send (see sendWithNothingToSend).
        QCOMPARE((*first->value)->text(), QString("  hello <@u2>\n"));

        const auto& requests = m_stub->requests();
        QCOMPARE(requests.size(), 3);
        // A lower-case version 4 UUID: the third group starts with 4, the fourth with 8, 9, a or
        // b.
        static const QRegularExpression uuid(
            "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        QStringList ids;
        for (const auto& r : requests) {
            ids.append(body(r).value("client_msg_id").toString());
            QVERIFY2(uuid.match(ids.last()).hasMatch(), qPrintable(ids.last()));
        }
        // The set drops duplicates, so 3 means that all the ids differ.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 3);
        // The text goes as given; only a reply names its thread.
        QCOMPARE(body(requests.at(0)).value("text").toString(), QString("  hello <@u2>\n"));
        // The key must be absent, not merely empty.
        QVERIFY(!body(requests.at(0)).contains("thread_ts"));
        QCOMPARE(body(requests.at(2)).value("thread_ts").toString(), ts(1));
        // The message arrives by event, never from the answer.
        QCOMPARE(m_state->messages(), before);
        QCOMPARE(changed.count(), 0);
    }

    void sendWithNothingToSend()
    {
        // Whitespace alone is no error: the run finishes normally with an empty inner value.
        auto blank = settle(m_state->send(" \n\t "));
        QVERIFY(!blank->error);
        QVERIFY(!*blank->value);
        // A store with nothing selected has nowhere to send to.
        m_state = makeStore(*m_stub);
        // Resync loads the workspace but selects nothing, which is the state this half needs.
        QVERIFY(!settle(m_state->resync())->error);
        QVERIFY(!m_state->selectedId());
        auto unselected = settle(m_state->send("hello"));
        QVERIFY(!*unselected->value);
        // Covers both the blank and the unselected send. It counts this one request line because
        // the second store's resync has put other requests in the log.
        QCOMPARE(countRequests(*m_stub, "POST /kavro/conversations/C1/messages"), 0);
    }

    // A refused send or edit reaches the caller, so the composer can hand the text back.
    void refusalsReachTheCaller()
    {
        // Registering a route again replaces its earlier answer, here the successful one from
        // init.
        m_stub->on("POST", "/kavro/conversations/C1/messages",
                   HttpStub::json(403, R"({"error":"restricted_action"})"));
        m_stub->on("POST", "/kavro/conversations/C1/messages/100.000002/edit",
                   HttpStub::json(400, R"({"error":"msg_too_long"})"));
        const auto before = m_state->messages();
        QSignalSpy changed(m_state.get(), &AppState::changed);

        auto sent = settle(m_state->send("hello"));
        QVERIFY(apiError(sent));
        // The code is the "error" field of the answer's body; the status checked below for the
        // edit is the HTTP one.
        QCOMPARE(apiError(sent)->code(), QString("restricted_action"));
        auto edited = settle(m_state->editMessage(loaded(1), "longer"));
        QVERIFY(apiError(edited));
        QCOMPARE(apiError(edited)->statusCode(), 400);
        // This test registers no answers for these four actions, and each must still end in an
        // ApiError. They can share one braced list because their runs have the same type.
        for (auto run :
             {settle(m_state->deleteMessage(loaded(1))), settle(m_state->saveMessage(loaded(1))),
              settle(m_state->pinMessage(loaded(1))), settle(m_state->toggleReaction(loaded(1), "tada"))})
            QVERIFY(apiError(run));
        // Kept out of the list above because its run carries a list of edits, a different type.
        QVERIFY(apiError(settle(m_state->editHistory("C1", ts(1)))));
        QCOMPARE(m_state->messages(), before);
        QCOMPARE(changed.count(), 0);
    }

    void editDeleteSavePinAndHistory()
    {
        m_stub->on("POST", "/kavro/conversations/C1/messages/100.000002/edit", [](const StubRequest& r) {
            QJsonObject m{{"channel", "C1"}, {"ts", "100.000002"}, {"user", "u1"}};
            m.insert("text", body(r).value("text"));
            return HttpStub::json(QJsonDocument(QJsonObject{{"message", m}}).toJson());
        });
        for (const char* action : {"delete", "save", "pin"})
            m_stub->on("POST", QByteArray("/kavro/conversations/C1/messages/100.000002/") + action,
                       HttpStub::json("{}"));
        m_stub->on("GET", "/kavro/conversations/C1/messages/100.000002/edits",
                   HttpStub::json(R"({"edits":[{"edited_at":"2024-05-01T10:00:00Z","prev_text":"m2"}]})"));

        auto edited = settle(m_state->editMessage(loaded(1), "m2, better"));
        QVERIFY(!edited->error);
        // The returned message is built from the server's answer, while the loaded one keeps its
        // old text.
        QCOMPARE(edited->value->text(), QString("m2, better"));
        QCOMPARE(body(m_stub->lastRequest()).value("text").toString(), QString("m2, better"));
        QCOMPARE(loaded(1).text(), QString("m2")); // until the event says otherwise
        QVERIFY(!settle(m_state->deleteMessage(loaded(1)))->error);
        QVERIFY(!settle(m_state->saveMessage(loaded(1)))->error);
        QVERIFY(!settle(m_state->pinMessage(loaded(1)))->error);
        auto history = settle(m_state->editHistory("C1", ts(2)));
        QCOMPARE(history->value->size(), 1);
        QCOMPARE(history->value->first().prevText(), QString("m2"));
        // The delete succeeded, yet all four messages are still loaded: removal, too, waits for
        // the server's event.
        QCOMPARE(m_state->currentMessages().size(), 4);
    }

    void toggleReaction()
    {
        m_stub->on("POST", "/kavro/conversations/C1/messages/100.000001/reactions", HttpStub::json("{}"));
        m_stub->on("POST", "/kavro/conversations/C1/messages/100.000001/reactions/remove",
                   HttpStub::json("{}"));
        // The bump is made to fail on purpose: it must not turn a reaction that was added into a
        // failed toggle.
        m_stub->on("POST", "/kavro/emoji/frequent", HttpStub::json(500, R"({"error":"oops"})"));

        // Present, but chosen by someone else: the member's reaction is added and the emoji bumped.
        QVERIFY(!settle(m_state->toggleReaction(withReaction(loaded(0), "tada", false), "tada"))->error);
        // The toggle can finish before the bump reaches the server, so this waits instead of
        // checking once.
        QTRY_COMPARE(countRequests(*m_stub, "POST /kavro/emoji/frequent"), 1);
        QCOMPARE(requestLines(*m_stub).first(),
                 QString("POST /kavro/conversations/C1/messages/100.000001/reactions"));
        QCOMPARE(body(m_stub->requests().first()).value("name").toString(), QString("tada"));
        QCOMPARE(body(m_stub->lastRequest()).value("name").toString(), QString("tada"));

        // Chosen by the member: removed, nothing bumped.
        m_stub->clearRequests();
        QVERIFY(!settle(m_state->toggleReaction(withReaction(loaded(0), "tada", true), "tada"))->error);
        QCOMPARE(requestLines(*m_stub),
                 QStringList({"POST /kavro/conversations/C1/messages/100.000001/reactions/remove"}));
        // The store's own message never had the reaction; only the copies passed in did, and
        // neither toggle wrote to it.
        QVERIFY(m_state->currentMessages().first().reactions().isEmpty());
    }

    void messagesWithoutAConversationUseTheSelectedOne()
    {
        const auto bare = Message::fromJson(QJsonObject{{"ts", "1712345678.000200"}});
        // The link carries the timestamp without its dot: 1712345678.000200 becomes
        // p1712345678000200.
        QCOMPARE(m_state->permalink(bare), QString("ostrel://archives/C1/p1712345678000200"));
        QCOMPARE(m_state->permalink(loaded(0)), QString("ostrel://archives/C1/p100000001"));
        // Registered under C1 only, so the save succeeds only if the selected conversation fills
        // in for the one the message lacks.
        m_stub->on("POST", "/kavro/conversations/C1/messages/1712345678.000200/save", HttpStub::json("{}"));
        QVERIFY(!settle(m_state->saveMessage(bare))->error);
    }

    // The member stays in the conversation, the thread open, the divider at the message; messages
    // arriving meanwhile do not mark it read again until a conversation is selected.
    void markUnreadKeepsTheConversationAndReloads()
    {
        m_stub->on("POST", "/kavro/conversations/C1/unread", HttpStub::json("{}"));
        m_stub->on("POST", "/kavro/conversations/C1/read", HttpStub::json("{}"));
        // The unread count of 2 exists only in this answer, so finding it in the store later
        // proves that the list was reloaded.
        m_stub->on("GET", "/kavro/conversations",
                   HttpStub::json(conversations({QJsonObject{{"id", "C1"}, {"unread_count_display", 2}}})));
        QVERIFY(live::openThread(*m_stub, *m_state, ts(1), {message(1, "u2")}));
        QVERIFY(!settle(m_state->markUnreadFrom(loaded(2)))->error);
        // The exact list also shows that marking unread sends no read mark and does not load the
        // conversation again. openThread has already cleared its own requests.
        QCOMPARE(requestLines(*m_stub),
                 QStringList({"POST /kavro/conversations/C1/unread", "GET /kavro/conversations"}));
        QCOMPARE(body(m_stub->requests().first()).value("ts").toString(), ts(3));
        QCOMPARE(m_state->selectedId(), std::optional<QString>("C1"));
        QCOMPARE(m_state->threadTs(), std::optional<QString>(ts(1)));
        QCOMPARE(m_state->firstUnreadTs(), std::optional<QString>(ts(3)));
        QCOMPARE(m_state->conversations().first().unreadDisplay(), qint64(2));

        const auto arrives = [&](int n) {
            QJsonObject m = message(n, "u2");
            m.insert("channel", "C1");
            live::event(*m_state, {{"type", "message"}, {"channel", "C1"}, {"message", m}});
        };
        arrives(7);
        // Selecting C1 again also ends the hold on read marks, which is why message 8 is marked
        // read below and message 7 was not.
        QVERIFY(!settle(m_state->select("C1"))->error); // turns of the event loop a read mark would use
        QCOMPARE(countRequests(*m_stub, "POST /kavro/conversations/C1/read"), 0);
        m_stub->clearRequests();
        arrives(8);
        QTRY_COMPARE(countRequests(*m_stub, "POST /kavro/conversations/C1/read"), 1);
        // The read mark names the newest message, the one that has just arrived.
        QCOMPARE(body(m_stub->requests().last()).value("ts").toString(), ts(8));

        // The reload failing after the mark is not the mark failing.
        m_stub->on("GET", "/kavro/conversations", HttpStub::json(500, R"({"error":"down"})"));
        QVERIFY(!settle(m_state->markUnreadFrom(loaded(2)))->error);
        QCOMPARE(m_state->selectedId(), std::optional<QString>("C1"));

        // Refused: nothing changes.
        QVERIFY(!settle(m_state->select("C1"))->error);
        m_stub->on("POST", "/kavro/conversations/C1/unread", HttpStub::json(404, R"({"error":"nope"})"));
        QVERIFY(apiError(settle(m_state->markUnreadFrom(loaded(2)))));
        QCOMPARE(m_state->selectedId(), std::optional<QString>("C1"));
    }

    void drafts()
    {
        m_stub->on("GET", "/kavro/conversations/C1/draft",
                   HttpStub::json(R"({"draft":{"text":"half a thought","updated_at":"x"}})"));
        m_stub->on("PUT", "/kavro/conversations/C1/draft", HttpStub::json(500, "{}"));
        QCOMPARE(*settle(m_state->loadDraft("C1"))->value, QString("half a thought"));
        QCOMPARE(*settle(m_state->loadDraft("D1"))->value, QString()); // 404: none
        // No HTTP answer at all, unlike the 404 above; both load as an empty draft, not as an
        // error.
        m_stub->on("GET", "/kavro/conversations/C1/draft", ostrel::test::StubResponse::drop());
        QCOMPARE(*settle(m_state->loadDraft("C1"))->value, QString());
        // The server answers 500, but saving a draft does not report it; the next check shows that
        // the request was still sent.
        QVERIFY(!settle(m_state->saveDraft("C1", "kept?"))->error);
        QCOMPARE(body(m_stub->lastRequest()).value("text").toString(), QString("kept?"));
    }

    // The file goes where the caller said, streamed from disk under its own name, even after the
    // selection has moved on; then that conversation's files are reloaded.
    void uploadThenReloadFiles_data()
    {
        QTest::addColumn<QString>("threadTs");
        QTest::newRow("into the conversation") << QString();
        QTest::newRow("into a thread") << QStringLiteral("100.000002");
    }

    void uploadThenReloadFiles()
    {
        QFETCH(QString, threadTs);
        QTemporaryDir dir;
        QFile file(dir.filePath("notes.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("some bytes");
        // Closing flushes the bytes to disk, where uploadFile reads them by path.
        file.close();
        m_stub->on("POST", "/kavro/conversations/D1/files",
                   HttpStub::json(R"({"file":{"id":"f2","name":"notes.txt","message_ts":"100.000009"}})"));
        m_stub->on("GET", "/kavro/conversations/D1/files",
                   HttpStub::json(R"({"files":[{"id":"f2","name":"notes.txt","message_ts":"100.000009"}]})"));
        QCOMPARE(m_state->selectedId(), std::optional<QString>("C1"));
        QSignalSpy changed(m_state.get(), &AppState::changed);

        QVERIFY(!settle(m_state->uploadFile("D1", file.fileName(), threadTs))->error);
        QCOMPARE(requestLines(*m_stub),
                 QStringList({"POST /kavro/conversations/D1/files", "GET /kavro/conversations/D1/files"}));
        const auto upload = m_stub->requests().first();
        // The part carries only the base name, not the path of the temporary directory.
        QVERIFY(upload.body.contains("name=\"file\"; filename=\"notes.txt\"\r\n"));
        QVERIFY(upload.body.contains("application/octet-stream\r\n\r\nsome bytes\r\n"));
        // The thread part is there exactly when a thread was given: absent in the first row,
        // present in the second.
        QCOMPARE(upload.body.contains("name=\"thread_ts\"\r\n\r\n100.000002\r\n"), !threadTs.isEmpty());
        QCOMPARE(m_state->filesFor("D1", ts(9)).size(), 1);
        // Upload and reload together announce a single change.
        QCOMPARE(changed.count(), 1);
    }

    void uploadFailuresReachTheCaller()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("big.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        m_stub->on("POST", "/kavro/conversations/C1/files", HttpStub::json(413, R"({"error":"too_large"})"));
        QCOMPARE(apiError(settle(m_state->uploadFile("C1", file.fileName())))->code(), QString("too_large"));
        // A file that cannot be read fails before anything is sent.
        m_stub->clearRequests();
        // Checked on the plain error and not through apiError, as no server answer stands behind
        // this failure.
        QVERIFY(settle(m_state->uploadFile("C1", dir.filePath("missing.bin")))->error);
        QVERIFY(m_stub->requests().isEmpty());
    }

    void toWireUsesTheRoster()
    {
        // The roster: u1 "me", u2 "ann", u3 "bo".
        QCOMPARE(m_state->toWire("@ann @bo @here mail@bo.example"),
                 QString("<@u2> <@u3> <!here> mail@bo.example"));
    }

    void typingNeedsAnOpenSocket()
    {
        // The result tells whether a notice was sent; it is false for the conversation and for a
        // thread alike.
        QVERIFY(!m_state->notifyTyping());
        QVERIFY(!m_state->notifyTyping("100.000001"));
    }
};

// The .moc include that follows is needed because a Q_OBJECT class defined in a .cpp file gets its
// meta-object code compiled that way.
OSTREL_TEST_MAIN(TstLiveMessaging)
#include "tst_live_messaging.moc"
