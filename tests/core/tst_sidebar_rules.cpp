// The pure rules behind the sidebar: ordering and filtering, keyboard stepping, the names members
// and conversations go by, the section drag, and undoing one preference change.

#include "member_names.h"
#include "prefs_changes.h"
#include "sidebar_order.h"
#include "support/test_main.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace ostrel;

namespace {

// Builds a conversation from only the fields a test cares about; what is left out takes whatever
// Conversation::fromJson gives for a missing key. The id is inserted last and would replace one in
// the fields.
Conversation conv(const QString& id, QJsonObject fields = {})
{
    fields.insert("id", id);
    return Conversation::fromJson(fields);
}

// Reduces a list to its ids in the same order, so that a failed comparison shows short texts
// instead of whole records.
QStringList ids(const QList<Conversation>& list)
{
    QStringList out;
    for (const auto& c : list)
        out.append(c.id());
    return out;
}

// a..e: a read channel, an empty one, a muted direct message with unread messages (not unread), a
// muted channel with a badge (unread), and an unread channel whose latest ts cannot be read.
QList<Conversation> sidebarFixture()
{
    // By recency this gives c (500.000001), a (300.000001), d (100.5), then b and e, which both
    // count as 0. The unread ones are d, through its badge, and e. The expected lists in
    // order_data() all follow from these values.
    return {
        conv("a", {{"name", "beta"}, {"latest_ts", "300.000001"}}),
        conv("b", {{"name", "Alpha"}}),
        conv("c", {{"kind", "im"},
                   {"member_ids", QJsonArray{"u1", "u2"}},
                   {"latest_ts", "500.000001"},
                   {"unread_count_display", 2},
                   {"is_muted", true}}),
        conv("d", {{"name", "gamma"}, {"latest_ts", "100.5"}, {"badge_count", 1}, {"is_muted", true}}),
        conv("e", {{"name", "delta"}, {"latest_ts", "x"}, {"unread_count_display", 1}}),
    };
}

// One member for each way a name can be missing: u1 has no real name, u2 has everything, u3 has
// only an email, and u4 has a real name but no display name.
Roster roster()
{
    return Roster({
        User::fromJson({{"id", "u1"}, {"display_name", "me"}, {"email", "me@x.org"}}),
        User::fromJson(
            {{"id", "u2"}, {"display_name", "ann"}, {"real_name", "Ann Lee"}, {"email", "ann@x.org"}}),
        User::fromJson({{"id", "u3"}, {"email", "bo@x.org"}}),
        User::fromJson({{"id", "u4"}, {"real_name", "Dee Full"}, {"email", "dee@y.org"}}),
    });
}

// The label function handed to the sorting code. It sees the list as u1, so a direct message
// between u1 and u2 is labelled "ann".
QString label(const Conversation& c)
{
    // Kept static because sorting asks for labels many times, and the roster is the same each
    // time.
    static const Roster members = roster();
    return conversationLabel(c, members, "u1");
}

// The starting order for the section drag, and also what a default DisplayPrefs is expected to
// give back for its sections in the rollback test.
const QStringList kDefaultOrder{"starred", "channels", "dms", "apps"};

} // namespace

// Most rules are checked by a pair of slots, one filling rows and one running them. The rows use
// plain types, with -1 or an empty list standing for "no result", and the test turns an empty
// optional into the same value before comparing.
class TstSidebarRules : public QObject
{
    // Points to the table of changes inside keptOrderFollowsChanges_data(), which sets it before
    // the first row runs. The rows carry only an index into that table, so the functions need not
    // be a test column type.
    const std::vector<std::pair<const char*, std::function<void(QList<Conversation>&)>>>* m_changes = nullptr;

    Q_OBJECT

private slots:
    void compareDecimal_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");

        // At this size neighbouring doubles are about 0.00000024 apart, so both texts would become
        // the same number. They must be compared digit by digit.
        QTest::newRow("nanoseconds apart, beyond a double") << "1700000000.000000002"
                                                            << "1700000000.000000001" << 1;
        // Comparing as plain text would put 9.99 first, since the character 9 is above 1. The
        // length of the whole part has to be weighed before its digits.
        QTest::newRow("longer whole part is larger") << "10.5"
                                                     << "9.99" << 1;
        // Fraction digits are compared by place: 5 against 4 decides. Read as whole numbers, 5
        // would wrongly be below 49.
        QTest::newRow("shorter fraction") << "1.5"
                                          << "1.49" << 1;
        QTest::newRow("trailing zeros") << "1.50"
                                        << "1.5" << 0;
        QTest::newRow("leading zeros") << "007"
                                       << "7" << 0;
        QTest::newRow("point first") << ".5"
                                     << "0.5" << 0;
        QTest::newRow("point last") << "1."
                                    << "1" << 0;
        QTest::newRow("empty is zero") << ""
                                       << "0.000" << 0;
        // Text that is no decimal number counts as zero, just as an empty one does, so comparing
        // never fails and such entries tie with each other.
        QTest::newRow("unreadable is zero") << "abc"
                                            << "" << 0;
        // If the exponent were read, this would be 100000 and not equal to zero. The rows after it
        // hold to the same strictness for a leading space and a lone point.
        QTest::newRow("exponent is unreadable") << "1e5"
                                                << "0" << 0;
        QTest::newRow("space is unreadable") << " 1"
                                             << "" << 0;
        QTest::newRow("a lone point is unreadable") << "."
                                                    << "" << 0;
        QTest::newRow("zero below any positive") << ""
                                                 << "0.001" << -1;
        // An unreadable text is zero and not the lowest value, so a negative number still comes
        // below it.
        QTest::newRow("negatives below zero") << "-1"
                                              << "x" << -1;
        // Below zero the larger magnitude is the smaller number, so the digit comparison has to be
        // turned round.
        QTest::newRow("negatives by magnitude") << "-2"
                                                << "-1.5" << -1;
        QTest::newRow("minus zero is zero") << "-0.0"
                                            << "" << 0;
    }
    void compareDecimal()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(compareDecimalText(a, b), expected);
        // Swapping the sides must give the opposite sign, which a sort depends on. It also fixes
        // the result to exactly -1, 0 or 1, as the rows state it.
        QCOMPARE(compareDecimalText(b, a), -expected);
    }

    // The stored names, both ways; any other text is no mode, read as the default.
    void sortNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("parsed"); // -1: no mode
        QTest::addColumn<int>("read");
        QTest::newRow("alphabetical")
            << "alphabetical" << int(SidebarSort::alphabetical) << int(SidebarSort::alphabetical);
        QTest::newRow("recent") << "recent" << int(SidebarSort::recent) << int(SidebarSort::recent);
        QTest::newRow("unread") << "unread" << int(SidebarSort::unread) << int(SidebarSort::unread);
        // The stored names are matched with their case, so "Unread" is no mode and is read as
        // recent.
        QTest::newRow("other case") << "Unread" << -1 << int(SidebarSort::recent);
        QTest::newRow("empty") << "" << -1 << int(SidebarSort::recent);
        QTest::newRow("unknown") << "sideways" << -1 << int(SidebarSort::recent);
    }
    void sortNames()
    {
        QFETCH(QString, name);
        QFETCH(int, parsed);
        QFETCH(int, read);
        const auto mode = parseSidebarSort(name);
        // The two readers differ on purpose: parsing reports an unknown name as empty, while
        // sidebarSortFromName always gives a mode.
        QCOMPARE(mode ? int(*mode) : -1, parsed);
        QCOMPARE(int(sidebarSortFromName(name)), read);
        // Only a name that was recognised can be written back, and it must come out unchanged.
        if (mode)
            QCOMPARE(sidebarSortName(*mode), name);
    }

    // Each row sorts the same fixture, so a difference between two rows comes from the filter
    // alone.
    void order_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<bool>("hideMuted");
        QTest::addColumn<bool>("unreadsOnly");
        QTest::addColumn<QStringList>("active"); // empty: the active-only filter is off
        QTest::addColumn<QStringList>("expected");

        // Recency ties (b and e both count as 0) keep the server's order.
        QTest::newRow("recent") << "recent" << false << false << QStringList{}
                                << QStringList{"c", "a", "d", "b", "e"};
        QTest::newRow("unknown mode sorts by recency")
            << "sideways" << false << false << QStringList{} << QStringList{"c", "a", "d", "b", "e"};
        // The unread group is d (100.5) then e (0), and the rest follow by recency as c, a, b.
        // Although c has two unread messages, it is muted and has no badge, so it stays in the
        // second group.
        QTest::newRow("unread first, then recency")
            << "unread" << false << false << QStringList{} << QStringList{"d", "e", "c", "a", "b"};
        // alpha, ann (the direct message's member), beta, delta, gamma.
        QTest::newRow("alphabetical, lower-cased labels")
            << "alphabetical" << false << false << QStringList{} << QStringList{"b", "c", "a", "e", "d"};
        // Both c and d are muted and drop out. The badge on d does not save it from this filter.
        QTest::newRow("hide muted") << "recent" << true << false << QStringList{}
                                    << QStringList{"a", "b", "e"};
        QTest::newRow("unreads only: the badge counts even when muted")
            << "recent" << false << true << QStringList{} << QStringList{"d", "e"};
        // The filter only takes away: the sort order is kept, and the id zz, which no conversation
        // has, adds nothing.
        QTest::newRow("active only") << "recent" << false << false << QStringList{"a", "c", "e", "zz"}
                                     << QStringList{"c", "a", "e"};
        // The filters are combined: unreads only leaves d and e, both of which are active, and
        // hiding the muted then removes d.
        QTest::newRow("every filter")
            << "unread" << true << true << QStringList{"d", "e"} << QStringList{"e"};
    }
    void order()
    {
        QFETCH(QString, sort);
        QFETCH(bool, hideMuted);
        QFETCH(bool, unreadsOnly);
        QFETCH(QStringList, active);
        QFETCH(QStringList, expected);
        // The filter holds a pointer to this set, so the set must be a named variable that lives
        // until the sorting is done.
        const QSet<QString> activeIds(active.cbegin(), active.cend());
        // An empty column passes a null pointer, which means no filter. A pointer to an empty set
        // would be a different request.
        const SidebarFilter filter{sidebarSortFromName(sort), hideMuted, unreadsOnly,
                                   active.isEmpty() ? nullptr : &activeIds};
        QCOMPARE(ids(sidebarOrder(sidebarFixture(), filter, label)), expected);
    }

    // Labels differing only in case are equal and keep the server's order; a direct message sorts by
    // its members' names, not by its (empty) channel name.
    void alphabeticalTiesAndDirectMessages()
    {
        // The three spellings of zed tie once lower-cased. Their ids are not in sorted order, so a
        // tie broken by id would put z0 first and fail. The group is labelled "ann", since u1 is
        // the viewer, and so comes before them.
        const QList<Conversation> list{conv("z1", {{"name", "Zed"}}), conv("z2", {{"name", "zed"}}),
                                       conv("dm", {{"kind", "mpim"}, {"member_ids", QJsonArray{"u2", "u1"}}}),
                                       conv("z0", {{"name", "ZED"}})};
        QCOMPARE(ids(sidebarOrder(list, {SidebarSort::alphabetical}, label)),
                 QStringList({"dm", "z1", "z2", "z0"}));
    }

    // The kept order, after in-place changes and after changes that reshape the list, is always the
    // order computed afresh, records included.
    void keptOrderFollowsChanges_data()
    {
        using Change = std::function<void(QList<Conversation>&)>;
        QTest::addColumn<int>("change");
        // Static so that the table is still there after this function returns; the test reads it
        // later through m_changes.
        static const std::vector<std::pair<const char*, Change>> changes{
            {"a new message puts a conversation first",
             [](QList<Conversation>& l) { l[1] = l[1].copyWith({.latestTs = "900.000001"}); }},
            {"read: it leaves the unreads",
             [](QList<Conversation>& l) { l[4] = l[4].copyWith({.lastRead = "1.0", .unreadDisplay = 0}); }},
            {"a badge makes it unread",
             [](QList<Conversation>& l) { l[0] = l[0].copyWith({.badgeCount = 3}); }},
            {"only the read marker moves",
             [](QList<Conversation>& l) { l[0] = l[0].copyWith({.lastRead = "7.0"}); }},
            {"two at once, one moving down",
             [](QList<Conversation>& l) {
                 // Two records change in one step and cross each other: c falls from 500.000001 to
                 // 1.0 while d climbs from 100.5 to 999 and loses the badge that made it unread.
                 l[2] = l[2].copyWith({.latestTs = "1.0"});
                 l[3] = l[3].copyWith({.badgeCount = 0, .latestTs = "999"});
             }},
            {"renamed by a reload",
             [](QList<Conversation>& l) {
                 // The whole record is replaced, not copied with a change, so the latest_ts is
                 // gone as well. The conversation moves by label and by recency.
                 l[0] = conv("a", {{"name", "zzz"}});
             }},
            {"reloaded in another order", [](QList<Conversation>& l) { l.swapItemsAt(0, 3); }},
            {"one gone", [](QList<Conversation>& l) { l.removeAt(2); }},
            {"one more",
             [](QList<Conversation>& l) {
                 // At 400 the new conversation falls between c (500.000001) and a (300.000001), so
                 // it has to be placed in the middle rather than at an end.
                 l.append(conv("f", {{"name", "epsilon"}, {"latest_ts", "400"}}));
             }},
            {"every conversation changed",
             [](QList<Conversation>& l) {
                 // Gives distinct times in scattered order: 0.5, 37.5, 74.5, 10.5 and so on. As
                 // 101 is prime and the list has fewer entries than that, no two of them repeat.
                 for (qsizetype i = 0; i < l.size(); ++i)
                     l[i] = l[i].copyWith({.latestTs = QStringLiteral("%1.5").arg((i * 37) % 101)});
             }},
        };
        for (int i = 0; i < int(changes.size()); ++i)
            QTest::newRow(changes[size_t(i)].first) << i;
        // Without this the test would read a null pointer. It works because Qt Test calls the data
        // slot on the same object before the first row.
        m_changes = &changes;
    }
    void keptOrderFollowsChanges()
    {
        QFETCH(int, change);
        // Includes f, so that the appended conversation passes the active filter, and leaves out
        // c, so that some changes touch a conversation the filter hides.
        const QSet<QString> active{"a", "b", "d", "e", "f", "n3"};
        const QList<SidebarFilter> filters{{SidebarSort::recent},
                                           {SidebarSort::unread},
                                           {SidebarSort::alphabetical},
                                           {SidebarSort::recent, true, true},
                                           {SidebarSort::alphabetical, false, false, &active}};
        for (const SidebarFilter& filter : filters) {
            // A new cache for each filter, so that no order kept for one filter can help or spoil
            // the next.
            SidebarOrderCache cache;
            // The fixture and enough channels after it that changing all of them is a large batch.
            QList<Conversation> list = sidebarFixture();
            // The names repeat every 7 and the times every 5, so there are many ties: n0 and n7
            // are both N0, and n0 and n5 both have the time 0. The kept order must settle them by
            // list position, as a fresh sort does. With the fixture the list has 100
            // conversations.
            for (int i = 0; i < 95; ++i)
                list.append(conv(QStringLiteral("n%1").arg(i), {{"name", QStringLiteral("N%1").arg(i % 7)},
                                                                {"latest_ts", QString::number(i % 5)}}));
            // This call fills the cache from the unchanged list and must already agree with a
            // fresh sort. Leaving it out would give the later call no earlier order to work from.
            QCOMPARE(ids(cache.order(list, filter, label, false)), ids(sidebarOrder(list, filter, label)));
            // Changes the same list object the cache was filled from, as one step between the two
            // calls.
            m_changes->at(size_t(change)).second(list);
            const QList<Conversation> kept = cache.order(list, filter, label, true);
            const QList<Conversation> fresh = sidebarOrder(list, filter, label);
            // The ids are compared first because their difference is readable when the order is
            // wrong.
            QCOMPARE(ids(kept), ids(fresh));
            // Compares whole records. When only the read marker moves, the order can stay the same
            // while the cache still holds the old record, which the ids would not show.
            QVERIFY(kept == fresh);
        }
    }

    void unreadStep_data()
    {
        QTest::addColumn<QStringList>("kinds"); // r: read, u: unread, m: muted unread, b: muted badge
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("expected"); // -1: nothing

        // By index the unread ones are 1, which is plainly unread, and 4, which is muted with a
        // badge. The muted one at 3 does not count.
        const QStringList mixed{"r", "u", "r", "m", "b"};
        QTest::newRow("next") << mixed << 0 << 1 << 1;
        // From 1 the step passes 2 (read) and 3 (muted, no badge) and stops at 4.
        QTest::newRow("skips the muted one without a badge") << mixed << 1 << 1 << 4;
        QTest::newRow("wraps forwards") << mixed << 4 << 1 << 1;
        QTest::newRow("wraps backwards") << mixed << 1 << -1 << 4;
        QTest::newRow("no selection starts at the first") << mixed << -1 << 1 << 1;
        QTest::newRow("no selection starts at the last") << mixed << -1 << -1 << 4;
        // An index past the end of the five conversations is treated as no selection, so the step
        // starts at the first unread one.
        QTest::newRow("selection not listed") << mixed << 9 << 1 << 1;
        // The search goes once round and comes back to where it started, so the selected
        // conversation is a valid answer and not "nothing".
        QTest::newRow("only the selected one is unread") << QStringList{"r", "u", "r"} << 1 << 1 << 1;
        QTest::newRow("nothing unread") << QStringList{"r", "m", "r"} << 0 << 1 << -1;
        QTest::newRow("no conversations") << QStringList{} << -1 << 1 << -1;
    }
    void unreadStep()
    {
        QFETCH(QStringList, kinds);
        QFETCH(int, selected);
        QFETCH(int, direction);
        QFETCH(int, expected);
        QList<Conversation> list;
        for (const auto& kind : kinds) {
            QJsonObject f;
            // Every kind but r has an unread message, so the muted kind differs from the unread
            // one only by its mute flag.
            if (kind != "r")
                f.insert("unread_count_display", 1);
            if (kind == "m" || kind == "b")
                f.insert("is_muted", true);
            if (kind == "b")
                f.insert("badge_count", 2);
            // The size is read before the append, so each id is the conversation's own index.
            list.append(conv(QString::number(list.size()), f));
        }
        const auto at = unreadStepIndex(list, selected, direction);
        // An empty result becomes -1, which is never a valid index and so cannot hide a wrong
        // answer.
        QCOMPARE(at.value_or(-1), qsizetype(expected));
    }

    void conversationStep_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("expected"); // -1: nothing

        QTest::newRow("next") << 3 << 0 << 1 << 1;
        QTest::newRow("wraps at the end") << 3 << 2 << 1 << 0;
        QTest::newRow("wraps at the start") << 3 << 0 << -1 << 2;
        // No selection counts as standing on the first conversation: one step on gives 1, and one
        // step back wraps to 2. This differs from unreadStep, where no selection can land on the
        // first match itself.
        QTest::newRow("no selection: next is the second") << 3 << -1 << 1 << 1;
        QTest::newRow("no selection: previous is the last") << 3 << -1 << -1 << 2;
        // With a single conversation the step wraps to itself, so the result is 0 and not empty.
        QTest::newRow("one conversation") << 1 << 0 << 1 << 0;
        // An empty list has no index to give in either direction, so the wrap must not be computed
        // from a count of 0.
        QTest::newRow("no conversations") << 0 << -1 << 1 << -1;
        QTest::newRow("no conversations, previous") << 0 << -1 << -1 << -1;
    }
    void conversationStep()
    {
        QFETCH(int, count);
        QFETCH(int, selected);
        QFETCH(int, direction);
        QFETCH(int, expected);
        QCOMPARE(conversationStepIndex(count, selected, direction).value_or(-1), qsizetype(expected));
    }

    void names_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fullName");

        QTest::newRow("display and real name") << "u2"
                                               << "ann"
                                               << "ann"
                                               << "Ann Lee";
        // A known member without a display name gives an empty display text, and only the other
        // two forms fall back to the email.
        QTest::newRow("email when nothing else") << "u3"
                                                 << ""
                                                 << "bo@x.org"
                                                 << "bo@x.org";
        // The short name goes from the display name straight to the email, while the full name
        // takes the real name first. This member tells the two fallbacks apart.
        QTest::newRow("real name without display name") << "u4"
                                                        << ""
                                                        << "dee@y.org"
                                                        << "Dee Full";
        // An id that is not in the roster reads "unknown" in all three forms, unlike a known
        // member whose display name is empty.
        QTest::newRow("unknown") << "zz"
                                 << "unknown"
                                 << "unknown"
                                 << "unknown";
        QTest::newRow("empty id") << ""
                                  << "unknown"
                                  << "unknown"
                                  << "unknown";
        // The bot is not one of the four members in roster(), yet it must be named and not
        // reported as unknown.
        QTest::newRow("the bot") << User::botId() << "OSTREL"
                                 << "OSTREL"
                                 << "OSTREL";
    }
    void names()
    {
        QFETCH(QString, id);
        QFETCH(QString, display);
        QFETCH(QString, name);
        QFETCH(QString, fullName);
        const Roster members = roster();
        QCOMPARE(memberDisplayName(members, id), display);
        QCOMPARE(memberName(members, id, false), name);
        QCOMPARE(memberName(members, id, true), fullName);
    }

    void labels_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QString>("expected");

        // A channel goes by its own name and its members are ignored, although it has some here.
        QTest::newRow("channel") << "channel"
                                 << "general" << QStringList{"u1", "u2"} << "general";
        // The viewer u1 is left out of the label, so only the other member is named.
        QTest::newRow("direct message") << "im"
                                        << "" << QStringList{"u1", "u2"} << "ann";
        // A member without a display name is named by the real name, then the email: never a hole
        // that leaves a stray comma.
        QTest::newRow("group, listed order, real name stands in")
            << "mpim"
            << "" << QStringList{"u4", "u1", "u2"} << "Dee Full, ann";
        QTest::newRow("group, last member named by real name")
            << "mpim"
            << "" << QStringList{"u1", "u2", "u4"} << "ann, Dee Full";
        QTest::newRow("group, email stands in") << "mpim"
                                                << "" << QStringList{"u3", "u2"} << "bo@x.org, ann";
        QTest::newRow("direct message with the bot") << "im"
                                                     << "" << QStringList{"u1", User::botId()} << "OSTREL";
        // A member missing from the roster keeps a place in the label, so the number of names
        // still tells the size of the group.
        QTest::newRow("group with an unknown member") << "mpim"
                                                      << "" << QStringList{"u2", "zz"} << "ann, unknown";
        // Leaving the viewer out would empty this label, so the viewer's own name is used and
        // marked with "(you)".
        QTest::newRow("with oneself") << "im"
                                      << "" << QStringList{"u1"} << "me (you)";
        // The same person listed twice is still a conversation with oneself, so the case cannot be
        // told by counting the members.
        QTest::newRow("with oneself, listed twice") << "im"
                                                    << "" << QStringList{"u1", "u1"} << "me (you)";
    }
    void labels()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QStringList, members);
        QFETCH(QString, expected);
        const auto c =
            conv("x", {{"kind", kind}, {"name", name}, {"member_ids", QJsonArray::fromStringList(members)}});
        QCOMPARE(conversationLabel(c, roster(), "u1"), expected);
    }

    void peopleMatching_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");

        // Spaces around the query are dropped and case is ignored, so this searches for "ann".
        QTest::newRow("display name, trimmed, any case") << "  ANN " << QStringList{"u2"};
        QTest::newRow("real name") << "lee" << QStringList{"u2"};
        QTest::newRow("email, roster order") << "x.org" << QStringList{"u1", "u2", "u3"};
        // After trimming nothing is left to search for. An empty text is contained in any other,
        // so without a rule of its own this would list everybody.
        QTest::newRow("only spaces") << "   " << QStringList{};
        QTest::newRow("no match") << "quux" << QStringList{};
    }
    void peopleMatching()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QStringList found;
        for (const auto& user : membersMatching(roster(), query))
            found.append(user.id());
        QCOMPARE(found, expected);
    }

    // The target is a gap in the list as it was before the move: with four sections, 0 is above
    // the first and 4 is below the last.
    void moveSection_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("expected"); // empty: nothing moves

        QTest::newRow("first to the end") << 0 << 4 << QStringList{"channels", "dms", "apps", "starred"};
        QTest::newRow("last to the top") << 3 << 0 << QStringList{"apps", "starred", "channels", "dms"};
        // Section 1 lies between gaps 1 and 2, so dropping it at either changes nothing. The
        // result is empty rather than an equal order, so a caller can tell that there is nothing
        // to save.
        QTest::newRow("just below itself") << 1 << 2 << QStringList{};
        QTest::newRow("onto itself") << 2 << 2 << QStringList{};
        // The target 10 becomes 4, the gap after the last section, and gives the same order as the
        // first row. A negative target becomes 0 in the same way.
        QTest::newRow("far past the end is clamped")
            << 0 << 10 << QStringList{"channels", "dms", "apps", "starred"};
        QTest::newRow("before the start is clamped")
            << 2 << -5 << QStringList{"dms", "starred", "channels", "apps"};
        // Only the target is clamped. An old index outside the list names no section, so nothing
        // moves.
        QTest::newRow("old index below the list") << -1 << 2 << QStringList{};
        QTest::newRow("old index past the list") << 4 << 0 << QStringList{};
    }
    void moveSection()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, expected);
        QCOMPARE(movedSectionOrder(kDefaultOrder, from, to).value_or(QStringList{}), expected);
    }

    // Undoing one change touches only the keys it sent, and only where they still hold its value.
    void rollbackUndoesOnlyItsOwnChange()
    {
        // The defaults, standing for the preferences as they were before the change was sent.
        const DisplayPrefs before;
        // Fields that are not named here stay unset, which is what separates "not changed" from
        // "changed to false", as showTyping is here.
        const DisplayPrefs::Changes sent{
            .density = "compact", .sectionOrder = QStringList{"dms"}, .showTyping = false};
        // The expected order is neither alphabetical nor that of the fields above; it is the order
        // changedKeys itself gives.
        QCOMPARE(changedKeys(sent), QStringList({"density", "show_typing", "section_order"}));

        // Since then someone turned typing back on and switched the clock.
        const DisplayPrefs current = before.copyWith(sent).copyWith({.clock24h = true, .showTyping = true});
        // The rollback is worked out from three states: density still holds the sent "compact" and
        // goes back to "clean", while typing no longer holds the sent false and is left alone.
        const DisplayPrefs undone = current.copyWith(rollbackOf(before, sent, current));
        QCOMPARE(undone.density(), QString("clean"));
        QCOMPARE(undone.sectionOrder(), kDefaultOrder); // compared in its reconciled form
        QCOMPARE(undone.showTyping(), true);
        // The clock was not part of the sent change, so undoing that change must not bring back
        // its old value.
        QCOMPARE(undone.clock24h(), true);

        // Restricted to one key, the others stay as they are.
        const auto onlyDensity = onlyKeys(sent, {"density"});
        QCOMPARE(changedKeys(onlyDensity), QStringList{"density"});
        const DisplayPrefs partly = current.copyWith(rollbackOf(before, onlyDensity, current));
        QCOMPARE(partly.density(), QString("clean"));
        // The sent list named only dms. In its reconciled form the missing sections follow in
        // their default order, giving dms, starred, channels, apps, and this stays because only
        // density was rolled back.
        QCOMPARE(partly.sectionOrder(), QStringList({"dms", "starred", "channels", "apps"}));
    }
};

OSTREL_TEST_MAIN(TstSidebarRules)
#include "tst_sidebar_rules.moc"
