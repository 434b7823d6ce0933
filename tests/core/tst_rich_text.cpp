// Message text markup: inline runs, blocks, search-hit headlines and code highlighting.

#include "code_language.h"
#include "inline_markup.h"
#include "rich_text.h"
#include "roster.h"
#include "user.h"

#include "emoji_shortcodes.h"
#include "support/test_main.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace ostrel;

namespace {

// Checks how message text is split into inline runs, blocks, search headlines and code tokens by
// writing each result as a short string and comparing it with the expected one. The describe()
// overloads build these strings, and the one for inline runs also proves that the runs cover the
// text without gaps. For random texts the expectation comes from referencePositions(), a second
// reading of the rules with regular expressions. Mentions resolve through one shared roster that
// holds a single member, whose id is this constant.
const QString kAnnId = QStringLiteral("0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d");
// The character lies outside the basic plane and takes two UTF-16 units in a QString, so it is
// built from UTF-32.
const QString kTada = QString::fromUcs4(U"\U0001F389");

// Built once, on the first call, and shared by all descriptions. Ann is its only member, so her id
// shows as "@Ann" and any other well-formed id as "@unknown".
const Roster& roster()
{
    static const Roster r({User::fromJson({{"id", kAnnId}, {"display_name", "Ann"}})});
    return r;
}

// These names appear in the expected strings and must also equal the kinds listed in
// referencePositions(), since the random test compares the two outputs as text.
QString kindName(InlineKind kind)
{
    switch (kind) {
    case InlineKind::plain:
        return "plain";
    case InlineKind::emoji:
        return "emoji";
    case InlineKind::mention:
        return "mention";
    case InlineKind::broadcast:
        return "broadcast";
    case InlineKind::link:
        return "link";
    case InlineKind::bareLink:
        return "bare";
    case InlineKind::bold:
        return "bold";
    case InlineKind::italic:
        return "italic";
    case InlineKind::strike:
        return "strike";
    case InlineKind::code:
        return "code";
    case InlineKind::colorCode:
        return "color";
    case InlineKind::mark:
        return "mark";
    }
    // Reached only for a value outside the enumerators above. With no default case in the switch,
    // a compiler can warn when a new kind has no name yet.
    return "?";
}

// "kind:shown text" per run, joined by "|". Also checks that the runs cover the text end to end.
QString describe(QStringView text, std::span<const InlineRun> runs)
{
    QStringList out;
    qint32 at = 0;
    for (const InlineRun& run : runs) {
        // Each run must start where the one before ended and hold at least one character. A break
        // is returned as text, so it shows up as a mismatch in the caller's comparison.
        if (run.start != at || run.end <= run.start)
            return QStringLiteral("gap or overlap at %1").arg(at);
        at = run.end;
        // A run inside a search mark that keeps its own kind gets the prefix "mark+", while plain
        // marked text has the kind "mark" itself. The roster is passed so that mentions show
        // names.
        out << (run.marked ? QStringLiteral("mark+") : QString()) + kindName(run.kind) + u':' +
                   inlineRunText(text, run, roster());
    }
    // Catches runs that stop short of the end, or an empty result for a text that is not empty. An
    // empty text with no runs passes and gives an empty string.
    if (at != text.size())
        return QStringLiteral("runs end at %1 of %2").arg(at).arg(text.size());
    return out.join(u'|');
}

// Writes each block as its kind with its text in brackets, such as "quote[a] list[-:b]". Inline
// runs are left out here, so block tests show the text with its markup still in it.
QString describe(const RichText& rich)
{
    QStringList out;
    for (const RichBlock& b : rich.blocks()) {
        switch (b.kind()) {
        case RichBlockKind::paragraph:
            out << "para[" + rich.text(b).toString() + "]";
            break;
        case RichBlockKind::quote:
            out << "quote[" + rich.text(b).toString() + "]";
            break;
        case RichBlockKind::code:
            out << "code(" + rich.language(b).toString() + ")[" + rich.text(b).toString() + "]";
            break;
        case RichBlockKind::list: {
            QStringList items;
            // A numbered item shows its number as the parser kept it, so "007" stays "007".
            // Bullets all show as "-", whichever character was typed.
            for (const RichListItem& item : rich.items(b))
                items << (item.isNumbered() ? rich.number(item).toString() : QStringLiteral("-")) + u':' +
                             rich.text(item).toString();
            out << "list[" + items.join(u'|') + "]";
            break;
        }
        }
    }
    return out.join(u' ');
}

// Lists only the tokens. The text between them is not checked, since ordinary code belongs to no
// token.
QString describe(QStringView code, const QList<CodeToken>& tokens)
{
    QStringList out;
    for (const CodeToken& t : tokens) {
        // Indexed by the numeric value of the token kind, so the order of these names must follow
        // the order of that enum.
        static const char* const names[] = {"comment", "string", "number", "keyword"};
        out << QString::fromLatin1(names[int(t.kind)]) + u':' +
                   code.sliced(t.start, t.end - t.start).toString();
    }
    return out.join(u'|');
}

// "kind@start-end/textStart-textEnd" per run.
QString positions(const QList<InlineRun>& runs)
{
    QStringList out;
    for (const InlineRun& r : runs)
        out << QStringLiteral("%1@%2-%3/%4-%5")
                   .arg(kindName(r.kind))
                   .arg(r.start)
                   .arg(r.end)
                   .arg(r.textStart)
                   .arg(r.textEnd);
    return out.join(u' ');
}

// The inline rules run with the regular expressions they are written in: the markup pattern (with a
// shortcode alternative that shields its inside) over the text, the shortcode pattern over the plain
// text between its matches.
QString referencePositions(const QString& text)
{
    // Alternatives are tried from left to right at each position, so a labelled link is tested
    // before a bare one. The groups count 1 and 2 for mentions and broadcasts, 3 and 4 for a
    // link's target and label, 5 for a bare link, 6 to 9 for emphasis and code, 10 for colours and
    // 11 for the shortcode.
    static const QRegularExpression markup(QStringLiteral(
        R"(<@([0-9a-fA-F-]{36})>|<!(here|channel|everyone)>|<([^>|]+)\|([^>]+)>|<(https?://[^>]+)>|)"
        R"(\*([^*]+)\*|_([^_]+)_|~([^~]+)~|`([^`]+)`|#([0-9a-fA-F]{6}|[0-9a-fA-F]{3})(?![0-9a-fA-F])|)"
        R"((:[a-z0-9_+\-]+:))"));
    static const QRegularExpression shortcode(QStringLiteral(R"(:([a-z0-9_+\-]+):)"));
    // Runs parallel to textGroup below: the same index names a kind and the group holding the text
    // it shows.
    static const char* const kinds[] = {"mention", "broadcast", "link", "bare", "bold",
                                        "italic",  "strike",    "code", "color"};
    // A link shows group 4, its label, and not the target in group 3. The colour uses group 0, the
    // whole match, because its "#" is part of the text shown.
    static const int textGroup[] = {1, 2, 4, 5, 6, 7, 8, 9, 0};

    QStringList out;
    const auto add = [&](const char* kind, qsizetype s, qsizetype e, qsizetype ts, qsizetype te) {
        out << QStringLiteral("%1@%2-%3/%4-%5").arg(QString::fromLatin1(kind)).arg(s).arg(e).arg(ts).arg(te);
    };
    // Splits a stretch without markup into plain and emoji runs. An empty stretch adds nothing,
    // which matters when two pieces of markup touch.
    const auto plain = [&](qsizetype from, qsizetype to) {
        qsizetype runStart = from;
        // The text is cut at the end of the stretch but not at its start. A shortcode therefore
        // cannot reach into the next markup, and the match positions still count from the start of
        // the message.
        auto it = shortcode.globalMatch(text.sliced(0, to), from);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // An unknown name adds no run and leaves runStart alone, so it joins the plain text
            // around it. Its closing colon is used up all the same: in ":nope:tada:" the search
            // goes on at "tada:", which no longer starts with a colon.
            if (emojiGlyph(m.captured(1), QString()).isEmpty())
                continue;
            if (m.capturedStart() > runStart)
                add("plain", runStart, m.capturedStart(), runStart, m.capturedStart());
            add("emoji", m.capturedStart(), m.capturedEnd(), m.capturedStart(1), m.capturedEnd(1));
            runStart = m.capturedEnd();
        }
        if (to > runStart)
            add("plain", runStart, to, runStart, to);
    };
    qsizetype at = 0;
    auto it = markup.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The position in at stays where it is, so the skipped shortcode falls into the stretch
        // that the next plain() call reads.
        if (m.capturedStart(11) >= 0)
            continue; // a shortcode opens no markup; the plain pass reads it
        plain(at, m.capturedStart());
        int alt = 0;
        // Finds which alternative matched by its first group that took part. Indexes 0 and 1 stand
        // for groups 1 and 2; later ones are shifted by two because a link has two groups. For
        // bold, index 4 looks at group 6. Group 11 was ruled out above, so one of the nine has
        // matched.
        while (alt < 9 && m.capturedStart(alt < 2 ? alt + 1 : alt + 2) < 0)
            ++alt;
        const int g = textGroup[alt];
        add(kinds[alt], m.capturedStart(), m.capturedEnd(), m.capturedStart(g), m.capturedEnd(g));
        at = m.capturedEnd();
    }
    // The text after the last match, or the whole text when nothing matched.
    plain(at, text.size());
    return out.join(u' ');
}

} // namespace

// The table-driven tests take their expected strings in the form that the describe() overload for
// their result produces, so changing that form means changing the tables too.
class TstRichText : public QObject
{
    Q_OBJECT
private slots:
    void inlineRuns_data();
    void inlineRuns();
    void colorCodes();
    void inlineRunsMatchThePatterns();
    void blocks_data();
    void blocks();
    void blockKeysAndOffsets();
    void headline_data();
    void headline();
    void highlight_data();
    void highlight();
};

void TstRichText::inlineRuns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Emphasis: no nesting, no word boundaries, at least one non-marker character inside.
    QTest::newRow("bold in text") << "say *hi* now"
                                  << "plain:say |bold:hi|plain: now";
    // The first star cannot open bold because a character other than a star must follow it. The
    // match starts at the second star, ends at the third, and leaves one star on either side.
    QTest::newRow("double stars: bold starts at the second") << "**x**"
                                                             << "plain:*|bold:x|plain:*";
    QTest::newRow("other markers inside bold stay literal") << "*a _b_ c*"
                                                            << "bold:a _b_ c";
    // Bold takes the text up to its closing star, including the "_" inside it. The underscore at
    // the end then has no partner and stays text.
    QTest::newRow("overlap: first opened wins") << "*bold _it* al_"
                                                << "bold:bold _it|plain: al_";
    QTest::newRow("overlap the other way") << "_a *b_ c*"
                                           << "italic:a *b|plain: c*";
    QTest::newRow("inside a word") << "snake_case_name"
                                   << "plain:snake|italic:case|plain:name";
    QTest::newRow("across a line break") << "*a\nb*"
                                         << "bold:a\nb";
    QTest::newRow("unclosed marker") << "a*b"
                                     << "plain:a*b";
    // Each pair has nothing between its markers, so none of them forms a run.
    QTest::newRow("empty markers") << "** ~~ ``"
                                   << "plain:** ~~ ``";
    QTest::newRow("italic, space, italic") << "_a_ _b_"
                                           << "italic:a|plain: |italic:b";
    QTest::newRow("strike") << "~gone~"
                            << "strike:gone";
    // Code shows exactly what was typed: the stars open no bold and the entities stay undecoded,
    // unlike in the bold row that follows.
    QTest::newRow("code keeps markers and entities") << "`x*y*z &lt;b&gt;`"
                                                     << "code:x*y*z &lt;b&gt;";
    QTest::newRow("bold decodes entities") << "*&lt;b&gt;*"
                                           << "bold:<b>";

    // Mentions, broadcasts and links.
    QTest::newRow("known member") << "hi <@" + kAnnId + ">"
                                  << "plain:hi |mention:@Ann";
    QTest::newRow("unknown member") << "<@ffffffff-ffff-ffff-ffff-ffffffffffff>"
                                    << "mention:@unknown";
    // An id needs exactly 36 characters. One fewer leaves the whole tag as text.
    QTest::newRow("id of 35 characters is text") << "<@0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5>"
                                                 << "plain:<@0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5>";
    // Entities are decoded only after matching, so "&lt;@" opens no mention. The decoded text
    // merely looks like one, and parseHeadline() has a different rule for this.
    QTest::newRow("mention written with entities is text") << "&lt;@" + kAnnId + "&gt;"
                                                           << "plain:<@" + kAnnId + ">";
    QTest::newRow("broadcasts")
        << "<!here> <!channel> <!everyone> <!nobody>"
        << "broadcast:@here|plain: |broadcast:@channel|plain: |broadcast:@everyone|plain: "
           "<!nobody>";
    QTest::newRow("labelled link shows its decoded label") << "see <https://ex.com/?a=1&amp;b|Ex &amp; Co>."
                                                           << "plain:see |link:Ex & Co|plain:.";
    QTest::newRow("bare link shields its underscores") << "<https://ex.com/a_b_c>"
                                                       << "bare:https://ex.com/a_b_c";
    // The target ends at the first bar because it may not contain one. The label may, so "a|b" is
    // kept whole.
    QTest::newRow("label may hold a bar") << "<x|a|b>"
                                          << "link:a|b";
    // Each piece misses one condition: a target, a label, something after "://", an http or https
    // scheme, and the closing bracket.
    QTest::newRow("empty target, empty label, no scheme") << "<|x> <a|> <http://> <ftp://x> <a|b"
                                                          << "plain:<|x> <a|> <http://> <ftp://x> <a|b";
    QTest::newRow("tags are text") << "<b>x</b> <img src=y>"
                                   << "plain:<b>x</b> <img src=y>";

    // Entities are decoded once, after matching.
    QTest::newRow("escaped ampersand before lt") << "&amp;lt; &lt;&gt; &quot;"
                                                 << "plain:&lt; <> &quot;";

    // Shortcodes, in plain text only.
    QTest::newRow("shortcode") << ":tada: done"
                               << "emoji:" + kTada + "|plain: done";
    QTest::newRow("standard shortcodes")
        << ":sweat_smile: :ramen:"
        << "emoji:" + QString::fromUcs4(U"\U0001F605") + "|plain: |emoji:" + QString::fromUcs4(U"\U0001F35C");
    // Shortcodes are looked for between markup matches and not inside them, so the bold text keeps
    // its colons.
    QTest::newRow("shortcode inside bold stays typed") << "*:tada:*"
                                                       << "bold::tada:";
    QTest::newRow("shortcode inside a word") << "a:tada:b"
                                             << "plain:a|emoji:" + kTada + "|plain:b";
    // Shortcode names take lower-case letters only, so ":Tada:" does not match, while ":nope:"
    // matches but has no emoji.
    QTest::newRow("unknown shortcode stays") << ":nope: :Tada:"
                                             << "plain::nope: :Tada:";
    QTest::newRow("unknown shortcode uses up its closing colon") << ":nope:tada:"
                                                                 << "plain::nope:tada:";
    // The first colon has no name character after it, so the shortcode begins at the second and
    // the first stays plain.
    QTest::newRow("double colon before a shortcode") << "::tada:"
                                                     << "plain::|emoji:" + kTada;
    QTest::newRow("shortcode split by markup is text") << ":ta*x*da:"
                                                       << "plain::ta|bold:x|plain:da:";
    // A shortcode's underscores never open italics, whether the name is known or not.
    QTest::newRow("underscores inside a known shortcode") << ":white_check_mark: ok"
                                                          << "emoji:\u2705|plain: ok";
    QTest::newRow("underscores inside an unknown shortcode") << "a :not_an_emoji: b"
                                                             << "plain:a :not_an_emoji: b";
    QTest::newRow("italic after a shortcode") << ":white_check_mark: _done_"
                                              << "emoji:\u2705|plain: |italic:done";
    // The underscore at the start comes before the colon, so italic closes at the one inside
    // ":b_c:". What remains, "c: d", holds no shortcode.
    QTest::newRow("italic opened before a shortcode wins") << "_a :b_c: d"
                                                           << "italic:a :b|plain:c: d";
    // Without a closing colon nothing shields the underscores, and "_check_" is read as italic.
    QTest::newRow("no shortcode without a closing colon") << ":white_check_mark"
                                                          << "plain::white|italic:check|plain:mark";
    QTest::newRow("empty") << ""
                           << "";
}

void TstRichText::inlineRuns()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QList<InlineRun> runs = InlineMarkup::parse(text);
    QCOMPARE(describe(text, runs), expected);
}

void TstRichText::colorCodes()
{
    // The look-ahead: a fourth (or seventh) hex digit spoils the code.
    const QString text = QStringLiteral("#fff #1264a3 #1234 #add #abcdefa #12345 #abc- #ABC");
    const QList<InlineRun> runs = InlineMarkup::parse(text);
    // Pairs of start position and colour, so a code that is found in the wrong place fails as well
    // as one with the wrong value.
    QList<std::pair<qint32, quint32>> found;
    for (const InlineRun& run : runs) {
        if (run.kind == InlineKind::colorCode) {
            found.append({run.start, run.color});
            QCOMPARE(inlineRunText(text, run), text.sliced(run.start, run.end - run.start));
        }
    }
    // Colours are opaque, with alpha FF on top, and three-digit codes double each digit: "#add"
    // becomes AADDDD. The codes with four, five and seven digits at 13, 33 and 24 are missing
    // because a further hex digit follows. The "-" after "#abc" at 40 is no hex digit, so that one
    // counts.
    const QList<std::pair<qint32, quint32>> expected{
        {0, 0xFFFFFFFF}, {5, 0xFF1264A3}, {19, 0xFFAADDDD}, {40, 0xFFAABBCC}, {46, 0xFFAABBCC}};
    QCOMPARE(found, expected);

    // swatchColor takes the digits without the "#" and yields nothing for a character that is not
    // hex or for a length of four.
    QCOMPARE(InlineMarkup::swatchColor(u"abc"), std::optional<quint32>(0xFFAABBCC));
    QCOMPARE(InlineMarkup::swatchColor(u"12g"), std::nullopt);
    QCOMPARE(InlineMarkup::swatchColor(u"1234"), std::nullopt);
}

void TstRichText::inlineRunsMatchThePatterns()
{
    // Texts made of the pieces markup is built from, so that near misses are common.
    const QStringList pieces{"<",         ">",
                             "|",         "<@",
                             "<!",        "here",
                             "channel",   "everyone",
                             "http",      "://",
                             "https://",  "*",
                             "_",         "~",
                             "`",         "#",
                             "abc",       "fff",
                             "1264a3",    "12",
                             "g",         ":",
                             "tada",      "nope",
                             "+1",        "x",
                             " ",         "\n",
                             "&lt;",      "&gt;",
                             "&amp;",     "-",
                             kAnnId,      kAnnId.left(35),
                             kAnnId + "0"};
    // A fixed seed yields the same texts in every run, so a failure can be repeated.
    QRandomGenerator random(1307);
    for (int i = 0; i < 4000; ++i) {
        QString text;
        // The upper bound is exclusive, so a text has 1 to 13 pieces. Among them are ids of 35 and
        // 37 characters, which must not pass for the 36 of a real one.
        const int count = random.bounded(1, 14);
        for (int j = 0; j < count; ++j)
            text += pieces[random.bounded(int(pieces.size()))];
        const QList<InlineRun> runs = InlineMarkup::parse(text);
        // describe() starts with one of these phrases only when coverage is broken, since
        // otherwise it begins with a kind name. The failing text is printed because no row name
        // identifies it.
        QVERIFY2(!describe(text, runs).startsWith(u"gap") && !describe(text, runs).startsWith(u"runs end"),
                 qPrintable(text));
        // Positions are compared and not the shown text, so wrong bounds are found even where both
        // readings would look the same.
        QCOMPARE(positions(runs), referencePositions(text));
    }
}

void TstRichText::blocks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("numbered and bullet lines make one list") << "1) one\n- two"
                                                             << "list[1:one|-:two]";
    // A number may end in a dot or a bracket and keeps its leading zeros. Bullets may be stars or
    // dashes, with spaces in front, and all these lines still form one list.
    QTest::newRow("numbers as typed, any bullet") << "007. seven\n12) twelve\n* star\n  - indented"
                                                  << "list[007:seven|12:twelve|-:star|-:indented]";
    QTest::newRow("stars without a space are not a bullet") << "**x**"
                                                            << "para[**x**]";
    // "-x" and "1.x" lack the space and become a paragraph, whereas "- " has it and makes an item
    // with empty text.
    QTest::newRow("marker needs white space after it") << "-x\n1.x\n- "
                                                       << "para[-x\n1.x] list[-:]";
    QTest::newRow("paragraph keeps leading spaces") << "  indented\nnext"
                                                    << "para[  indented\nnext]";
    // The marker may be indented, and just one space after it is dropped: ">  two" keeps its
    // second space.
    QTest::newRow("quote loses the marker and one space") << "> quoted\n>  two\n   >x"
                                                          << "quote[quoted\n two\nx]";
    QTest::newRow("fence without a tag, entities decoded") << "```\na &lt; b &amp;&amp; c\n```"
                                                           << "code()[a < b && c]";
    // The tag loses the spaces around it but keeps its capitals, and the closing fence may be
    // indented. Code lines keep their own indentation.
    QTest::newRow("fence with a tag keeps indentation") << "  ```Python  \n  if x:\n      y\n  ```\nafter"
                                                        << "code(Python)[  if x:\n      y] para[after]";
    // Without a closing fence the code runs to the end, so neither the blank line nor the ">"
    // starts a new block.
    QTest::newRow("unterminated fence takes the rest") << "```js\nline\n\n> not a quote"
                                                       << "code(js)[line\n\n> not a quote]";
    QTest::newRow("empty fence") << "```\n```"
                                 << "code()[]";
    // An opening fence with no line after it still gives a code block, with its tag and an empty
    // text.
    QTest::newRow("fence on the last line") << "x\n```sh"
                                            << "para[x] code(sh)[]";
    // A paragraph has no end marker of its own: a list item, a quote, a fence or a blank line
    // closes it, and plain text after any of these starts a new one.
    QTest::newRow("paragraph stops at each other kind")
        << "a\n- b\nc\n> d\ne\n```\nf\n```\ng\n\nh"
        << "para[a] list[-:b] para[c] quote[d] para[e] code()[f] para[g] para[h]";
    QTest::newRow("list stops at a plain line") << "- a\nb"
                                                << "list[-:a] para[b]";
    QTest::newRow("quote then list") << "> a\n- b"
                                     << "quote[a] list[-:b]";
    QTest::newRow("blank lines vanish") << "\n \t\n"
                                        << "";
    QTest::newRow("byte-order mark and no-break space are white space") << "\uFEFF> q\n\u00A0- item"
                                                                        << "quote[q] list[-:item]";
    // The item patterns' "." stops at a carriage return, so text with "\r\n" breaks has no list items.
    QTest::newRow("carriage return keeps a line from being an item") << "- a\r\n- b\r"
                                                                     << "para[- a\r\n- b\r]";
}

void TstRichText::blocks()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const RichText rich = RichText::parse(text);
    QCOMPARE(describe(rich), expected);
    for (const RichBlock& b : rich.blocks()) {
        // Paragraphs and quotes have runs of their own, while a list keeps its runs on the items
        // checked below. The search for "gap" works only as long as no fixture contains that word.
        if (b.kind() == RichBlockKind::paragraph || b.kind() == RichBlockKind::quote)
            QVERIFY(!describe(rich.text(b), rich.runs(b)).contains(u"gap"));
        for (const RichListItem& item : rich.items(b))
            QVERIFY(!describe(rich.text(item), rich.runs(item)).contains(u"gap"));
    }
}

void TstRichText::blockKeysAndOffsets()
{
    const QString text = QStringLiteral("> one #abc\n\n- *a*\n- :tada: #def\n\n> two\n> x #fed\n"
                                        "```\nc\n```\n1. z\n```\nd\n```");
    const RichText rich = RichText::parse(text);
    QList<std::pair<RichBlockKind, qsizetype>> ordinals;
    for (const RichBlock& b : rich.blocks())
        ordinals.append({b.kind(), b.ordinal()});
    // The ordinal counts blocks of the same kind from zero: the second quote is 1 although it is
    // the third block.
    const QList<std::pair<RichBlockKind, qsizetype>> expected{
        {RichBlockKind::quote, 0}, {RichBlockKind::list, 0}, {RichBlockKind::quote, 1},
        {RichBlockKind::code, 0},  {RichBlockKind::list, 1}, {RichBlockKind::code, 1}};
    QCOMPARE(ordinals, expected);

    // Every colour code maps back to where it was typed, inside quotes and list items too.
    QStringList colours;
    // Run positions refer to the block's text, from which markers were removed. toSource turns
    // them back into positions in the message, through the block or through the list item.
    const auto collect = [&](QStringView blockText, std::span<const InlineRun> runs, auto toSource) {
        for (const InlineRun& run : runs) {
            if (run.kind == InlineKind::colorCode) {
                // In "> one #abc" the colour sits at 4 in the quote's text and at 6 in the
                // message. "#fed" is on the second line of its quote, so two removed markers have
                // to be added back there.
                const qsizetype at = toSource(run.start);
                colours << text.sliced(at, run.end - run.start);
                QCOMPARE(blockText.sliced(run.start, run.end - run.start),
                         text.sliced(at, run.end - run.start));
            }
        }
    };
    for (const RichBlock& b : rich.blocks()) {
        collect(rich.text(b), rich.runs(b), [&](qsizetype p) { return rich.sourceOffset(b, p); });
        for (const RichListItem& item : rich.items(b))
            collect(rich.text(item), rich.runs(item),
                    [&](qsizetype p) { return rich.sourceOffset(item, p); });
    }
    QCOMPARE(colours, (QStringList{"#abc", "#def", "#fed"}));

    // The second block, after the quote. Its source range checked below takes in the "- " markers
    // but not the line break after the last item.
    const RichBlock& list = rich.blocks()[1];
    QCOMPARE(describe(rich.text(rich.items(list)[1]), rich.runs(rich.items(list)[1])),
             "emoji:" + kTada + "|plain: |color:#def");
    QCOMPARE(text.sliced(list.sourceStart(), list.sourceEnd() - list.sourceStart()), "- *a*\n- :tada: #def");
}

void TstRichText::headline_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("marked word") << "a <mark>b</mark> c"
                                 << "plain:a |mark:b|plain: c";
    QTest::newRow("across lines") << "<mark>x\ny</mark>"
                                  << "mark:x\ny";
    // Only one run is left, yet describe() accepts it, so that run must reach to the end of the
    // text, over the closing tag and the empty mark as well.
    QTest::newRow("empty mark shows nothing") << "<mark>a</mark><mark></mark>"
                                              << "mark:a";
    // Outside the marks the text reads as message text does; tags other than the marks stay text.
    QTest::newRow("message markup outside the marks")
        << "<b>*x*</b> &lt;i&gt; :tada: <https://a.example|x>"
        << QString::fromUtf8("plain:<b>|bold:x|plain:</b> <i> |emoji:\U0001F389|plain: |link:x");
    QTest::newRow("code and emoji around a mark")
        << "run `make demo` :rocket: <mark>now</mark>"
        << QString::fromUtf8("plain:run |code:make demo|plain: |emoji:\U0001F680|plain: |mark:now");
    // A search for "rocket" marks the name inside ":rocket:": the emoji shows, marked.
    QTest::newRow("marked emoji name")
        << "go :<mark>rocket</mark>: and :ro<mark>ck</mark>et:, :<mark>nosuch</mark>:"
        << QString::fromUtf8("plain:go |mark+emoji:\U0001F680|plain: and |mark+emoji:\U0001F680|plain:, "
                             ":|mark:nosuch|plain::");
    // Markup around or across a mark reads as markup, the marked piece highlighted.
    QTest::newRow("code cut by a mark") << "`make <mark>demo</mark>`"
                                        << "code:make |mark+code:demo";
    // The label becomes three link runs, the middle one marked. The brackets arrive as entities
    // and still make a link, which parse() would not accept.
    QTest::newRow("link label cut by a mark") << "&lt;https://a.example/x|the <mark>setup</mark> guide&gt;"
                                              << "link:the |mark+link:setup|link: guide";
    // Mentions read as names, as in message text; the server sends their brackets as entities.
    QTest::newRow("mention as the server sends it") << "hi &lt;@" + kAnnId + "&gt;, <mark>plan</mark>"
                                                    << "plain:hi |mention:@Ann|plain:, |mark:plan";
    // Upper-casing and swapping A for F gives an id that is still 36 valid characters but is not
    // Ann's, so it reads as an unknown member.
    QTest::newRow("mention as written, unknown member") << "<@" + kAnnId.toUpper().replace('A', 'F') + ">!"
                                                        << "mention:@unknown|plain:!";
    QTest::newRow("broadcasts") << "&lt;!here&gt; <!channel> &lt;!everyone&gt;"
                                << "broadcast:@here|plain: |broadcast:@channel|plain: |broadcast:@everyone";
    // An id that is too short, a name that is no broadcast, a mention with no closing bracket, and
    // a bracket escaped twice. All stay text, decoded once.
    QTest::newRow("not quite a mention")
        << "&lt;@" + kAnnId.left(35) + "&gt; &lt;!nobody&gt; &lt;@" + kAnnId + " &amp;lt;@" + kAnnId + "&gt;"
        << "plain:<@" + kAnnId.left(35) + "> <!nobody> <@" + kAnnId + " &lt;@" + kAnnId + ">";
    // A mark on a member's id marks the name shown for it.
    QTest::newRow("marked member id") << "&lt;@<mark>" + kAnnId + "</mark>&gt;"
                                      << "mark+mention:@Ann";
    QTest::newRow("marked text is decoded") << "<mark>a &amp; b</mark>"
                                            << "mark:a & b";
    // Marks do not nest: the second opening tag is part of the marked text, the first closing tag
    // ends it, and the other closing tag is left as plain text.
    QTest::newRow("closed by the first close") << "<mark>a<mark>b</mark>c</mark>"
                                               << "mark:a<mark>b|plain:c</mark>";
    QTest::newRow("unclosed") << "x <mark>open"
                              << "plain:x <mark>open";
    QTest::newRow("case-sensitive") << "<MARK>x</MARK>"
                                    << "plain:<MARK>x</MARK>";
}

void TstRichText::headline()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(describe(text, InlineMarkup::parseHeadline(text)), expected);
}

void TstRichText::highlight_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");

    // Tags are matched without regard to case, so the one typed as "Python" still gets the "#"
    // comments and the keyword None.
    QTest::newRow("capitalised python tag") << "Python"
                                            << "def f(): # hi\n  return None"
                                            << "keyword:def|comment:# hi|keyword:return|keyword:None";
    // The same characters form a comment under the default rules but give no token here, and the
    // keyword after them is still found.
    QTest::newRow("python has no block comments") << "py"
                                                  << "/* x */ if"
                                                  << "keyword:if";
    QTest::newRow("unlisted tag: default rules") << "rust"
                                                 << "fn main() { // x\n/* y\n */ var }"
                                                 << "comment:// x|comment:/* y\n */|keyword:var";
    QTest::newRow("unclosed block comment is no token") << ""
                                                        << "/* open\nfinal x"
                                                        << "keyword:final";
    QTest::newRow("several block comments, the last left open")
        << "dart"
        << "/* a */ var /* b */ x /* open final"
        << "comment:/* a */|keyword:var|comment:/* b */|keyword:final";
    // "0x1F" and "a1" give no number. In "12.5x" the fraction runs into a letter, so only "12"
    // ends at a word boundary and counts.
    QTest::newRow("numbers stand as whole words") << ""
                                                  << "return 1.5 + 0x1F + 12.5x + 3_000 + a1"
                                                  << "keyword:return|number:1.5|number:12|number:3_000";
    // An escaped quote does not end the string, and a string left open at the line break is no
    // token at all.
    QTest::newRow("strings with escapes, on one line") << "js"
                                                       << "let s = \"a\\\"b\" + 'c' + \"open\n\"x"
                                                       << "keyword:let|string:\"a\\\"b\"|string:'c'";
    // Whichever starts first wins: the "//" inside the string opens no comment, and the quotes
    // inside the comment open no string.
    QTest::newRow("comment beats string, string shields comment") << "TS"
                                                                  << "\"http://x\" // \"y\""
                                                                  << "string:\"http://x\"|comment:// \"y\"";
    QTest::newRow("go") << "golang"
                        << "func f() error { return nil }"
                        << "keyword:func|keyword:error|keyword:return|keyword:nil";
    QTest::newRow("shell") << "bash"
                           << "echo $HOME # c"
                           << "keyword:echo|comment:# c";
    QTest::newRow("json") << "jsonc"
                          << "{\"a\": true, \"n\": null, \"v\": 2}"
                          << "string:\"a\"|keyword:true|string:\"n\"|keyword:null|string:\"v\"|number:2";
}

void TstRichText::highlight()
{
    QFETCH(QString, tag);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    // Tokens hold positions into code, so describe() must be given the very text that was
    // highlighted. An empty or unlisted tag still returns a usable language with default rules.
    QCOMPARE(describe(code, CodeLanguage::forTag(tag).highlight(code)), expected);
}

OSTREL_TEST_MAIN(TstRichText)
#include "tst_rich_text.moc"
