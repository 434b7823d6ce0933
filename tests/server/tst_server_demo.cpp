// Seeded workspaces: the Vennick demo (complete, idempotent, signed into through the real
// exchange) and generated workspaces (same sizes, same content).

#include "demo.h"
#include "kavro_test_client.h"
#include "support/test_main.h"
#include "views.h"

#include <QRegularExpression>

using namespace kavro::test;

// Checks the two ways of filling a workspace. The demo is seeded in init, so those tests start
// from finished data: some count rows in the database, one signs in through the exchange and reads
// the same data over HTTP. The generator test uses servers of its own, because generating needs an
// empty database, and compares the content of two runs. Expected numbers are tied to the seeding
// code, so a change to the demo content may need a change here as well.
class TstServerDemo : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestServer> m_server;

    // Reads the first value of a query as an integer. Table names have to be part of the SQL text,
    // while values such as a user id go through params.
    int count(const QString& sql, const QVariantList& params = {})
    {
        return m_server->server.db().value(sql, params).toInt();
    }

private slots:
    void init()
    {
        m_server = std::make_unique<TestServer>();
        QVERIFY(m_server->started());
        // Seeding needs the running server's database and its files directory, so it has to come
        // after the start.
        kavro::seedDemo(m_server->server.db(), m_server->server.filesDir());
    }
    void cleanup() { m_server.reset(); }

    // Seeds a second time and expects unchanged row counts, then checks that the demo has enough
    // of each kind of data. Exact counts are used for features that occur a set number of times,
    // lower bounds where more would do no harm.
    void demoIsCompleteAndIdempotent()
    {
        const QStringList tables{"users",     "conversations", "members",  "messages",
                                 "reactions", "files",         "bookmarks"};
        // Runs parallel to the table list: before[i] belongs to tables[i].
        QList<int> before;
        for (const QString& t : tables)
            before.append(count("SELECT COUNT(*) FROM " + t));
        kavro::seedDemo(m_server->server.db(), m_server->server.filesDir());
        for (int i = 0; i < tables.size(); ++i)
            QCOMPARE(count("SELECT COUNT(*) FROM " + tables[i]), before[i]);

        QVERIFY(count("SELECT COUNT(*) FROM users") >= 8);
        QCOMPARE(count("SELECT COUNT(*) FROM users WHERE display_name_auto = 1"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM conversations WHERE kind = 'channel'"), 6);
        QCOMPARE(count("SELECT COUNT(*) FROM conversations WHERE kind = 'channel' AND is_private = 1"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM members WHERE is_muted = 1"), 1);
        const int messages = count("SELECT COUNT(*) FROM messages");
        QVERIFY2(messages >= 250 && messages <= 350, qPrintable(QString::number(messages)));
        QVERIFY(count("SELECT COUNT(DISTINCT substr(ts, 1, 5)) FROM messages") >= 1);
        // Timestamps are converted from text to seconds. The oldest and newest messages must lie
        // more than 4 * 86400 = 345600 seconds apart, that is over four days.
        QVERIFY(count("SELECT MAX(CAST(ts AS REAL)) - MIN(CAST(ts AS REAL)) FROM messages") > 4 * 86400);
        QVERIFY(count("SELECT COUNT(*) FROM messages WHERE thread_ts <> ''") >= 8);
        QCOMPARE(count("SELECT COUNT(*) FROM messages WHERE is_broadcast = 1"), 1);
        QVERIFY(count("SELECT COUNT(*) FROM reactions") >= 20);
        QCOMPARE(count("SELECT COUNT(*) FROM messages WHERE edited_at IS NOT NULL"), 1);
        // Matches the single edited message above: one edit leaves one row in the edit table.
        QCOMPARE(count("SELECT COUNT(*) FROM message_edits"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM messages WHERE deleted_at IS NOT NULL"), 1);
        QVERIFY(count("SELECT COUNT(*) FROM messages WHERE user_id = ? AND blocks IS NOT NULL",
                      {kavro::kBotId}) >= 1);
        QCOMPARE(count("SELECT COUNT(*) FROM files WHERE mimetype = 'image/png'"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM files WHERE mimetype = 'application/pdf'"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM files f JOIN transcripts t ON t.file_id = f.id"
                       " WHERE f.clip_kind = 'screen' AND t.status = 'complete'"),
                 1);
        // Counts files that lack a file_share message with the same conversation and timestamp.
        // Zero means that each file can be reached from a message.
        QCOMPARE(count("SELECT COUNT(*) FROM files f WHERE NOT EXISTS(SELECT 1 FROM messages m WHERE"
                       " m.conversation_id = f.conversation_id AND m.ts = f.message_ts AND m.subtype = "
                       "'file_share')"),
                 0);
        QVERIFY(count("SELECT COUNT(*) FROM canvas_unfurls") >= 2);
        QVERIFY(count("SELECT COUNT(*) FROM bookmarks") >= 2);
        QVERIFY(count("SELECT COUNT(*) FROM apps") >= 1);
        QCOMPARE(count("SELECT COUNT(*) FROM announcements WHERE active = 1"), 1);
        QVERIFY(count("SELECT COUNT(*) FROM statuses") >= 2);
        QVERIFY(count("SELECT COUNT(*) FROM huddle_participants") >= 1);
    }

    // Joins all message texts and looks for at least one example of each kind of markup; a failure
    // prints the pattern that found nothing.
    void demoUsesTheWholeMarkupRange()
    {
        const QStringList texts = m_server->server.db().column("SELECT text FROM messages");
        const QString all = texts.join(QLatin1Char('\n'));
        // Without the multiline option ^ matches only at the very start of the joined text, so
        // patterns for quotes and lists also accept a preceding newline. The bare link pattern
        // excludes the bar character, so a link with a label cannot stand in for it.
        const QStringList features{"<@[0-9a-f-]{36}>",  "<!here>",         "<https?://[^>|]+\\|[^>]+>",
                                   "<https?://[^>|]+>", "\\*[^*\\n]+\\*",  "_[^_\\n]+_",
                                   "~[^~\\n]+~",        "`[^`\\n]+`",      "```[a-z]+\\n",
                                   "(^|\\n)> ",         "(^|\\n)- ",       "(^|\\n)1[.)] ",
                                   ":[a-z0-9_+-]+:",    "#[0-9A-Fa-f]{6}", "&lt;|&gt;|&amp;"};
        for (const QString& f : features)
            QVERIFY2(QRegularExpression(f).match(all).hasMatch(), qPrintable(f));
    }

    // Takes the token from the exchange endpoint and then reads the workspace as a client would,
    // comparing totals with the seeded data.
    void adaSignsInAndSeesHerWorkspace()
    {
        Api anon(m_server->base());
        const QString adaId = m_server->server.db()
                                  .value("SELECT id FROM users WHERE email = 'ada@vennick.example'")
                                  .toString();
        const Answer exchanged =
            anon.post("/auth/sso-exchange", {{"code", kavro::auth::issueCode(m_server->server.db(), adaId)}});
        QCOMPARE(exchanged.status, 200);
        Api ada(m_server->base(), exchanged.json.value("access_token").toString());

        const QJsonArray conversations = ada.get("/kavro/conversations").list("conversations");
        int channels = 0, ims = 0, mpims = 0, badges = 0, unread = 0;
        for (const QJsonValue v : conversations) {
            const QJsonObject c = v.toObject();
            QVERIFY(shapeProblem(c, kConversationShape).isEmpty());
            const QString kind = c.value("kind").toString();
            // Each comparison adds 1 when it is true and 0 otherwise, so every conversation raises
            // at most one of the three counters.
            channels += kind == "channel";
            ims += kind == "im";
            mpims += kind == "mpim";
            badges += c.value("badge_count").toInt();
            unread += c.value("unread_count_display").toInt();
        }
        // The database also holds six channels, so Ada is in all of them, the private one
        // included.
        QCOMPARE(channels, 6);
        QCOMPARE(ims, 2);
        QCOMPARE(mpims, 1);
        QVERIFY(badges > 0);
        // Strictly greater, because some unread messages must not raise a badge.
        QVERIFY(unread > badges);
        QCOMPARE(conversations[0].toObject().value("name").toString(), QStringLiteral("general"));

        const QJsonArray history =
            ada.get("/kavro/conversations/C03ENGINEERING/history?limit=50").list("messages");
        QCOMPARE(history.size(), 50);
        bool placeholder = false;
        for (const QJsonValue m : history)
            placeholder = placeholder || m.toObject().contains("deleted_at");
        // A deleted message is still part of the history, marked by deleted_at, and the newest 50
        // must include one.
        QVERIFY(placeholder);
        QCOMPARE(ada.get("/kavro/conversations/C03ENGINEERING/huddle")
                     .object("huddle")
                     .value("participants")
                     .toArray()
                     .size(),
                 2);
        QVERIFY(!ada.get("/kavro/conversations/C03ENGINEERING/canvas").object("canvas").isEmpty());
        QVERIFY(!ada.get("/kavro/announcement").object("announcement").isEmpty());
        QVERIFY(ada.get("/kavro/threads").list("threads").size() >= 2);
        QCOMPARE(ada.get("/kavro/users").list("users").size(), 9);
        const Answer image = ada.get("/kavro/files/F01WHITEBOARD");
        QCOMPARE(image.status, 200);
        // The start of the PNG signature. The hex escape ends after 89 because P is not a hex
        // digit.
        QVERIFY(image.body.startsWith("\x89PNG"));
        QVERIFY(ada.get("/kavro/files/F02ROADMAP").body.startsWith("%PDF-"));
        QCOMPARE(
            ada.get("/kavro/files/F03CLIP/transcript").object("transcription").value("status").toString(),
            QStringLiteral("complete"));
    }

    // Generates the same sizes in two separate databases and expects equal content, which fails as
    // soon as anything random or time-dependent gets into the ids or texts compared.
    void generatedWorkspacesRepeat()
    {
        kavro::GenerateSizes sizes;
        QString error;
        QVERIFY(kavro::parseGenerateSizes("users=60,conversations=25,messages=800", &sizes, &error));
        // A count that is no number and an unknown key must both be rejected.
        QVERIFY(!kavro::parseGenerateSizes("users=ten", &sizes, &error));
        QVERIFY(!kavro::parseGenerateSizes("planets=3", &sizes, &error));
        // Parsed again so that the sizes used below do not depend on what the two failed calls
        // left in the struct.
        QVERIFY(kavro::parseGenerateSizes("users=60,conversations=25,messages=800", &sizes, &error));

        QStringList fingerprints;
        for (int run = 0; run < 2; ++run) {
            TestServer fresh;
            QVERIFY(fresh.started());
            kavro::generateWorkspace(fresh.server.db(), sizes);
            auto& db = fresh.server.db();
            QCOMPARE(db.value("SELECT COUNT(*) FROM users").toInt(), 60);
            QCOMPARE(db.value("SELECT COUNT(*) FROM messages").toInt(), 800);
            // This conversation holds all 60 generated users.
            QCOMPARE(db.value("SELECT COUNT(*) FROM members WHERE conversation_id = 'C000000'").toInt(), 60);
            QVERIFY(db.value("SELECT COUNT(*) FROM conversations").toInt() >= 20);
            QVERIFY(db.value("SELECT COUNT(*) FROM messages WHERE thread_ts <> ''").toInt() > 0);
            // Joins conversation, author and text of each message in id order. Timestamps are left
            // out, so runs at different moments can still match.
            fingerprints.append(
                db.column("SELECT conversation_id || user_id || text FROM messages ORDER BY id").join('|'));
            // Runs after the fingerprint is taken. A second call on the filled database must throw
            // and not add to it.
            QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                     kavro::generateWorkspace(db, sizes)); // not empty any more
        }
        QCOMPARE(fingerprints[0], fingerprints[1]);
    }
};

OSTREL_TEST_MAIN(TstServerDemo)
#include "tst_server_demo.moc"
