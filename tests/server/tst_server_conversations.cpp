// Conversations: the list and its computed counts, history, the open plan, read state, channels,
// direct messages, members, stars and recent activity.

#include "kavro_test_client.h"
#include "support/test_main.h"

using namespace kavro::test;

namespace {

// Exercises the conversation endpoints over HTTP from several members' points of view, in a
// workspace that init rebuilds for each test so that no messages or read markers carry over. Tests
// post messages or change read state, then fetch the conversation list again and compare the
// counts the server computes. The two free helpers pick one object or all ids out of a returned
// array, and an id that is not found gives an empty object. Refusals are checked next to the
// successes, by status and often by error code.
QJsonObject find(const QJsonArray& list, const QString& id)
{
    for (const QJsonValue v : list) {
        if (v.toObject().value("id").toString() == id)
            return v.toObject();
    }
    return {};
}

// Keeps the order of the array, so comparing the result with an expected list checks sorting as
// well as membership.
QStringList ids(const QJsonArray& list)
{
    QStringList out;
    for (const QJsonValue v : list)
        out.append(v.toObject().value("id").toString());
    return out;
}

} // namespace

class TstServerConversations : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Workspace> w;

    // Fetches the whole list anew on each call, so the result reflects everything done before it.
    // A conversation the caller does not see comes back as an empty object whose counts read as 0,
    // so a zero alone does not prove that it is listed.
    QJsonObject conv(Api& api, const QString& id)
    {
        return find(api.get("/kavro/conversations").list("conversations"), id);
    }

private slots:
    void init()
    {
        w = std::make_unique<Workspace>();
        QVERIFY(w->ready());
    }
    void cleanup() { w.reset(); }

    void listHasContractShapeAndOnlyOwnConversations()
    {
        const Answer a = w->a->get("/kavro/conversations");
        QCOMPARE(a.status, 200);
        QVERIFY(a.contentType.startsWith("application/json"));
        const QJsonArray list = a.list("conversations");
        // The order matters here: both channels come before the direct message.
        QCOMPARE(ids(list), (QStringList{w->general, w->secret, w->dm}));
        for (const QJsonValue v : list)
            QVERIFY2(shapeProblem(v.toObject(), kConversationShape).isEmpty(),
                     qPrintable(shapeProblem(v.toObject(), kConversationShape)));
        const QJsonObject dm = find(list, w->dm);
        QCOMPARE(dm.value("kind").toString(), QStringLiteral("im"));
        QCOMPARE(dm.value("member_ids").toArray().size(), 2);
        QVERIFY(dm.value("member_ids").toArray().contains(w->ada));
        QCOMPARE(find(list, w->secret).value("is_private"), QJsonValue(true));
        QCOMPARE(find(list, w->general).value("member_count").toInt(), 3);

        // This caller is not in the private channel or the direct message, so neither may show up.
        QCOMPARE(ids(w->c->get("/kavro/conversations").list("conversations")), QStringList{w->general});
    }

    // Posts three messages to the general channel, one direct message and one thread reply, then
    // compares the counts for a reader and for an author. The reply must change neither the unread
    // count nor latest_ts.
    void unreadAndBadgeCountsPerMember()
    {
        w->say(*w->b, w->general, "morning all");
        w->say(*w->b, w->general, QStringLiteral("<@%1> can you look?").arg(w->ada));
        // Kept because it is both the newest top-level message and the parent of the thread reply
        // below.
        const QJsonObject last = w->say(*w->c, w->general, "<!here> deploy at 5");
        w->say(*w->b, w->dm, "psst");
        // A plain thread reply is not counted in the conversation.
        w->say(*w->b, w->general, "in thread", last.value("ts").toString());

        const QJsonObject general = conv(*w->a, w->general);
        QCOMPARE(general.value("unread_count_display").toInt(), 3);
        QCOMPARE(general.value("badge_count").toInt(), 2); // the mention and <!here>
        QCOMPARE(general.value("latest_ts").toString(), last.value("ts").toString());
        QCOMPARE(conv(*w->a, w->dm).value("unread_count_display").toInt(), 1);
        // A direct message raises the badge without any mention, while in the channel "morning
        // all" counts as unread but adds no badge.
        QCOMPARE(conv(*w->a, w->dm).value("badge_count").toInt(), 1);

        // The author's own messages are never unread for them.
        QCOMPARE(conv(*w->b, w->general).value("unread_count_display").toInt(), 1);
        // Of the three channel messages two are this member's own, which leaves the <!here>
        // message as both the one unread and the one badge.
        QCOMPARE(conv(*w->b, w->general).value("badge_count").toInt(), 1);
        QCOMPARE(conv(*w->b, w->dm).value("unread_count_display").toInt(), 0);
    }

    // Sends m0 to m4 and asks for three: the page must hold m2, m3 and m4 in that order, with
    // has_more true because m0 and m1 are left out.
    void historyIsNewestPageOldestFirst()
    {
        QStringList sent;
        for (int i = 0; i < 5; ++i)
            sent.append(w->say(*w->a, w->general, QStringLiteral("m%1").arg(i)).value("ts").toString());
        const Answer page =
            w->a->get(QStringLiteral("/kavro/conversations/%1/history?limit=3").arg(w->general));
        QCOMPARE(page.status, 200);
        const QJsonArray messages = page.list("messages");
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages[0].toObject().value("ts").toString(), sent[2]);
        QCOMPARE(messages[2].toObject().value("ts").toString(), sent[4]);
        QCOMPARE(page.json.value("has_more"), QJsonValue(true));
        for (const QJsonValue m : messages)
            QVERIFY2(shapeProblem(m.toObject(), kMessageShape).isEmpty(),
                     qPrintable(shapeProblem(m.toObject(), kMessageShape)));
        // Timestamps are compared as strings, so their text form has to sort in sending order.
        QVERIFY(sent[0] < sent[1]);

        const Answer all =
            w->a->get(QStringLiteral("/kavro/conversations/%1/history?limit=50").arg(w->general));
        // A limit above the number of messages returns all five and clears has_more.
        QCOMPARE(all.list("messages").size(), 5);
        QCOMPARE(all.json.value("has_more"), QJsonValue(false));
        // Zero, negative, non-numeric and oversized limits are refused with 400 and not adjusted
        // to a usable value.
        for (const char* bad : {"0", "-1", "abc", "100000"})
            QCOMPARE(
                w->a->get(QStringLiteral("/kavro/conversations/%1/history?limit=%2").arg(w->general, bad))
                    .status,
                400);
    }

    // The preference decides two separate things: where the view starts and whether opening marks
    // the conversation as read. The rows cover three combinations of them.
    void openPlanFollowsMarkAsRead_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("fromLeftOff");
        QTest::addColumn<bool>("marksRead");
        QTest::newRow("left off") << "left_off_and_read" << true << true;
        QTest::newRow("newest, read") << "newest_and_read" << false << true;
        QTest::newRow("newest, unread") << "newest_keep_unread" << false << false;
    }

    // Sets the read marker at a known message, adds two unread ones from another member, and
    // checks the plan returned on opening under each preference.
    void openPlanFollowsMarkAsRead()
    {
        QFETCH(QString, mode);
        QFETCH(bool, fromLeftOff);
        QFETCH(bool, marksRead);
        const QString seen = w->say(*w->a, w->general, "mine").value("ts").toString();
        // An explicit mark gives last_read a known value, which the mode that keeps messages
        // unread must leave unchanged.
        QCOMPARE(
            w->a->post(QStringLiteral("/kavro/conversations/%1/read").arg(w->general), {{"ts", seen}}).status,
            200);
        const QString first = w->say(*w->b, w->general, "one").value("ts").toString();
        const QString second = w->say(*w->b, w->general, "two").value("ts").toString();
        QCOMPARE(w->a->post("/kavro/settings/prefs", {{"mark_as_read", mode}}).status, 200);

        const Answer a = w->a->post(QStringLiteral("/kavro/conversations/%1/open").arg(w->general));
        QCOMPARE(a.status, 200);
        const QJsonObject plan = a.object("open");
        QVERIFY(shapeProblem(plan, {"start_at:s", "start_at_newest:b", "divider_ts:s", "marked_read:b",
                                    "last_read:s", "mark_as_read:s", "unread_at_open:i"})
                    .isEmpty());
        // The divider and the unread count describe the state before opening. They stay at the
        // first unread message and 2 even in the modes where the same call marks everything as
        // read.
        QCOMPARE(plan.value("divider_ts").toString(), first);
        QCOMPARE(plan.value("unread_at_open").toInt(), 2);
        QCOMPARE(plan.value("mark_as_read").toString(), mode);
        // When the view starts at the newest message, start_at is empty and the flag carries the
        // answer instead.
        QCOMPARE(plan.value("start_at").toString(), fromLeftOff ? first : QString());
        QCOMPARE(plan.value("start_at_newest").toBool(), !fromLeftOff);
        QCOMPARE(plan.value("marked_read").toBool(), marksRead);
        // Marking as read moves last_read to the second message and leaves 0 unread; otherwise it
        // stays at the baseline and both messages still count.
        QCOMPARE(plan.value("last_read").toString(), marksRead ? second : seen);
        QCOMPARE(conv(*w->a, w->general).value("unread_count_display").toInt(), marksRead ? 0 : 2);
    }

    void readUnreadAndReadAll()
    {
        const QString m1 = w->say(*w->b, w->general, "one").value("ts").toString();
        const QString m2 = w->say(*w->b, w->general, "two").value("ts").toString();
        w->say(*w->b, w->dm, "three");
        const QString read = QStringLiteral("/kavro/conversations/%1/read").arg(w->general);

        QCOMPARE(w->a->post(read, {{"ts", m1}}).status, 200);
        // With the marker on the first message, only the second is still unread.
        QCOMPARE(conv(*w->a, w->general).value("unread_count_display").toInt(), 1);
        QCOMPARE(conv(*w->a, w->general).value("last_read").toString(), m1);
        // A late mark for an older message does not move the marker back.
        QCOMPARE(w->a->post(read, {{"ts", "1000000000.000001"}}).status, 200);
        QCOMPARE(conv(*w->a, w->general).value("last_read").toString(), m1);

        QCOMPARE(
            w->a->post(QStringLiteral("/kavro/conversations/%1/unread").arg(w->general), {{"ts", m1}}).status,
            200);
        // Marking unread from the first message makes that message count too, so both are unread
        // again. Unlike the read call, this one may move the marker back.
        QCOMPARE(conv(*w->a, w->general).value("unread_count_display").toInt(), 2);

        const Answer all = w->a->post("/kavro/read-all");
        QCOMPARE(all.status, 200);
        // Counts conversations and not messages: three messages are unread at this point, two in
        // the channel and one in the direct message, but they lie in two conversations.
        QCOMPARE(all.json.value("cleared").toInt(), 2);
        QCOMPARE(conv(*w->a, w->general).value("last_read").toString(), m2);
        for (const QJsonValue v : w->a->get("/kavro/conversations").list("conversations"))
            QCOMPARE(v.toObject().value("unread_count_display").toInt(), 0);

        // A string that is no timestamp and a value that is no string are both refused.
        QCOMPARE(w->a->post(read, {{"ts", "yesterday"}}).status, 400);
        QCOMPARE(w->a->post(read, {{"ts", 17}}).status, 400);
    }

    // The name column holds a JSON value, so that one row can send a number. That wrong type gives
    // invalid_arguments, whereas a string that breaks the naming rules gives invalid_name. Names
    // are unique across public and private channels, so "secret" is taken even though it is
    // private.
    void createChannelValidatesName_data()
    {
        QTest::addColumn<QJsonValue>("name");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("capitals") << QJsonValue("Team") << 400 << "invalid_name";
        QTest::newRow("space") << QJsonValue("team room") << 400 << "invalid_name";
        QTest::newRow("empty") << QJsonValue("   ") << 400 << "invalid_name";
        QTest::newRow("81 characters") << QJsonValue(QString(81, QLatin1Char('a'))) << 400 << "invalid_name";
        QTest::newRow("not a string") << QJsonValue(7) << 400 << "invalid_arguments";
        QTest::newRow("taken") << QJsonValue("general") << 409 << "name_taken";
        QTest::newRow("taken by a private channel") << QJsonValue("secret") << 409 << "name_taken";
        QTest::newRow("trimmed and fine") << QJsonValue("  build_2-x  ") << 200 << "";
    }

    void createChannelValidatesName()
    {
        QFETCH(QJsonValue, name);
        QFETCH(int, status);
        QFETCH(QString, code);
        // Counted for a member other than the creator: neither a refused request nor a new public
        // channel may change that member's list.
        const int before = w->a->get("/kavro/conversations").list("conversations").size();
        const Answer a = w->b->post("/kavro/conversations", {{"name", name}, {"is_private", false}});
        QCOMPARE(a.status, status);
        QCOMPARE(a.error(), code);
        if (status == 200) {
            const QJsonObject c = a.object("conversation");
            QVERIFY(shapeProblem(c, kConversationShape).isEmpty());
            QCOMPARE(c.value("name").toString(), QStringLiteral("build_2-x"));
            // The creator becomes the sole member, without a separate join.
            QCOMPARE(c.value("member_ids").toArray(), QJsonArray{w->ben});
            // Channels first, in creation order, then direct messages.
            QCOMPARE(ids(w->b->get("/kavro/conversations").list("conversations")),
                     (QStringList{w->general, w->secret, c.value("id").toString(), w->dm}));
        }
        QCOMPARE(w->a->get("/kavro/conversations").list("conversations").size(), before);
    }

    // Compares browsing and joining for members and outsiders. A private channel is listed for its
    // own members and left out for others.
    void browseAndJoin()
    {
        const QJsonArray seenByCat = w->c->get("/kavro/conversations/browse").list("channels");
        QVERIFY(!ids(seenByCat).contains(w->secret));
        QCOMPARE(find(seenByCat, w->general).value("is_member"), QJsonValue(true));
        const QJsonObject secret = find(w->a->get("/kavro/conversations/browse").list("channels"), w->secret);
        QCOMPARE(secret.value("is_private"), QJsonValue(true));
        QCOMPARE(secret.value("member_count").toInt(), 2);

        // A private channel, a direct message and an id that does not exist get the same answer,
        // so an outsider cannot learn from it which ones exist.
        for (const QString& id : {w->secret, w->dm, QStringLiteral("CNOPE")}) {
            const Answer refused = w->c->post(QStringLiteral("/kavro/conversations/%1/join").arg(id));
            QCOMPARE(refused.status, 404);
            QCOMPARE(refused.error(), QStringLiteral("channel_not_found"));
        }

        const QString news = w->a->post("/kavro/conversations", {{"name", "news"}})
                                 .object("conversation")
                                 .value("id")
                                 .toString();
        // Also proves that the channel is listed: a missing entry would give an undefined value,
        // which is not equal to false.
        QVERIFY(find(w->c->get("/kavro/conversations/browse").list("channels"), news).value("is_member") ==
                QJsonValue(false));
        // Reading a public channel needs joining it first.
        QCOMPARE(w->c->get(QStringLiteral("/kavro/conversations/%1/history").arg(news)).error(),
                 QStringLiteral("not_in_channel"));
        const Answer joined = w->c->post(QStringLiteral("/kavro/conversations/%1/join").arg(news));
        QCOMPARE(joined.status, 200);
        QCOMPARE(joined.object("conversation").value("id").toString(), news);
        // The creator and the member who just joined make two.
        QCOMPARE(joined.object("conversation").value("member_count").toInt(), 2);
        QCOMPARE(w->c->get(QStringLiteral("/kavro/conversations/%1/history").arg(news)).status, 200);
    }

    // A direct conversation is identified by its set of members, with the caller added to the
    // users given. Asking again from either side returns the existing one.
    void directMessagesAreFoundOrMade()
    {
        const Answer again = w->b->post("/kavro/dm", {{"users", QJsonArray{w->ada}}});
        QCOMPARE(again.status, 200);
        QCOMPARE(again.object("conversation").value("id").toString(), w->dm);

        const QJsonObject group =
            w->a->post("/kavro/dm", {{"users", QJsonArray{w->cat, w->ben}}}).object("conversation");
        QCOMPARE(group.value("kind").toString(), QStringLiteral("mpim"));
        QCOMPARE(group.value("member_ids").toArray().size(), 3);
        // Another member names the other two, in a different order, and must get the same group:
        // both requests describe the same three people.
        QCOMPARE(w->c->post("/kavro/dm", {{"users", QJsonArray{w->ben, w->ada}}})
                     .object("conversation")
                     .value("id"),
                 group.value("id"));

        const QJsonObject self =
            w->c->post("/kavro/dm", {{"users", QJsonArray{w->cat}}}).object("conversation");
        QCOMPARE(self.value("kind").toString(), QStringLiteral("im"));
        // Naming oneself gives a conversation of kind "im" with a single member.
        QCOMPARE(self.value("member_ids").toArray(), QJsonArray{w->cat});

        // An id in an unusual form and one that looks like a real id but belongs to nobody both
        // end in an error. A bare string in place of the array is a bad request.
        QCOMPARE(w->a->post("/kavro/dm", {{"users", QJsonArray{"UNOBODY"}}}).error(),
                 QStringLiteral("user_not_found"));
        QCOMPARE(
            w->a->post("/kavro/dm", {{"users", QJsonArray{"00000000-0000-0000-0000-000000000b07"}}}).status,
            404);
        QCOMPARE(w->a->post("/kavro/dm", {{"users", w->ben}}).status, 400);
    }

    void membersStarsAndActivity()
    {
        const Answer members = w->a->get(QStringLiteral("/kavro/conversations/%1/members").arg(w->general));
        QCOMPARE(members.json.value("member_count").toInt(), 3);
        QStringList users;
        for (const QJsonValue m : members.list("members"))
            users.append(m.toObject().value("user").toString());
        QCOMPARE(users, (QStringList{w->ada, w->ben, w->cat}));
        // An outsider gets 404 and not 403, which would confirm that the private channel exists.
        QCOMPARE(w->c->get(QStringLiteral("/kavro/conversations/%1/members").arg(w->secret)).status, 404);

        // A template whose %1 is filled in by arg at each use, so the string itself stays
        // unchanged.
        const QString star = QStringLiteral("/kavro/conversations/%1/star");
        QCOMPARE(w->a->put(star.arg(w->secret)).status, 200);
        QCOMPARE(w->a->put(star.arg(w->general)).status, 200);
        // Stars keep the order in which they were set: the private channel was starred first and
        // so comes before general, the reverse of the conversation list.
        QCOMPARE(w->a->get("/kavro/stars").list("conversation_ids"), (QJsonArray{w->secret, w->general}));
        QCOMPARE(w->a->del(star.arg(w->secret)).status, 200);
        QCOMPARE(w->a->get("/kavro/stars").list("conversation_ids"), QJsonArray{w->general});
        QCOMPARE(w->c->put(star.arg(w->secret)).status, 404);
        // The refused star above must leave nothing behind.
        QCOMPARE(w->c->get("/kavro/stars").list("conversation_ids"), QJsonArray());

        w->say(*w->b, w->general, "recent");
        const Answer active = w->a->get("/kavro/active-conversations?days=30");
        // One message makes the general channel active, while the conversations without messages
        // stay out of the list.
        QCOMPARE(ids(active.list("conversations")), QStringList{w->general});
        QCOMPARE(w->a->get("/kavro/active-conversations?days=0").status, 400);
    }
};

OSTREL_TEST_MAIN(TstServerConversations)
#include "tst_server_conversations.moc"
