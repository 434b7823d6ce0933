// People and settings: roster, presence, display preferences, sort mode, statuses with expiry,
// profiles and photos, saved searches, the announcement, apps and the unconfigured assistant.

#include "kavro_test_client.h"
#include "support/test_main.h"

using namespace kavro::test;

// Sends requests as different members of a small workspace and checks both the answers and what
// later requests see of them. Qt Test runs init before and cleanup after each test, and around
// each row of a _data table, so no test depends on what another left behind. Several tests follow
// one path: change something as one member, read it back, then read it as another member to see
// whether it is shared or private. Photos, announcements and apps are written straight into the
// server's database, which is reached through an object in the test process.
class TstServerPeople : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Workspace> w;

private slots:
    void init()
    {
        w = std::make_unique<Workspace>();
        // If this fails, Qt Test skips the test function but still runs cleanup.
        QVERIFY(w->ready());
    }
    void cleanup()
    {
        // The skew belongs to no Workspace, so it would outlive this test. It is cleared here and
        // not at the end of statusesExpire because a failed check returns from that function
        // early, and the next test would then run an hour ahead.
        kavro::setClockSkewForTesting(0);
        w.reset();
    }

    void rosterAndPresence()
    {
        const QJsonArray users = w->c->get("/kavro/users").list("users");
        QCOMPARE(users.size(), 3);
        for (const QJsonValue u : users) {
            // The shape lists each key with a type letter; the result is empty when the object
            // fits, and otherwise is the text shown with the failure.
            const QString problem =
                shapeProblem(u.toObject(), {"id:s", "email:s", "display_name:s", "real_name:s",
                                            "status_emoji:s", "status_text:s"});
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
        // Ada comes first in the roster. statusesExpire relies on this order when it reads her
        // status from entry 0.
        QCOMPARE(users[0].toObject().value("email").toString(), QStringLiteral("ada@vennick.example"));

        // Presence follows the open socket: Ada has one and is active, Cat has none and is away.
        // The socket must stay in scope until Ben's request has been answered.
        Socket ada;
        QVERIFY(ada.open(w->server.socketUrl(w->a->token)));
        const QJsonObject presence = w->b->get("/kavro/presence").object("presence");
        QCOMPARE(presence.value(w->ada).toString(), QStringLiteral("active"));
        QCOMPARE(presence.value(w->cat).toString(), QStringLiteral("away"));
    }

    void prefsAreAlwaysComplete()
    {
        const QStringList shape{"density:s",    "show_typing:b",    "clock_24h:b",    "color_swatches:b",
                                "nav_labels:b", "section_order:as", "mark_as_read:s", "formatting_toolbar:b"};
        const QJsonObject defaults = w->a->get("/kavro/settings/prefs").object("prefs");
        QVERIFY2(shapeProblem(defaults, shape).isEmpty(), qPrintable(shapeProblem(defaults, shape)));
        QCOMPARE(defaults.value("mark_as_read").toString(), QStringLiteral("left_off_and_read"));

        // Only density is sent, yet the answer carries the other preferences too, here show_typing
        // at its default.
        QCOMPARE(w->a->post("/kavro/settings/prefs", {{"density", "compact"}})
                     .object("prefs")
                     .value("show_typing"),
                 QJsonValue(true));
        // A second partial post is merged over the first: clock_24h changes and density stays
        // compact.
        const QJsonObject kept = w->a->post("/kavro/settings/prefs", {{"clock_24h", true}}).object("prefs");
        QVERIFY(shapeProblem(kept, shape).isEmpty());
        QCOMPARE(kept.value("density").toString(), QStringLiteral("compact"));
        QCOMPARE(kept.value("clock_24h"), QJsonValue(true));

        // The order is normalised, not refused. " DMS " is trimmed and lowercased to dms, the
        // later "dms" is dropped as a duplicate, "bogus" is dropped as unknown, and the sections
        // left out, starred and apps, are added at the end.
        const QJsonObject ordered =
            w->a->post("/kavro/settings/prefs",
                       {{"section_order", QJsonArray{" DMS ", "channels", "dms", "bogus"}}})
                .object("prefs");
        QCOMPARE(ordered.value("section_order").toArray(),
                 (QJsonArray{"dms", "channels", "starred", "apps"}));
        // The normalised form is what was stored, and Ben still has the same defaults that Ada
        // read before her first change.
        QCOMPARE(w->a->get("/kavro/settings/prefs").object("prefs"), ordered);
        QCOMPARE(w->b->get("/kavro/settings/prefs").object("prefs"), defaults);
    }

    void prefsRefuseWrongTypes_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("density a number") << QJsonObject{{"density", 5}};
        QTest::newRow("unknown density") << QJsonObject{{"density", "huge"}};
        QTest::newRow("flag as text") << QJsonObject{{"show_typing", "yes"}};
        QTest::newRow("unknown read mode") << QJsonObject{{"mark_as_read", "sometimes"}};
        QTest::newRow("order not a list") << QJsonObject{{"section_order", "dms"}};
        // A valid key does not rescue the request. Together with the before and after comparison,
        // this row shows that clock_24h is not applied when nav_labels is refused, since the
        // number 1 does not count as a boolean.
        QTest::newRow("one good, one bad") << QJsonObject{{"clock_24h", true}, {"nav_labels", 1}};
    }

    void prefsRefuseWrongTypes()
    {
        QFETCH(QJsonObject, body);
        // Read before the bad post so that the refusal can be shown to leave the whole object
        // unchanged, not just the key that was sent.
        const QJsonObject before = w->a->get("/kavro/settings/prefs").object("prefs");
        QCOMPARE(w->a->post("/kavro/settings/prefs", body).status, 400);
        QCOMPARE(w->a->get("/kavro/settings/prefs").object("prefs"), before);
    }

    void sidebarSortMode()
    {
        QCOMPARE(w->a->get("/kavro/sidebar-sort").json.value("mode").toString(), QStringLiteral("recent"));
        QCOMPARE(w->a->put("/kavro/sidebar-sort", {{"mode", "alphabetical"}}).json.value("mode").toString(),
                 QStringLiteral("alphabetical"));
        QCOMPARE(w->a->get("/kavro/sidebar-sort").json.value("mode").toString(),
                 QStringLiteral("alphabetical"));
        // The refused mode must not replace the stored one, so the next read still gives
        // alphabetical.
        QCOMPARE(w->a->put("/kavro/sidebar-sort", {{"mode", "random"}}).error(),
                 QStringLiteral("invalid_mode"));
        QCOMPARE(w->a->get("/kavro/sidebar-sort").json.value("mode").toString(),
                 QStringLiteral("alphabetical"));
    }

    void statusesExpire()
    {
        // Sixty minutes ahead; the clock is later moved by 61, which puts the expiry about a
        // minute in the past without any waiting.
        const QString expires = kavro::isoTime(kavro::nowMs() + 60 * 60 * 1000);
        const Answer set = w->a->put(
            "/kavro/status", {{"emoji", "palm_tree"}, {"text", "On holiday"}, {"expires_at", expires}});
        QCOMPARE(set.status, 200);
        QCOMPARE(set.object("status").value("text").toString(), QStringLiteral("On holiday"));
        // Both sides are parsed so that the instants are compared and not the way the two strings
        // are written.
        QCOMPARE(kavro::parseIsoTime(set.object("status").value("expires_at").toString()),
                 kavro::parseIsoTime(expires));
        const QString of = QStringLiteral("/kavro/users/%1/status").arg(w->ada);
        QCOMPARE(w->b->get(of).object("status").value("emoji").toString(), QStringLiteral("palm_tree"));
        QCOMPARE(w->b->get("/kavro/users").list("users")[0].toObject().value("status_text").toString(),
                 QStringLiteral("On holiday"));

        // From here to the end of the test the server's time is 61 minutes ahead. No request
        // clears the status, so its disappearance from all three reads comes from the time alone.
        kavro::setClockSkewForTesting(61 * 60 * 1000);
        QCOMPARE(w->b->get(of).object("status"), QJsonObject());
        QCOMPARE(w->a->get("/kavro/status").object("status"), QJsonObject());
        QCOMPARE(w->b->get("/kavro/users").list("users")[0].toObject().value("status_text").toString(),
                 QString());

        // A new status without an expiry replaces the expired one.
        w->a->put("/kavro/status", {{"emoji", "coffee"}, {"text", "Back soon"}});
        QCOMPARE(w->a->get("/kavro/status").object("status").value("text").toString(),
                 QStringLiteral("Back soon"));
        // The key is left out when there is no expiry; it is not sent as null or as an empty
        // string.
        QVERIFY(!w->a->get("/kavro/status").object("status").contains("expires_at"));
        QCOMPARE(w->a->del("/kavro/status").status, 200);
        QCOMPARE(w->a->get("/kavro/status").object("status"), QJsonObject());
        QCOMPARE(w->a->put("/kavro/status", {{"text", "x"}, {"expires_at", "next tuesday"}}).status, 400);
        // An unknown member gives 404, while a known member without a status gives an empty
        // object.
        QCOMPARE(w->b->get("/kavro/users/UNOBODY/status").status, 404);
    }

    void profilesAndPhotos()
    {
        const QJsonObject profile =
            w->a->get(QStringLiteral("/kavro/users/%1/profile").arg(w->ben)).object("profile");
        QVERIFY(shapeProblem(profile, {"display_name:s", "title:s", "phone:s", "pronouns:s", "timezone:s"})
                    .isEmpty());
        QCOMPARE(profile.value("display_name").toString(), QStringLiteral("Ben"));
        QCOMPARE(w->a->get("/kavro/users/UNOBODY/profile").status, 404);

        const QString photo = QStringLiteral("/kavro/users/%1/photo/%2");
        QCOMPARE(w->a->get(photo.arg(w->ben, "72")).status, 404);
        // The photo is put into the row directly. Its 12 bytes are the 8-byte PNG signature and 4
        // bytes of filler, so image/png can be answered without a decodable picture.
        w->server.server.db().exec(QStringLiteral("UPDATE users SET photo = ? WHERE id = ?"),
                                   {QByteArray("\x89PNG\r\n\x1a\nfake", 12), w->ben});
        const Answer image = w->a->get(photo.arg(w->ben, "72"));
        QCOMPARE(image.status, 200);
        QCOMPARE(image.contentType, QByteArray("image/png"));
        QVERIFY(image.body.startsWith("\x89PNG"));
        // The same photo is refused at size 100, so the last path segment is checked and not
        // ignored.
        QCOMPARE(w->a->get(photo.arg(w->ben, "100")).status, 404);
        // A client without a token gets 401 even for a photo that exists.
        QCOMPARE(Api(w->server.base()).get(photo.arg(w->ben, "72")).status, 401);
    }

    void savedSearchesBelongToTheirMember()
    {
        const Answer saved =
            w->a->post("/kavro/searches", {{"name", "Deploys"}, {"query", "deploy in:#general"}});
        QCOMPARE(saved.status, 200);
        const QString id = saved.object("search").value("id").toString();
        QVERIFY(!id.isEmpty());
        QCOMPARE(w->a->get("/kavro/searches").list("searches"),
                 (QJsonArray{QJsonObject{{"id", id}, {"name", "Deploys"}, {"query", "deploy in:#general"}}}));
        QCOMPARE(w->b->get("/kavro/searches").list("searches"), QJsonArray());
        // Another member's search answers 404, as if the id did not exist. Ada's own delete on the
        // next line succeeds, which shows that Ben's attempt removed nothing.
        QCOMPARE(w->b->del("/kavro/searches/" + id).status, 404);
        QCOMPARE(w->a->del("/kavro/searches/" + id).status, 200);
        QCOMPARE(w->a->get("/kavro/searches").list("searches"), QJsonArray());
        // A name of blanks counts as missing, and so does an absent query.
        QCOMPARE(w->a->post("/kavro/searches", {{"name", " "}, {"query", "x"}}).status, 400);
        QCOMPARE(w->a->post("/kavro/searches", {{"name", "x"}}).status, 400);
    }

    void announcementDismissedPerMember()
    {
        // The key must be present and null. A missing key would read as Undefined in Qt, which
        // does not equal Null, and the check would fail.
        QCOMPARE(w->a->get("/kavro/announcement").json.value("announcement"), QJsonValue(QJsonValue::Null));
        w->server.server.db().exec(QStringLiteral("INSERT INTO announcements(id, text, level, created_at)"
                                                  " VALUES ('AN1', 'Maintenance tonight', 'warning', 1)"));
        const QJsonObject a = w->a->get("/kavro/announcement").object("announcement");
        // An exact comparison, so created_at must not appear in the answer.
        QCOMPARE(a, (QJsonObject{{"id", "AN1"}, {"text", "Maintenance tonight"}, {"level", "warning"}}));
        // The dismissal names no announcement. It hides the current one for the caller only, so
        // Ben still gets AN1 afterwards.
        QCOMPARE(w->a->post("/kavro/announcement/dismiss").status, 200);
        QCOMPARE(w->a->get("/kavro/announcement").json.value("announcement"), QJsonValue(QJsonValue::Null));
        QCOMPARE(w->b->get("/kavro/announcement").object("announcement").value("id").toString(),
                 QStringLiteral("AN1"));
    }

    void appsAndUnconfiguredAssistant()
    {
        w->server.server.db().exec(QStringLiteral(
            "INSERT INTO apps(id, name, icon_emoji, seq) VALUES ('A1', 'Standup Bot', 'robot_face', 1)"));
        // The seq column stays inside the server; the answer has just id, name and icon_emoji.
        QCOMPARE(
            w->a->get("/kavro/apps").list("apps"),
            (QJsonArray{QJsonObject{{"id", "A1"}, {"name", "Standup Bot"}, {"icon_emoji", "robot_face"}}}));
        // Without a configured assistant both endpoints must fail with a code that clients can
        // tell apart from an ordinary server error.
        for (const char* endpoint : {"/kavro/ai/summarize", "/kavro/ai/replies"}) {
            const Answer a = w->a->post(endpoint, {{"channel", w->general}});
            QCOMPARE(a.status, 503);
            QCOMPARE(a.error(), QStringLiteral("ai_not_configured"));
        }
    }
};

// The .moc include after this is needed because the Q_OBJECT class is defined in a .cpp file and
// not in a header.
OSTREL_TEST_MAIN(TstServerPeople)
#include "tst_server_people.moc"
