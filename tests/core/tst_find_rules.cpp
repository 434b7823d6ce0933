// The pure rules behind finding things: the quick switcher's scores and ranking with its highlighted
// ranges, and the rule a new channel's name must pass before it is sent.

#include "channel_name_rule.h"
#include "conversation.h"
#include "quick_switch_rank.h"
#include "roster.h"
#include "support/test_main.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace ostrel;

namespace {

// Takes the fields by value, so adding the id changes a local copy; an id already among the fields
// would be replaced.
Conversation conv(const QString& id, QJsonObject fields = {})
{
    fields.insert("id", id);
    return Conversation::fromJson(fields);
}

User person(const QString& id, const QString& name, const QString& email = {})
{
    return User::fromJson({{"id", id}, {"display_name", name}, {"email", email}});
}

// Reduces a ranking to its ids in order, so a row can state the whole expected result as one
// string and a surplus or missing entry shows up too.
QString describe(const QList<QuickSwitchEntry>& entries)
{
    QStringList out;
    for (const QuickSwitchEntry& e : entries)
        out.append(e.id);
    return out.join(' ');
}

// Writes each range as start+length, so "5+3" covers the characters at 5, 6 and 7.
QString ranges(const QList<MatchRange>& list)
{
    QStringList out;
    for (const MatchRange& r : list)
        out.append(QStringLiteral("%1+%2").arg(r.start).arg(r.length));
    return out.join(' ');
}

} // namespace

// Tests quick switcher matching in three steps, then the channel name rule. score pins the number
// one candidate gets for a query, rank checks the order a QuickSwitchIndex builds over a fixed set
// of conversations and people, and highlights checks which characters quickSwitchMatch reports.
// The scores explain most of the expected orders in rank_data, so a change to the scoring has to
// be followed through both tables.
class TstFindRules : public QObject
{
    Q_OBJECT
private slots:
    void score_data();
    void score();
    void rank_data();
    void rank();
    void highlights_data();
    void highlights();
    void channelName_data();
    void channelName();
};

void TstFindRules::score_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<int>("score"); // -1: no match

    // Case is ignored, so "general" equals "General" and gets the top score.
    QTest::newRow("exact") << "general"
                           << "General" << 1000;
    // Fits 900 minus the candidate's length: 900 - 7 = 893. The next row has 150 characters but
    // loses only 100, so a prefix match stays above the matches found further inside.
    QTest::newRow("prefix") << "gen"
                            << "general" << 893;
    QTest::newRow("prefix of a long name caps at 100") << "a" << QString(150, 'a') << 800;
    // Fits 700 minus the position of the match: "gen" starts at 4 in "the-general", giving 696.
    // The deduction is capped too, so position 150 gives 600.
    QTest::newRow("inside") << "gen"
                            << "the-general" << 696;
    QTest::newRow("inside far in caps at 100") << "z" << QString(150, 'a') + 'z' << 600;
    // Fits 400 minus the letters skipped between matches: g, e and n are found at 0, 2 and 4,
    // which skips two letters and gives 398.
    QTest::newRow("scattered, gaps counted after the first") << "gen"
                                                             << "green-energy" << 398;
    // The four letters before "a" cost nothing; just the skipped "b" and "d" count, giving 398
    // again.
    QTest::newRow("scattered, skipped start is free") << "ace"
                                                      << "xxxxabcde" << 398;
    // 300 skipped letters cost 200, so even this match stays above 0 and cannot be mistaken for no
    // match.
    QTest::newRow("scattered gap caps at 200") << "ab" << 'a' + QString(300, 'x') + 'b' << 200;
    QTest::newRow("missing letter") << "gz"
                                    << "general" << -1;
    QTest::newRow("empty candidate") << "g"
                                     << "" << -1;
}

void TstFindRules::score()
{
    QFETCH(QString, query);
    QFETCH(QString, candidate);
    QFETCH(int, score);
    // A missing score becomes -1, which lets one int column hold both outcomes.
    QCOMPARE(quickSwitchScore(query, candidate).value_or(-1), score);
}

void TstFindRules::rank_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("ids");

    // Channels c1..c6 (one recent, one unread, one muted with unread messages), an unread direct
    // message with u2, a group direct message, and people. Unread, recent and muted count nothing.
    QTest::newRow("empty: channels then people, each by label") << ""
                                                                << "c1 cg cu cm cr ct u4 u3 u2";
    // The scores are 893 for c1, 696 for ct and 398 for cg.
    QTest::newRow("prefix beats inside beats scattered") << "gen"
                                                         << "c1 ct cg";
    // "en" is at position 1 in both "ben" and "general", so the label decides and a person comes
    // before a channel. It is at 3 in "green-energy" and at 5 in "the-general".
    QTest::newRow("earlier inside match first, equal scores by label") << "en"
                                                                       << "u3 c1 cg ct";
    QTest::newRow("hash keeps channels only") << "#"
                                              << "c1 cg cu cm cr ct";
    QTest::newRow("at keeps people only, never me") << "@"
                                                    << "u4 u3 u2";
    // The @ selects people when it leads the field; here it is part of the text and matches the
    // start of u4's address.
    QTest::newRow("e-mail prefix when the name fails") << "zed@"
                                                       << "u4";
    QTest::newRow("topic when the name fails") << "#launch"
                                               << "cr";
    // "ops-quiet" has 9 characters and "ops-corner" 10, so they score 891 and 890 and the muted
    // channel leads.
    QTest::newRow("shorter prefix match first, muted or not") << "ops"
                                                              << "cm cu";
    // "ben" and "bob" score the same and fall back to label order; the unread message from u2 does
    // not move bob up.
    QTest::newRow("unread direct message lifts no one") << "@b"
                                                        << "u3 u2";
    QTest::newRow("trimmed and case-folded") << "  GEN  "
                                             << "c1 ct cg";
    QTest::newRow("nothing") << "qqq"
                             << "";
}

void TstFindRules::rank()
{
    QFETCH(QString, field);
    QFETCH(QString, ids);
    // g1 is named "gen-group" so that it would turn up in the "gen" row if group messages were
    // listed.
    const QList<Conversation> conversations{
        conv("c1", {{"name", "general"}}),
        conv("ct", {{"name", "the-general"}}),
        conv("cg", {{"name", "green-energy"}}),
        conv("cr", {{"name", "rocket"}, {"topic", "launch plans"}, {"latest_ts", "900.000001"}}),
        conv("cm", {{"name", "ops-quiet"}, {"is_muted", true}, {"unread_count_display", 4}}),
        conv("cu", {{"name", "ops-corner"}, {"unread_count_display", 2}}),
        conv("d2", {{"kind", "im"}, {"member_ids", QJsonArray{"me", "u2"}}, {"unread_count_display", 1}}),
        conv("g1", {{"kind", "mpim"}, {"name", "gen-group"}, {"member_ids", QJsonArray{"me", "u3", "u4"}}}),
    };
    // The user's own name also starts with "gen", so that row would reveal it if "me" were not
    // left out.
    const Roster users({person("me", "gene me"), person("u2", "bob"), person("u3", "ben"),
                        person("u4", "ann", "zed@example.com")});
    const QuickSwitchIndex index(conversations, users, "me");
    QCOMPARE(describe(index.rank(field)), ids);
}

void TstFindRules::highlights_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("ranges");

    QTest::newRow("prefix") << "gen"
                            << "General"
                            << "0+3";
    // The first "gen" starts at 1, inside a word; the one at 5 follows a hyphen and is the one
    // marked.
    QTest::newRow("word start preferred over first inside match") << "gen"
                                                                  << "agen-gen"
                                                                  << "5+3";
    // g and r are neighbours and form one range, while n at position 4 starts a second.
    QTest::newRow("scattered letters, adjacent ones merged") << "grn"
                                                             << "green-energy"
                                                             << "0+2 4+1";
}

void TstFindRules::highlights()
{
    QFETCH(QString, query);
    QFETCH(QString, candidate);
    QFETCH(QString, ranges);
    const auto m = quickSwitchMatch(query, candidate);
    // Stops the row here when nothing matched, so the next line does not read an empty result.
    QVERIFY(m);
    // The fetched variable hides the helper of the same name, so the helper needs the global
    // qualifier.
    QCOMPARE(::ranges(m->ranges), ranges);
}

void TstFindRules::channelName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    // Covers each kind of character the rule accepts; the 80 and 81 character rows fix the longest
    // length.
    QTest::newRow("letters digits hyphen underscore") << "team_2-ops" << true;
    QTest::newRow("80 characters") << QString(80, 'a') << true;
    QTest::newRow("81 characters") << QString(81, 'a') << false;
    QTest::newRow("empty") << "" << false;
    // Bad names are refused, not repaired: capitals are not lowered and a leading hash is not
    // dropped.
    QTest::newRow("upper case") << "Ops" << false;
    QTest::newRow("space") << "ops team" << false;
    QTest::newRow("hash") << "#ops" << false;
    // This is a lower-case letter in Unicode, so a check built on Unicode letter classes would let
    // it through; the rule wants ASCII.
    QTest::newRow("non-ASCII letter") << QStringLiteral("caf\u00e9") << false;
}

void TstFindRules::channelName()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(isValidChannelName(name), valid);
}

OSTREL_TEST_MAIN(TstFindRules)
#include "tst_find_rules.moc"
