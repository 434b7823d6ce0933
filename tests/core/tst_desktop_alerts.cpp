// Which new messages raise a desktop notification and what it says; the tray's total.

#include "desktop_alerts.h"
#include "support/test_main.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace ostrel;

// Feeds fixed input to the alert rules, the notification's title and body, and the unread total,
// and compares the results with expected values. The helpers in the anonymous namespace build
// conversations, messages, statuses and users through fromJson, so a test goes through the JSON
// parsing as well as the rule. Qt Test runs a _data slot first and then calls its partner once per
// row, so column names and QFETCH names must agree. The slots share constants but no changing
// state. The metatype declaration lets AlertVerdict be a column type and must stand at global
// scope.
Q_DECLARE_METATYPE(ostrel::AlertVerdict)

namespace {

// Member ids are UUIDs on the wire; the mention form only matches those.
const QString kMe = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString kBen = QStringLiteral("22222222-2222-4222-8222-222222222222");
// This id is left out of roster(), so a mention of it tests the case of a member whose name cannot
// be found.
const QString kEve = QStringLiteral("33333333-3333-4333-8333-333333333333");

// The test rows write U1, U2, U3 for the three members.
QString ids(QString text)
{
    // The three replacements can run one after another because the ids hold digits and hyphens but
    // no "U", so a later pass cannot hit text an earlier one put in. The argument is taken by
    // value, which leaves the caller's string unchanged. A literal "U1" anywhere in a row's text
    // is replaced too.
    return text.replace("U1", kMe).replace("U2", kBen).replace("U3", kEve);
}

// A fixed time makes the expiry rows repeatable: 13:00:00Z lies an hour ahead of it and 11:59:59Z
// one second behind.
const QDateTime kNow = QDateTime(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC);

Conversation conv(const QString& kind, bool muted = false)
{
    // The id is fixed at C1, so a row puts this conversation on screen with open = "C1" and a
    // different one with "C9".
    return Conversation::fromJson(QJsonObject{{"id", "C1"}, {"kind", kind}, {"is_muted", muted}});
}

Message msg(const QString& user, const QString& text)
{
    // Both the author and the text go through ids(), so a row can write "<@U1>" and still produce
    // the UUID form that counts as a mention.
    return Message::fromJson(
        QJsonObject{{"ts", "100.000001"}, {"channel", "C1"}, {"user", ids(user)}, {"text", ids(text)}});
}

UserStatus status(const QString& emoji, const QString& expiresAt = {})
{
    QJsonObject o{{"emoji", emoji}, {"text", "away"}};
    // Without an end time the key is left out of the object rather than sent as an empty string,
    // which gives a status that has no expiry.
    if (!expiresAt.isEmpty())
        o.insert("expires_at", expiresAt);
    return UserStatus::fromJson(o);
}

Roster roster()
{
    // Ada and Ben are listed, while the member behind U3 is not; the body rows rely on that gap.
    return Roster({User::fromJson(QJsonObject{{"id", kMe}, {"name", "ada"}, {"display_name", "Ada"}}),
                   User::fromJson(QJsonObject{{"id", kBen}, {"name", "ben"}, {"display_name", "Ben"}})});
}

} // namespace

class TstDesktopAlerts : public QObject
{
    Q_OBJECT
private slots:
    void verdict_data()
    {
        // The values streamed into a row must follow the order and the types of these columns. Qt
        // Test checks them at run time, so a row with a missing or swapped value fails when the
        // test runs, not when it compiles.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("statusEmoji");
        QTest::addColumn<QString>("statusEnds");
        QTest::addColumn<AlertVerdict>("expected");

        const auto notify = AlertVerdict::notify;
        QTest::newRow("dm, window inactive") << "im" << false << "U2"
                                             << "hi" << false << "C1"
                                             << ""
                                             << "" << notify;
        // An active window alone does not hold an alert back: C9 is open while the message arrives
        // in C1.
        QTest::newRow("group dm, other conversation open") << "mpim" << false << "U2"
                                                           << "hi" << true << "C9"
                                                           << ""
                                                           << "" << notify;
        // Differs from the row above in the open conversation. Being in view takes both an active
        // window and C1 open; the first row has C1 open in an inactive window and still notifies.
        QTest::newRow("dm open in the active window") << "im" << false << "U2"
                                                      << "hi" << true << "C1"
                                                      << ""
                                                      << "" << AlertVerdict::alreadyInView;
        // With no conversation open, an active window has nothing that could count as already in
        // view.
        QTest::newRow("dm, nothing open") << "im" << false << "U2"
                                          << "hi" << true << ""
                                          << ""
                                          << "" << notify;
        QTest::newRow("own message in a dm") << "im" << false << "U1"
                                             << "hi" << false << ""
                                             << ""
                                             << "" << AlertVerdict::ownMessage;
        QTest::newRow("muted dm") << "im" << true << "U2"
                                  << "hi" << false << ""
                                  << ""
                                  << "" << AlertVerdict::muted;
        // Muting does not silence the member's own name; a broadcast stays quiet.
        QTest::newRow("muted channel, mentioned") << "channel" << true << "U2"
                                                  << "<@U1> look" << false << ""
                                                  << ""
                                                  << "" << notify;
        QTest::newRow("muted dm, mentioned") << "im" << true << "U2"
                                             << "<@U1> look" << false << ""
                                             << ""
                                             << "" << notify;
        QTest::newRow("muted channel, <!here>") << "channel" << true << "U2"
                                                << "<!here> look" << false << ""
                                                << ""
                                                << "" << AlertVerdict::muted;
        // A mention inside code does not count as one, so it cannot lift the mute either.
        QTest::newRow("muted channel, mention in code") << "channel" << true << "U2"
                                                        << "`<@U1>`" << false << ""
                                                        << ""
                                                        << "" << AlertVerdict::muted;
        // The member's mention gets past the mute but not past a quiet status, so the verdict is
        // quietStatus rather than notify or muted.
        QTest::newRow("muted channel, mentioned, quiet status") << "channel" << true << "U2"
                                                                << "<@U1> look" << false << ""
                                                                << "no_bell"
                                                                << "" << AlertVerdict::quietStatus;
        QTest::newRow("channel, plain message") << "channel" << false << "U2"
                                                << "hello all" << false << ""
                                                << ""
                                                << "" << AlertVerdict::notAddressed;
        QTest::newRow("channel, mention of the member") << "channel" << false << "U2"
                                                        << "ping <@U1>" << false << ""
                                                        << ""
                                                        << "" << notify;
        QTest::newRow("channel, mention of someone else") << "channel" << false << "U2"
                                                          << "ping <@U3>" << false << ""
                                                          << ""
                                                          << "" << AlertVerdict::notAddressed;
        // Only the "<@id>" form addresses a member; the display name typed after an @ is ordinary
        // text, even when it is the member's own.
        QTest::newRow("channel, typed @name is not a wire mention") << "channel" << false << "U2"
                                                                    << "ping @Ada" << false << ""
                                                                    << ""
                                                                    << "" << AlertVerdict::notAddressed;
        QTest::newRow("channel, <!here>") << "channel" << false << "U2"
                                          << "<!here> standup" << false << ""
                                          << ""
                                          << "" << notify;
        // The broadcast sits inside a list item, so the search for mentions has to reach into
        // nested blocks and not just top-level paragraphs.
        QTest::newRow("channel, <!everyone> in a list item") << "channel" << false << "U2"
                                                             << "- <!everyone> read this" << false << ""
                                                             << ""
                                                             << "" << notify;
        QTest::newRow("channel, mention inside inline code") << "channel" << false << "U2"
                                                             << "type `<@U1>`" << false << ""
                                                             << ""
                                                             << "" << AlertVerdict::notAddressed;
        // The fenced block is the block-level counterpart of the inline code row: a broadcast
        // quoted as code addresses nobody.
        QTest::newRow("channel, mention inside a code block") << "channel" << false << "U2"
                                                              << "```\n<!channel>\n```" << false << ""
                                                              << ""
                                                              << "" << AlertVerdict::notAddressed;
        QTest::newRow("quiet status") << "im" << false << "U2"
                                      << "hi" << false << ""
                                      << "no_bell"
                                      << "" << AlertVerdict::quietStatus;
        // The status ends at 13:00 and kNow is 12:00, so it still applies.
        QTest::newRow("quiet status until later") << "im" << false << "U2"
                                                  << "hi" << false << ""
                                                  << "palm_tree"
                                                  << "2026-03-02T13:00:00Z" << AlertVerdict::quietStatus;
        // The status ended one second before kNow, so an emoji that would otherwise keep things
        // quiet no longer does and the message notifies.
        QTest::newRow("quiet status expired") << "im" << false << "U2"
                                              << "hi" << false << ""
                                              << "zzz"
                                              << "2026-03-02T11:59:59Z" << notify;
        QTest::newRow("ordinary status") << "im" << false << "U2"
                                         << "hi" << false << ""
                                         << "coffee"
                                         << "" << notify;
    }
    void verdict()
    {
        QFETCH(QString, kind);
        QFETCH(bool, muted);
        QFETCH(QString, author);
        QFETCH(QString, text);
        QFETCH(bool, active);
        QFETCH(QString, open);
        QFETCH(QString, statusEmoji);
        QFETCH(QString, statusEnds);
        QFETCH(AlertVerdict, expected);

        const Conversation c = conv(kind, muted);
        AlertContext context;
        context.me = kMe;
        context.windowActive = active;
        // An empty column leaves openConversationId at its default, so "nothing open" is tested as
        // an unset value and not as an empty id.
        if (!open.isEmpty())
            context.openConversationId = open;
        // The same holds for the status: rows with an empty emoji run with myStatus untouched.
        if (!statusEmoji.isEmpty())
            context.myStatus = status(statusEmoji, statusEnds);
        context.now = kNow;
        // The conversation is passed by pointer because it may be absent;
        // unlistedConversationNeverNotifies passes null.
        QCOMPARE(alertVerdict(msg(author, text), &c, context), expected);
    }

    void titles()
    {
        // A total of zero drops the bracketed count altogether instead of showing "(0)".
        QCOMPARE(windowTitleFor(0), QStringLiteral("OSTREL"));
        QCOMPARE(windowTitleFor(3), QStringLiteral("(3) OSTREL"));
        QCOMPARE(alertTitle(QStringLiteral("Chloé"), QStringLiteral("#design"), false),
                 QStringLiteral("Chloé in #design"));
        // With true as the last argument the author stands alone, since author and conversation
        // would repeat the same name. With false the title always names the conversation, as the
        // group in the next check shows.
        QCOMPARE(alertTitle(QStringLiteral("Chloé"), QStringLiteral("Chloé"), true), QStringLiteral("Chloé"));
        QCOMPARE(alertTitle(QStringLiteral("ben"), QStringLiteral("ben, Chloé"), false),
                 QStringLiteral("ben in ben, Chloé"));
    }

    void unlistedConversationNeverNotifies()
    {
        AlertContext context;
        context.me = kMe;
        // The text mentions the member, which would notify in a known channel, so this shows that
        // a missing conversation outweighs a mention.
        QCOMPARE(alertVerdict(msg("U2", "<@U1>"), nullptr, context), AlertVerdict::unknownConversation);
    }

    void body_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // U3 has no entry in the roster and becomes "@unknown", so the raw id does not reach the
        // notification.
        QTest::newRow("mentions as names") << "<@U2> and <@U3>, see <!here>"
                                           << "@Ben and @unknown, see @here";
        // The markers go and their content stays; the "<" inside the code span survives as a plain
        // character.
        QTest::newRow("markers removed") << "*bold* _it_ ~gone~ `x < y`"
                                         << "bold it gone x < y";
        QTest::newRow("links as labels") << "see <https://a.example/x|the doc>"
                                         << "see the doc";
        QTest::newRow("entities decoded") << "a &lt;b&gt; &amp; c"
                                          << "a <b> & c";
        QTest::newRow("emoji as glyphs") << "ok :tada:" << QStringLiteral("ok \U0001F389");
        // The quote sign and the fences disappear, but the two blocks stay on separate lines
        // instead of running together.
        QTest::newRow("quote and code on lines") << "> quoted\n```\nint x;\n```"
                                                 << "quoted\nint x;";
        // The body is plain text, so things that look like HTML tags come through letter for
        // letter.
        QTest::newRow("tags stay text") << "<b>not bold</b>"
                                        << "<b>not bold</b>";
    }
    void body()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(alertBody(ids(text), roster()), expected);
    }

    void bodyIsCutAt200()
    {
        const QString body = alertBody(QString(250, u'a'), roster());
        // The ellipsis counts towards the limit: 250 letters become 199 letters plus one ellipsis.
        // Exactly 200 letters, checked below, stay whole and get no ellipsis.
        QCOMPARE(body.size(), 200);
        QVERIFY(body.endsWith(QChar(0x2026)));
        QCOMPARE(alertBody(QString(200, u'b'), roster()), QString(200, u'b'));
        // A cut never leaves half an emoji behind.
        const QString emoji = QString(198, u'c') + QStringLiteral("\U0001F600\U0001F600");
        // Each emoji takes two UTF-16 units, so the string has 198 + 4 = 202. Keeping 199 units
        // and adding an ellipsis would split the first emoji after its high surrogate at index
        // 198.
        const QString cut = cutText(emoji, 200);
        // An upper bound and not an exact size, because dropping the whole emoji leaves the result
        // shorter than the limit.
        QVERIFY(cut.size() <= 200);
        // The last unit is the ellipsis, so the one before it is where a stranded high surrogate
        // would show.
        QVERIFY(!cut.at(cut.size() - 2).isHighSurrogate());
    }

    void total()
    {
        QList<Conversation> list{
            Conversation::fromJson(QJsonObject{{"id", "a"}, {"unread_count_display", 3}}),
            Conversation::fromJson(QJsonObject{{"id", "b"}, {"unread_count_display", 5}, {"is_muted", true}}),
            Conversation::fromJson(QJsonObject{
                {"id", "c"}, {"unread_count_display", 4}, {"badge_count", 2}, {"is_muted", true}}),
            Conversation::fromJson(QJsonObject{{"id", "d"}}),
        };
        // Conversation a adds its 3 unread; b is muted without a badge count and adds 0; c is
        // muted and adds its badge count of 2, not its 4 unread; d has no counts and adds 0. That
        // makes 5.
        QCOMPARE(totalUnread(list), 5);
        QCOMPARE(totalUnread({}), 0);
    }
};

OSTREL_TEST_MAIN(TstDesktopAlerts)
#include "tst_desktop_alerts.moc"
