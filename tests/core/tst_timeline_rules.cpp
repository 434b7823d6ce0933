// The message list's pure rules: author groups, the pill's label, one-click reactions, the typing
// line, and merging an older page in front of what is loaded.

#include "conversation.h"
#include "message.h"
#include "message_list.h"
#include "support/test_main.h"
#include "timeline_rules.h"
#include "user_status.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace ostrel;

namespace {

// Leaves thread_ts and reply_count out of the JSON when they are empty or 0, so the default is a
// plain message that is neither a reply nor a thread's root.
Message message(const QString& ts, const QString& user, const QString& threadTs = {}, int replies = 0)
{
    QJsonObject o{{"ts", ts}, {"user", user}, {"text", "x"}};
    if (!threadTs.isEmpty())
        o.insert("thread_ts", threadTs);
    if (replies > 0)
        o.insert("reply_count", replies);
    return Message::fromJson(o);
}

// Reduces messages to their ts, so a failed comparison prints readable lists and checks order and
// duplicates at once.
QStringList tsOf(const QList<Message>& list)
{
    QStringList out;
    for (const Message& m : list)
        out.append(m.ts());
    return out;
}

} // namespace

class TstTimelineRules : public QObject
{
    Q_OBJECT
private slots:
    // Here "above" is the message already shown and "row" the one below it; "grouped" says whether
    // the row goes on without a new author heading.
    void grouping_data()
    {
        QTest::addColumn<Message>("above");
        QTest::addColumn<Message>("row");
        QTest::addColumn<bool>("grouped");
        const QString t0 = QStringLiteral("1700000000.000100");
        QTest::newRow("4 min 59 s groups") << message(t0, "u1") << message("1700000299.000001", "u1") << true;
        // With the fractions the gap is 299.999901 seconds, just short of five minutes, yet the
        // group must break: the limit goes by whole seconds, 300 here against 299 in the row
        // before.
        QTest::newRow("5 min breaks") << message(t0, "u1") << message("1700000300.000001", "u1") << false;
        QTest::newRow("other author") << message(t0, "u1") << message("1700000001.000001", "u2") << false;
        // The row is 1000 seconds earlier than the message above. The gap is negative and counts
        // as within the limit; taking its absolute value would break the group.
        QTest::newRow("earlier time groups")
            << message(t0, "u1") << message("1699999000.000001", "u1") << true;
        // Three replies and no thread_ts make this a thread's root. The next case has the same
        // count but a thread_ts, so it is a reply and may group.
        QTest::newRow("thread parent starts a group")
            << message(t0, "u1") << message("1700000010.000001", "u1", {}, 3) << false;
        QTest::newRow("reply with replies may group")
            << message(t0, "u1") << message("1700000010.000001", "u1", t0, 3) << true;
        // Being a thread's root matters for the lower message only; one above does not stop the
        // next message from joining it.
        QTest::newRow("after a thread parent may group")
            << message(t0, "u1", {}, 2) << message("1700000010.000001", "u1") << true;
        // Two minutes apart, either side of local midnight: the new day shows its author again.
        const qint64 lateNight = QDateTime(QDate(2026, 3, 2), QTime(23, 59)).toSecsSinceEpoch();
        // The gap of 120 seconds is well within the five minutes and the author is the same, so
        // only the change of day, 23:59 to 00:01, can break the group.
        QTest::newRow("a new local day breaks")
            << message(QStringLiteral("%1.000001").arg(lateNight), "u1")
            << message(QStringLiteral("%1.000001").arg(lateNight + 120), "u1") << false;
    }

    // The days are relative to the fixed January 5, 2027 that dayLabels() passes in as today, so
    // the results do not depend on the clock.
    void dayLabels_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("label");
        QTest::newRow("today") << QDate(2027, 1, 5) << "Today";
        QTest::newRow("yesterday") << QDate(2027, 1, 4) << "Yesterday";
        QTest::newRow("this year") << QDate(2027, 1, 3) << "Sunday, January 3";
        // Only 11 days back, but in another calendar year, so the year is shown. It is the year
        // number that decides, not the distance.
        QTest::newRow("last year") << QDate(2026, 12, 25) << "Friday, December 25, 2026";
        QTest::newRow("a year ago to the day") << QDate(2026, 1, 5) << "Monday, January 5, 2026";
    }
    void dayLabels()
    {
        QFETCH(QDate, day);
        QFETCH(QString, label);
        QCOMPARE(dayDividerLabel(day, QDate(2027, 1, 5)), label);
    }

    // The flag selects the 24-hour clock: 13:05 is written as 1:05 PM without it. The date part is
    // the same either way.
    void fullTimes()
    {
        const QDateTime at(QDate(2027, 1, 4), QTime(13, 5));
        QCOMPARE(fullMessageTime(at, false), QStringLiteral("Monday, January 4, 2027 at 1:05 PM"));
        QCOMPARE(fullMessageTime(at, true), QStringLiteral("Monday, January 4, 2027 at 13:05"));
    }
    // Its rows are in grouping_data() above; Qt Test matches the two by name, so they need not
    // stand together.
    void grouping()
    {
        QFETCH(Message, above);
        QFETCH(Message, row);
        QFETCH(bool, grouped);
        QCOMPARE(continuesGroup(above, row), grouped);
    }

    void labels()
    {
        QCOMPARE(jumpPillLabel(0), QStringLiteral("Jump to latest"));
        // A negative count is treated like zero rather than printed.
        QCOMPARE(jumpPillLabel(-2), QStringLiteral("Jump to latest"));
        QCOMPARE(jumpPillLabel(1), QStringLiteral("1 new message"));
        QCOMPARE(jumpPillLabel(3), QStringLiteral("3 new messages"));
        QCOMPARE(typingLineText({}), QString());
        QCOMPARE(typingLineText({"ann"}), QStringLiteral("ann is typing..."));
        // From two people on, the line gives a number in place of names.
        QCOMPARE(typingLineText({"ann", "bo"}), QStringLiteral("2 people are typing..."));
        // A name with no known emoji falls back to the name between colons, so a reaction is never
        // blank.
        QCOMPARE(reactionGlyph("not_an_emoji_name"), QStringLiteral(":not_an_emoji_name:"));
        // The bare U+2764, with no variation selector after it; adding one would make the strings
        // differ.
        QCOMPARE(reactionGlyph("heart"), QString(QChar(0x2764)));
        // Past the quick table, the standard shortcode names: "art" used to show as ":art:".
        QCOMPARE(reactionGlyph("art"), QString::fromUcs4(U"\U0001F3A8"));
        // This code point lies above U+FFFF and takes two QChars, hence fromUcs4 where the heart
        // could use a single QChar.
        QCOMPARE(reactionGlyph("+1"), QString::fromUcs4(U"\U0001F44D"));
    }

    void reactionToolTips_data()
    {
        QTest::addColumn<QStringList>("names");
        // Test data must be streamed in with exactly the column's type, which is why the rows
        // write qint64(1) and not a bare 1.
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("tip");
        QTest::newRow("one") << QStringList{"ben"} << qint64(1) << "ben reacted with :tada:";
        QTest::newRow("two") << QStringList{"ben", "Chloé"} << qint64(2)
                             << "ben and Chloé reacted with :tada:";
        QTest::newRow("three named") << QStringList{"ben", "Chloé", "Ada"} << qint64(3)
                                     << "ben, Chloé and Ada reacted with :tada:";
        // Up to three names are listed in full. Beyond that the first two stay and the rest are
        // counted: 5 - 2 = 3 others.
        QTest::newRow("five") << QStringList{"ben", "Chloé", "Ada", "Hugo", "Esmé"} << qint64(5)
                              << "ben, Chloé and 3 others reacted with :tada:";
        // The count may exceed the names known. The remainder comes from the count: 2 - 1 = 1
        // other, in the singular.
        QTest::newRow("count past the names listed")
            << QStringList{"ben"} << qint64(2) << "ben and 1 other reacted with :tada:";
        QTest::newRow("no names, a count") << QStringList{} << qint64(4) << "4 others reacted with :tada:";
        QTest::newRow("nobody") << QStringList{} << qint64(0) << "";
    }
    void reactionToolTips()
    {
        QFETCH(QStringList, names);
        QFETCH(qint64, count);
        QFETCH(QString, tip);
        QCOMPARE(reactionToolTip(names, count, QStringLiteral("tada")), tip);
    }

    void historyStart()
    {
        const auto conv = [](const char* json) {
            return Conversation::fromJson(QJsonDocument::fromJson(json).object());
        };
        QCOMPARE(historyStartTitle(conv(R"({"id":"C1","name":"general"})"), "general"),
                 QStringLiteral("This is the very beginning of #general"));
        // For a private channel the lock and a space take the place of the "#".
        QCOMPARE(historyStartTitle(conv(R"({"id":"C2","name":"leads","is_private":true})"), "leads"),
                 QStringLiteral("This is the very beginning of \U0001F512 leads"));
        // This conversation has no name of its own, so the title has to use the one passed as the
        // second argument.
        QCOMPARE(historyStartTitle(conv(R"({"id":"D1","kind":"im"})"), "ben"),
                 QStringLiteral("This is the very beginning of your direct message history with ben"));
        QCOMPARE(historyStartTitle(conv(R"({"id":"G1","kind":"mpim"})"), "ben, Chloé"),
                 QStringLiteral("This is the very beginning of your direct message history with ben, Chloé"));
    }

    void statusToolTips_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("tip");
        // Local times, so the expected clock texts hold in any time zone the suite runs in.
        const QDateTime now(QDate(2027, 1, 5), QTime(9, 0));
        // Eight hours after 9:00 is 17:00 local time, written out in UTC. The tip has to convert
        // it back to give 5:00 PM, and omits the date since it is the same day.
        const QString today = now.addSecs(3600 * 8).toUTC().toString(Qt::ISODate);
        const QString later = now.addDays(3).toUTC().toString(Qt::ISODate);
        QTest::newRow("no expiry") << R"({"emoji":"palm_tree","text":"Vacationing"})"
                                   << "Vacationing";
        QTest::newRow("ends today")
            << QString(R"({"emoji":"bus","text":"Commuting","expires_at":"%1"})").arg(today)
            << "Commuting\nUntil 5:00 PM";
        QTest::newRow("ends another day")
            << QString(R"({"emoji":"palm_tree","text":"Away","expires_at":"%1"})").arg(later)
            << "Away\nUntil Jan 8, 9:00 AM";
        // With no text, the emoji stands in for it, shown as ":zzz:" because the name is unknown.
        // When there is text, the tip leaves the emoji out.
        QTest::newRow("emoji only") << R"({"emoji":"zzz"})"
                                    << ":zzz:";
        // An expiry that cannot be parsed is treated as none: the text stays and the "Until" line
        // is dropped.
        QTest::newRow("unreadable expiry") << R"({"text":"Out","expires_at":"soon"})"
                                           << "Out";
    }
    void statusToolTips()
    {
        QFETCH(QString, json);
        QFETCH(QString, tip);
        const UserStatus status = UserStatus::fromJson(QJsonDocument::fromJson(json.toUtf8()).object());
        // The time passed here must be the same as "now" in the data function, since the expiries
        // and the choice between "today" and "another day" are worked out from it.
        QCOMPARE(statusToolTip(status, QDateTime(QDate(2027, 1, 5), QTime(9, 0)), false), tip);
    }

    // The member's frequent names come first, in their order; then thumbsup, white_check_mark and
    // joy fill what is left of the three places.
    void quickReactions_data()
    {
        QTest::addColumn<QStringList>("frequent");
        QTest::addColumn<QStringList>("quick");
        QTest::newRow("none") << QStringList{} << QStringList{"thumbsup", "white_check_mark", "joy"};
        QTest::newRow("repeats and empties skipped")
            << QStringList{"fire", "", "fire", "tada"} << QStringList{"fire", "tada", "thumbsup"};
        QTest::newRow("defaults not repeated")
            << QStringList{"joy", "thumbsup"} << QStringList{"joy", "thumbsup", "white_check_mark"};
        QTest::newRow("at most three") << QStringList{"a", "b", "c", "d"} << QStringList{"a", "b", "c"};
        // Both names mean the same emoji, so they take one place. It is given as "thumbsup"
        // although "+1" came first, and the defaults do not add it again.
        QTest::newRow("one emoji under two names")
            << QStringList{"+1", "thumbsup"} << QStringList{"thumbsup", "white_check_mark", "joy"};
        QTest::newRow("the quick table's heart")
            << QStringList{"heart"} << QStringList{"heart", "thumbsup", "white_check_mark"};
    }

    void reactionName_data()
    {
        QTest::addColumn<QStringList>("present"); // the message's reaction names
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("sent");
        QTest::newRow("no reactions") << QStringList{} << "thumbsup"
                                      << "thumbsup";
        // The name already on the message is sent, so that the choice joins the existing reaction
        // instead of starting a second one with the same emoji.
        QTest::newRow("another name of the emoji") << QStringList{"+1"} << "thumbsup"
                                                   << "+1";
        QTest::newRow("and back") << QStringList{"heart", "thumbsup"} << "+1"
                                  << "thumbsup";
        // "+1" comes first in the list and is the same emoji, but an exact match goes before
        // another name, wherever it stands.
        QTest::newRow("the same name wins") << QStringList{"+1", "thumbsup"} << "thumbsup"
                                            << "thumbsup";
        // Sharing part of a name is not a match: "parrot" is sent as chosen.
        QTest::newRow("unknown names stay apart") << QStringList{"party_parrot"} << "parrot"
                                                  << "parrot";
    }
    void reactionName()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, chosen);
        QFETCH(QString, sent);
        QList<Reaction> reactions;
        for (const QString& name : present)
            reactions.append(Reaction::fromJson(QJsonObject{{"name", name}, {"count", 1}}));
        QCOMPARE(reactionNameFor(chosen, reactions), sent);
    }
    void quickReactions()
    {
        QFETCH(QStringList, frequent);
        QFETCH(QStringList, quick);
        QCOMPARE(oneClickReactions(frequent), quick);
    }

    void mergeOlderPage_data()
    {
        QTest::addColumn<QStringList>("page");
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QStringList>("merged");
        QTest::newRow("older page in front") << QStringList{"1.1", "1.2"} << QStringList{"2.1", "2.2"}
                                             << QStringList{"1.1", "1.2", "2.1", "2.2"};
        // Only 1.1 is new. The messages at 2.1 and 2.2 are in both lists and must appear once.
        QTest::newRow("overlap adds only the older")
            << QStringList{"1.1", "2.1", "2.2"} << QStringList{"2.1", "2.2", "3.1"}
            << QStringList{"1.1", "2.1", "2.2", "3.1"};
        // If the server sends back what is already loaded, the result must equal the loaded list,
        // with no message doubled.
        QTest::newRow("server ignoring before adds nothing")
            << QStringList{"2.1", "2.2"} << QStringList{"2.1", "2.2"} << QStringList{"2.1", "2.2"};
        // The page may arrive unsorted and with repeats: 1.2, 1.1, 1.2 has to become 1.1, 1.2
        // before it goes in front of 2.1.
        QTest::newRow("duplicates and disorder in the page")
            << QStringList{"1.2", "1.1", "1.2"} << QStringList{"2.1"} << QStringList{"1.1", "1.2", "2.1"};
        QTest::newRow("empty page") << QStringList{} << QStringList{"2.1"} << QStringList{"2.1"};
    }
    void mergeOlderPage()
    {
        QFETCH(QStringList, page);
        QFETCH(QStringList, loaded);
        QFETCH(QStringList, merged);
        QList<Message> p;
        QList<Message> l;
        for (const QString& ts : page)
            p.append(message(ts, "u1"));
        for (const QString& ts : loaded)
            l.append(message(ts, "u1"));
        // The messages differ in ts alone, so ts is what tells duplicates apart and what sets the
        // order here.
        QCOMPARE(tsOf(mergeOlder(p, l)), merged);
    }
};

OSTREL_TEST_MAIN(TstTimelineRules)
#include "tst_timeline_rules.moc"
