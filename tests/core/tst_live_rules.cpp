// The pure rules behind the live path: reconnection delays, the socket URL, mention wire form,
// client message ids and the typing signal's pace.

#include "mention_wire.h"
#include "reconnect_delay.h"
#include "socket_url.h"
#include "support/test_main.h"
#include "typing_signal.h"
#include "user.h"
#include "uuid4.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace ostrel;

namespace {

User member(const QString& id, const QString& displayName)
{
    return User::fromJson(QJsonObject{{"id", id}, {"display_name", displayName}});
}

} // namespace

// Tests the live path's rules as functions of their input, with no socket or running timer. Random
// sources and times are passed in, so each run gives the same result. Text rules are checked by
// tables of input and expected wire form, and editable also sends its result back through
// mentionsToWire to prove that editing an unchanged message keeps its mentions. Several slots
// share their name with the function they test, which is why those calls are qualified.
class TstLiveRules : public QObject
{
    Q_OBJECT

private slots:
    // The draw is injected: it reports the range it was asked for and answers a fixed pick.
    void reconnectDelay_data()
    {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<qint64>("ceiling");
        QTest::addColumn<QString>("pick"); // "low", "mid" or "high"
        QTest::addColumn<qint64>("delay");

        // The ceiling doubles from 2000 ms and stops at 30000: attempt 4 would give 32000 and is
        // cut. A negative attempt counts as attempt 0.
        const QList<QPair<int, qint64>> ceilings{{-3, 2000}, {0, 2000},  {1, 4000},  {2, 8000},
                                                 {3, 16000}, {4, 30000}, {5, 30000}, {9, 30000}};
        for (const auto& [attempt, ceiling] : ceilings) {
            // The lowest draw is 0, which the 250 ms floor lifts so that a retry does not follow
            // at once. The explicit qint64 is needed because a streamed value must have the
            // column's exact type.
            QTest::addRow("attempt %d, lowest draw", attempt) << attempt << ceiling << "low" << qint64(250);
            QTest::addRow("attempt %d, highest draw", attempt) << attempt << ceiling << "high" << ceiling;
        }
        // A mid draw answers half the ceiling, 1000 of 2000 here and 8000 of 16000 in the next
        // row. Both are above 250 and come back unchanged.
        QTest::newRow("a draw above the floor is kept") << 0 << qint64(2000) << "mid" << qint64(1000);
        QTest::newRow("the floor applies to small draws") << 3 << qint64(16000) << "mid" << qint64(8000);
    }
    void reconnectDelay()
    {
        QFETCH(int, attempt);
        QFETCH(qint64, ceiling);
        QFETCH(QString, pick);
        QFETCH(qint64, delay);
        // Stays -1 if the function never draws, which no expected ceiling equals, so the last
        // comparison would fail.
        qint64 asked = -1;
        const auto draw = [&](qint64 highest) -> qint64 {
            asked = highest;
            return pick == "low" ? 0 : pick == "high" ? highest : highest / 2;
        };
        // Inside the class the plain name means this slot, so the free function is reached through
        // the global scope.
        QCOMPARE(::reconnectDelay(attempt, draw), delay);
        QCOMPARE(asked, ceiling);
    }

    // With the real random source every delay stays within the floor and the attempt's ceiling, and
    // the whole range gets used.
    void reconnectDelayWithRandomStaysInBounds()
    {
        // A fixed seed repeats the same draws on each run, so the range checks below cannot fail
        // by chance.
        QRandomGenerator random(7);
        for (int attempt : {0, 4, 5}) {
            // Starts above any permitted delay, so the first draw replaces it.
            qint64 lowest = 1 << 30, highest = 0;
            for (int i = 0; i < 4000; ++i) {
                const qint64 d = ::reconnectDelay(attempt, random);
                QVERIFY2(d >= 250 && d <= reconnectCeilingMs(attempt), qPrintable(QString::number(d)));
                lowest = std::min(lowest, d);
                highest = std::max(highest, d);
            }
            // Exactly 250 is reached because every draw from 0 to 250 ends up on the floor. With a
            // ceiling of 30000 that is about 33 of 4000 draws.
            QCOMPARE(lowest, qint64(250));
            // The largest delay must pass nine tenths of the ceiling, 1800 of 2000 or 27000 of
            // 30000, which a range that is too narrow would miss.
            QVERIFY(highest > reconnectCeilingMs(attempt) * 9 / 10);
        }
    }

    void socketUrl_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("url");
        QTest::newRow("http") << "http://127.0.0.1:8001"
                              << "abc"
                              << "ws://127.0.0.1:8001/kavro/ws?token=abc";
        // https has to become wss, so an encrypted server address keeps an encrypted socket.
        QTest::newRow("https") << "https://chat.example"
                               << "abc"
                               << "wss://chat.example/kavro/ws?token=abc";
        // The scheme changes but the host, which also begins with http, must not.
        QTest::newRow("only the first http") << "http://http.example"
                                             << "t"
                                             << "ws://http.example/kavro/ws?token=t";
        // Unescaped, the & would start a second query item and the # would cut the rest off as a
        // fragment.
        QTest::newRow("token cannot add query items") << "http://h"
                                                      << "a&b=c #d"
                                                      << "ws://h/kavro/ws?token=a%26b%3Dc%20%23d";
    }
    void socketUrl()
    {
        QFETCH(QString, base);
        QFETCH(QString, token);
        QFETCH(QString, url);
        // The fully encoded form shows the escapes as they are sent; the default form may decode
        // some, such as %20, and hide a difference.
        QCOMPARE(realtimeSocketUrl(base, token).toString(QUrl::FullyEncoded), url);
    }

    void toWire_data()
    {
        QTest::addColumn<QStringList>("names"); // display names of members u0, u1, ...
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("wire");

        const QStringList annAndAnna{"ann", "anna"};
        // ann comes first in the list, so taking the first name that fits would turn "@anna" into
        // a mention of ann followed by "a".
        QTest::newRow("longer name wins") << annAndAnna << "@anna and @ann"
                                          << "<@u1> and <@u0>";
        // A name need not end at a word boundary: with no anna among the members, "@anna" mentions
        // ann and leaves the last "a" as text.
        QTest::newRow("no boundary after the name") << QStringList{"ann"} << "@anna!"
                                                    << "<@u0>a!";
        QTest::newRow("case-sensitive") << QStringList{"ann"} << "@Ann"
                                        << "@Ann";
        QTest::newRow("start of text and after punctuation") << QStringList{"ann"} << "@ann,(@ann) \n@ann"
                                                             << "<@u0>,(<@u0>) \n<@u0>";
        // What counts is the character before the @. A letter there means an address, even though
        // "example" is a member's name.
        QTest::newRow("an address stays an address") << QStringList{"example"} << "ann@example.com"
                                                     << "ann@example.com";
        QTest::newRow("after a digit or underscore") << QStringList{"ann"} << "1@ann _@ann"
                                                     << "1@ann _@ann";
        QTest::newRow("after a non-latin letter") << QStringList{"ann"} << "é@ann"
                                                  << "é@ann";
        QTest::newRow("special mentions") << QStringList{} << "@here @channel @everyone"
                                          << "<!here> <!channel> <!everyone>";
        QTest::newRow("special mention inside an address") << QStringList{} << "ops@here.example"
                                                           << "ops@here.example";
        // Members are tried before the special words, so a person called "here" can still be
        // mentioned.
        QTest::newRow("member named here wins") << QStringList{"here"} << "@here"
                                                << "<@u0>";
        // An empty name would fit after any @, so the lone @ must stay as typed. Skipping that
        // member does not shift the ids: bo is still u1.
        QTest::newRow("members without a name are never matched") << QStringList{"", "bo"} << "@ @bo"
                                                                  << "@ <@u1>";
        QTest::newRow("inline code") << QStringList{"ann"} << "`@ann` @ann `x@ann`"
                                     << "`@ann` <@u0> `x@ann`";
        // A backtick with no partner on its line is plain text, so the mention after it is
        // converted.
        QTest::newRow("unclosed backtick is not code") << QStringList{"ann"} << "`@ann"
                                                       << "`<@u0>";
        // As the renderer reads it: the second backtick opens the span, the third closes it.
        QTest::newRow("double backtick") << QStringList{"ann"} << "`` @ann `@ann`"
                                         << "`` @ann `<@u0>`";
        QTest::newRow("code span ends at the line") << QStringList{"ann"} << "`a\n@ann` b"
                                                    << "`a\n<@u0>` b";
        // The opening fence may carry a language word and the closing one may be indented;
        // conversion resumes on the line after it.
        QTest::newRow("fenced block") << QStringList{"ann"} << "@ann\n```sh\nping @ann\n  ```\n@ann @here"
                                      << "<@u0>\n```sh\nping @ann\n  ```\n<@u0> <!here>";
        QTest::newRow("unclosed fence runs to the end") << QStringList{"ann"} << "@ann\n ```\n@ann @here"
                                                        << "<@u0>\n ```\n@ann @here";
        // Here u1 is named "u0". A second pass over the result would find "@u0" inside "<@u0>" and
        // replace it again, so the text must be converted in one pass.
        QTest::newRow("wire form is never matched again") << QStringList{"ann", "u0"} << "@ann"
                                                          << "<@u0>";
        QTest::newRow("names with spaces and unicode")
            << QStringList{"Chloé M", "Chloé"} << "hi @Chloé M and @Chloé"
            << "hi <@u0> and <@u1>";
    }
    void toWire()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, text);
        QFETCH(QString, wire);
        QList<User> members;
        // The position in the list becomes the id, which is how a row's <@u1> refers to its second
        // name.
        for (qsizetype i = 0; i < names.size(); ++i)
            members.append(member(QStringLiteral("u%1").arg(i), names.at(i)));
        QCOMPARE(mentionsToWire(text, members), wire);
    }

    void editable_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown"); // in the edit box; mentionsToWire must give `stored` back
        QTest::newRow("member mention") << "hi <@u0>, see <@u1>"
                                        << "hi @ann, see @Chloé M";
        QTest::newRow("special mentions") << "<!here> <!channel> <!everyone>"
                                          << "@here @channel @everyone";
        // Decoding happens once per entity: "&amp;lt;" becomes "&lt;" and not "<", so text that
        // spells out an entity keeps its meaning.
        QTest::newRow("entities decoded") << "a &lt; b &amp;&amp; c &gt; d &amp;lt;"
                                          << "a < b && c > d &lt;";
        // No name is known for u9, so the wire form is left as it is and survives the way back.
        QTest::newRow("unknown member stays") << "ask <@u9>"
                                              << "ask <@u9>";
        // mentionsToWire does not touch code, so a name shown there could not be turned back into
        // its wire form.
        QTest::newRow("in code stays") << "`<@u0>` <@u0>\n```\n<!here>\n```"
                                       << "`<@u0>` @ann\n```\n<!here>\n```";
        // Shown as "x@ann" it would be lost on sending, since an @ after a letter is not read as a
        // mention.
        QTest::newRow("after a letter stays") << "x<@u0>"
                                              << "x<@u0>";
        QTest::newRow("unclosed bracket") << "<@u0 &lt;"
                                          << "<@u0 <";
    }
    void editable()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        const QList<User> members{member(QStringLiteral("u0"), QStringLiteral("ann")),
                                  member(QStringLiteral("u1"), QStringLiteral("Chloé M"))};
        QCOMPARE(editableText(stored, members), shown);
        // Rows with entities are checked in one direction; the others must return to the stored
        // text exactly.
        if (!stored.contains(u'&'))
            QCOMPARE(mentionsToWire(shown, members), stored);
    }

    void linksToWire_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("wire");

        // The query and fragment belong to the link, and its & is passed through without being
        // escaped.
        QTest::newRow("bare address") << "see https://ex.com/a?b=1&c=2#d now"
                                      << "see <https://ex.com/a?b=1&c=2#d> now";
        // The scheme is matched in any case but written back as typed.
        QTest::newRow("http, any case, at the start") << "HTTP://ex.com"
                                                      << "<HTTP://ex.com>";
        QTest::newRow("two on two lines") << "http://a.io\nhttps://b.io/x"
                                          << "<http://a.io>\n<https://b.io/x>";
        // A full stop or other closing punctuation ends the sentence, not the address, so it is
        // left after the bracket.
        QTest::newRow("trailing punctuation stays outside")
            << "go to https://ex.com/a. Or https://ex.com!?"
            << "go to <https://ex.com/a>. Or <https://ex.com>!?";
        // The closing parenthesis has no opening one inside the address and is left out; in the
        // next row the pair is complete and stays in.
        QTest::newRow("in parentheses") << "(https://ex.com/a)"
                                        << "(<https://ex.com/a>)";
        QTest::newRow("balanced parenthesis kept") << "https://en.wiki.org/A_(b)"
                                                   << "<https://en.wiki.org/A_(b)>";
        QTest::newRow("bold marker stays outside") << "*https://ex.com*"
                                                   << "*<https://ex.com>*";
        // Wrapping these again would nest the brackets, so links already in wire form, with or
        // without a label, pass through unchanged.
        QTest::newRow("already a link") << "<https://ex.com> <https://ex.com|site> <@u1>"
                                        << "<https://ex.com> <https://ex.com|site> <@u1>";
        QTest::newRow("inline code and fences") << "`https://ex.com`\n```\nhttps://ex.com\n```"
                                                << "`https://ex.com`\n```\nhttps://ex.com\n```";
        QTest::newRow("inside a word") << "xhttps://ex.com"
                                       << "xhttps://ex.com";
        // Something must follow the scheme for it to be a link, and ftp is not among the schemes
        // converted.
        QTest::newRow("scheme alone") << "https:// and ftp://ex.com"
                                      << "https:// and ftp://ex.com";
        // An angle bracket ends the address, since it would otherwise break the brackets put
        // around it.
        QTest::newRow("ends at an angle bracket") << "https://ex.com<b"
                                                  << "<https://ex.com><b";
    }
    void linksToWire()
    {
        QFETCH(QString, text);
        QFETCH(QString, wire);
        // Qualified because the slot's own name hides the function.
        QCOMPARE(ostrel::linksToWire(text), wire);
    }

    void uuid4Layout()
    {
        // All-ones and all-zeros bytes show exactly which bits the version and variant force.
        QCOMPARE(uuid4([] { return quint8(0xFF); }), QString("ffffffff-ffff-4fff-bfff-ffffffffffff"));
        QCOMPARE(uuid4([] { return quint8(0x00); }), QString("00000000-0000-4000-8000-000000000000"));
        quint8 next = 0;
        // Counting bytes show that they are used in order and where bits are forced: the seventh,
        // 06, becomes 46 and the ninth, 08, becomes 88.
        QCOMPARE(uuid4([&] { return next++; }), QString("00010203-0405-4607-8809-0a0b0c0d0e0f"));

        // The third group must start with the version digit 4 and the fourth with 8, 9, a or b,
        // whose top two bits are the variant. The anchors refuse extra characters.
        static const QRegularExpression layout(
            "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        QRandomGenerator random(1);
        QSet<QString> seen;
        for (int i = 0; i < 10000; ++i) {
            const QString id = uuid4(random);
            QVERIFY2(layout.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // The set drops duplicates, so its size reaches 10000 just when no id came up twice.
        QCOMPARE(seen.size(), 10000);
    }

    void typingSignalPace_data()
    {
        QTest::addColumn<qint64>("sinceLastMs");
        QTest::addColumn<bool>("due");
        QTest::newRow("just sent") << qint64(0) << false;
        // With the next row this fixes the limit: 2999 ms is too soon and exactly 3000 ms is
        // enough.
        QTest::newRow("2.999 s later") << qint64(2999) << false;
        QTest::newRow("3 s later") << qint64(3000) << true;
        QTest::newRow("much later") << qint64(60000) << true;
        // A last signal that lies in the future counts as due; otherwise typing signals would stop
        // until the clock caught up.
        QTest::newRow("clock set back") << qint64(-10000) << true;
    }
    void typingSignalPace()
    {
        QFETCH(qint64, sinceLastMs);
        QFETCH(bool, due);
        // A fixed moment in UTC keeps the machine's clock and time zone out of the result.
        const QDateTime last = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
        QCOMPARE(typingSignalDue(last, last.addMSecs(sinceLastMs)), due);
        // Nothing was ever sent: the first signal always goes out.
        QVERIFY(typingSignalDue(QDateTime::fromSecsSinceEpoch(0, Qt::UTC), last));
    }
};

OSTREL_TEST_MAIN(TstLiveRules)
#include "tst_live_rules.moc"
