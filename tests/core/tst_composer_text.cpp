// The composer's text model and formatting commands: spans from typed text, the toggling markers and
// line prefixes, and which key presses are formatting chords.

#include "composer_text.h"
#include "format_commands.h"
#include "spell_words.h"
#include "support/test_main.h"

#include <QJsonObject>
#include <QTest>

using namespace ostrel;

namespace {

// "m:text" is a span with marker m, ".:text" a plain one.
QStringList describe(const QList<ComposerSpan>& spans)
{
    QStringList out;
    // A plain span gets "." in place of its marker, so "say *hi*" reads ".:say " and then "*:hi".
    for (const ComposerSpan& s : spans)
        out << (s.isPlain() ? QStringLiteral(".") : s.marker) + u':' + s.text;
    return out;
}

// A value written with "|" at the selection's ends: one bar is a caret, none is no selection.
ComposerValue valueOf(QString written)
{
    ComposerValue v;
    // Without a bar, base and extent keep the defaults of ComposerValue; the "bold without
    // selection" row relies on that.
    const qsizetype a = written.indexOf(u'|');
    if (a < 0) {
        v.text = written;
        return v;
    }
    // The first bar goes before the second is looked up, so both offsets count in the text without
    // bars: "say |hi| now" gives 4 and 6 in "say hi now".
    written.remove(a, 1);
    const qsizetype b = written.indexOf(u'|');
    if (b >= 0)
        written.remove(b, 1);
    v.text = written;
    v.base = a;
    v.extent = b >= 0 ? b : a;
    return v;
}

// The inverse of valueOf for a value with a caret or selection: equal ends give one bar, different
// ends give two.
QString written(const ComposerValue& v)
{
    QString out = v.text;
    if (v.base == v.extent)
        return out.insert(v.base, u'|');
    // The later end goes in first, because a bar inserted at base would shift it by one. This
    // needs base <= extent, which format() checks before calling.
    out.insert(v.extent, u'|');
    return out.insert(v.base, u'|');
}

// Builds the message from JSON, with ts doubling as its text, so a test can tell messages apart by
// ts alone.
Message message(const QString& user, const QString& ts, bool deleted = false)
{
    QJsonObject o{{QStringLiteral("user"), user}, {QStringLiteral("ts"), ts}, {QStringLiteral("text"), ts}};
    if (deleted)
        o.insert(QStringLiteral("deleted_at"), QStringLiteral("2026-01-01T00:00:00Z"));
    return Message::fromJson(o);
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table, and the slot of
// the same name without the suffix runs once per row, fetching the columns by name. upArrowRecall
// and emojiOptions have no table and run once.
class TstComposerText : public QObject
{
    Q_OBJECT
private slots:
    void spans_data();
    void spans();
    void format_data();
    void format();
    void chords_data();
    void chords();
    void upArrowRecall();
    void emojiQuery_data();
    void emojiQuery();
    void emojiOptions();
    void mentionQuery_data();
    void mentionQuery();
    void mentionOptions_data();
    void mentionOptions();
    void spellWords_data();
    void spellWords();
};

void TstComposerText::spans_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("spans");
    const QString link = QStringLiteral("<https://x.example/a_b_c>");
    // Empty text gives no spans at all, not one empty plain span.
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("plain") << "plain" << QStringList{".:plain"};
    QTest::newRow("bold in a sentence") << "say *hi* now" << QStringList{".:say ", "*:hi", ".: now"};
    // Stars inside a code span are part of its text and open no bold span.
    QTest::newRow("code shields stars") << "`x*y*z`" << QStringList{"`:x*y*z"};
    // Without the angle brackets' protection, "_b_" in the address would read as italics.
    QTest::newRow("bare link shields underscores") << link << QStringList{".:" + link};
    QTest::newRow("labelled link") << "see <https://a_b|c_d_e> _x_"
                                   << QStringList{".:see <https://a_b|c_d_e> ", "_:x"};
    QTest::newRow("mention kept whole") << "<@0123456789abcdef0123456789abcdef0123> *b*"
                                        << QStringList{".:<@0123456789abcdef0123456789abcdef0123> ", "*:b"};
    QTest::newRow("colour code plain") << "#fff is white" << QStringList{".:#fff is white"};
    QTest::newRow("lone star") << "a*b" << QStringList{".:a*b"};
    // A pair with nothing between it is ordinary text, so the markers must survive as characters.
    QTest::newRow("empty markers") << "**" << QStringList{".:**"};
    QTest::newRow("empty tildes") << "~~" << QStringList{".:~~"};
    // The space between two spans is a plain span of its own; dropping it would break the round
    // trip in spans().
    QTest::newRow("two italics") << "_a_ _b_" << QStringList{"_:a", ".: ", "_:b"};
    QTest::newRow("no nesting") << "*a _b_ c*" << QStringList{"*:a _b_ c"};
    // Markers also work in the middle of a word: the two underscores pair up around "case".
    QTest::newRow("inside a word") << "snake_case_name" << QStringList{".:snake", "_:case", ".:name"};
    QTest::newRow("across a line break") << "*a\nb*" << QStringList{"*:a\nb"};
    // A marker that is never closed stays plain and does not keep a later pair from being found.
    QTest::newRow("unclosed") << "*open and ~shut~" << QStringList{".:*open and ", "~:shut"};
    // The first colon of ".::smile: " is the separator from describe(); the second belongs to the
    // text.
    QTest::newRow("shortcode stays plain") << ":smile: *x*" << QStringList{".::smile: ", "*:x"};
}

void TstComposerText::spans()
{
    QFETCH(QString, text);
    QFETCH(QStringList, spans);
    const QList<ComposerSpan> parsed = parseComposerSpans(text);
    QCOMPARE(describe(parsed), spans);
    // Written back in order, the spans are the text, and each knows where it starts.
    QString joined;
    for (const ComposerSpan& s : parsed) {
        // A span starts where the written form of the earlier ones ends, so there are no gaps or
        // overlaps. For "say *hi* now" the starts are 0, 4 and 8, as "*hi*" counts with its
        // markers.
        QCOMPARE(s.start, joined.size());
        joined += s.written();
    }
    QCOMPARE(joined, text);
}

// Before and after use the bar notation of valueOf() and written(), so a row checks the text and
// where the selection lands. The chord is stored as an int and cast back in format().
void TstComposerText::format_data()
{
    QTest::addColumn<int>("chord");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    const int bold = int(FormatChord::bold);
    const int bullets = int(FormatChord::bulletList);
    const int numbers = int(FormatChord::numberedList);
    const int quote = int(FormatChord::blockquote);
    QTest::newRow("bold wraps") << bold << "say |hi| now"
                                << "say *|hi|* now";
    // The same chord undoes itself whether the markers lie just outside the selection, as here, or
    // inside it, as in the next row.
    QTest::newRow("bold unwraps outside") << bold << "say *|hi|* now"
                                          << "say |hi| now";
    QTest::newRow("bold unwraps inside") << bold << "|*hi*|"
                                         << "|hi|";
    // With nothing selected, an empty pair is inserted and the caret lands between the markers,
    // ready for typing.
    QTest::newRow("bold on a caret") << bold << "ab|"
                                     << "ab*|*";
    QTest::newRow("bold again on a caret") << bold << "ab*|*"
                                           << "ab|";
    // Once something stands between the markers, the chord leaves the text alone and steps the
    // caret over the closing one, from offset 2 to 3.
    QTest::newRow("bold again at the end of a typed word") << bold << "*x|*"
                                                           << "*x*|";
    // The pair on the first line must not count as an opening for the star after the caret. A new
    // pair goes in at the caret instead, which leaves three stars after "x".
    QTest::newRow("a marker on an earlier line opens nothing") << bold << "*a*\nx|*"
                                                               << "*a*\nx*|**";
    QTest::newRow("bold on a caret before a lone marker") << bold << "x|*"
                                                          << "x*|**";
    // No bars means no selection was set; the pair is then added at the end of the text.
    QTest::newRow("bold without selection") << bold << "ab"
                                            << "ab*|*";
    QTest::newRow("reversed selection") << int(FormatChord::italic) << "say |hi| now"
                                        << "say _|hi|_ now";
    // The fences get lines of their own, and the selection stays on the code without them, so the
    // same chord can unwrap it in the next row.
    QTest::newRow("code block") << int(FormatChord::codeBlock) << "|x|"
                                << "```\n|x|\n```";
    QTest::newRow("code block unwraps") << int(FormatChord::codeBlock) << "```\n|x|\n```"
                                        << "|x|";
    // The two characters of the prefix push the caret from 0 to 2, so it stays before the same
    // letter.
    QTest::newRow("bullets at line start") << bullets << "|abc"
                                           << "- |abc";
    QTest::newRow("bullets removed") << bullets << "- |abc"
                                     << "|abc";
    // The blank line between the two items gets no bullet, while both selection ends move along
    // with their text.
    QTest::newRow("bullets skip blank lines") << bullets << "|a\n\nb|"
                                              << "- |a\n\n- b|";
    // One line still lacks a number, so the chord adds instead of removing: "1. " is kept and the
    // next line continues with "2. ".
    QTest::newRow("numbers continue") << numbers << "|1. a\nb|"
                                      << "|1. a\n2. b|";
    // Both lines are numbered, so the numbers come off; "2)" counts as a number just like "1.".
    QTest::newRow("numbers removed") << numbers << "|1. a\n2) b|"
                                     << "|a\nb|";
    QTest::newRow("quote removes indentation") << quote << "|  > x"
                                               << "|x";
    // The selection ends at offset 2, before the "b", so no character of that line is selected and
    // it gets no bullet.
    QTest::newRow("selection ending at next line start") << bullets << "|a\n|b"
                                                         << "- |a\n|b";
    // An empty text still counts as one line to prefix, although blank lines within a longer
    // selection are skipped.
    QTest::newRow("empty composer bullets") << bullets << "|"
                                            << "- |";
    QTest::newRow("empty composer numbers") << numbers << "|"
                                            << "1. |";
    // Only the line holding the caret is quoted; the caret moves from 6 to 8, by the length of ">
    // ".
    QTest::newRow("caret mid second line") << quote << "one\ntw|o"
                                           << "one\n> tw|o";
}

void TstComposerText::format()
{
    QFETCH(int, chord);
    QFETCH(QString, before);
    QFETCH(QString, after);
    ComposerValue in = valueOf(before);
    // valueOf() can only write the ends in order, so this row swaps them to stand for a selection
    // dragged backwards.
    if (QTest::currentDataTag() == QByteArrayLiteral("reversed selection"))
        std::swap(in.base, in.extent);
    const ComposerValue out = applyFormat(in, FormatChord(chord));
    // Even a reversed selection must come back in order; written() would misplace the bars
    // otherwise.
    QVERIFY(out.base <= out.extent);
    QCOMPARE(written(out), after);
}

void TstComposerText::chords_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("chord"); // -1 for none
    const int ctrl = Qt::ControlModifier;
    const int meta = Qt::MetaModifier;
    const int shift = Qt::ShiftModifier;
    const int alt = Qt::AltModifier;
    QTest::newRow("ctrl+b") << int(Qt::Key_B) << ctrl << int(FormatChord::bold);
    QTest::newRow("meta+b") << int(Qt::Key_B) << meta << int(FormatChord::bold);
    QTest::newRow("ctrl+i") << int(Qt::Key_I) << ctrl << int(FormatChord::italic);
    QTest::newRow("ctrl+shift+x") << int(Qt::Key_X) << (ctrl | shift) << int(FormatChord::strike);
    QTest::newRow("ctrl+shift+c") << int(Qt::Key_C) << (ctrl | shift) << int(FormatChord::code);
    // Alt is what separates a code block from inline code, which has the same key with Ctrl and
    // Shift only.
    QTest::newRow("ctrl+alt+shift+c")
        << int(Qt::Key_C) << (ctrl | alt | shift) << int(FormatChord::codeBlock);
    // With Shift held, the key may arrive as the symbol printed above the digit. This row and the
    // "as digit" row expect the same chord from either form of the key.
    QTest::newRow("shift+8 as asterisk")
        << int(Qt::Key_Asterisk) << (ctrl | shift) << int(FormatChord::bulletList);
    QTest::newRow("shift+7 as ampersand")
        << int(Qt::Key_Ampersand) << (meta | shift) << int(FormatChord::numberedList);
    QTest::newRow("shift+9 as paren")
        << int(Qt::Key_ParenLeft) << (ctrl | shift) << int(FormatChord::blockquote);
    QTest::newRow("shift+8 as digit") << int(Qt::Key_8) << (ctrl | shift) << int(FormatChord::bulletList);
    // From here on nothing may match: a missing Shift, an extra Shift or Alt, or no Ctrl or Meta
    // at all rules the chord out. Ctrl+X and Ctrl+C in particular stay free for cut and copy.
    QTest::newRow("ctrl+x alone") << int(Qt::Key_X) << ctrl << -1;
    QTest::newRow("ctrl+shift+b") << int(Qt::Key_B) << (ctrl | shift) << -1;
    QTest::newRow("ctrl+alt+i") << int(Qt::Key_I) << (ctrl | alt) << -1;
    QTest::newRow("ctrl+c") << int(Qt::Key_C) << ctrl << -1;
    QTest::newRow("b without primary") << int(Qt::Key_B) << 0 << -1;
    QTest::newRow("asterisk without shift") << int(Qt::Key_Asterisk) << ctrl << -1;
}

void TstComposerText::chords()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, chord);
    const auto found = formatChordForEvent(key, Qt::KeyboardModifiers(modifiers));
    // An empty result becomes -1, the value the table uses for "no chord".
    QCOMPARE(found ? int(*found) : -1, chord);
}

void TstComposerText::upArrowRecall()
{
    // For "me", 4.0 drops out because ann wrote it and 3.0 because it is deleted, which leaves 2.0
    // ahead of the older 1.0.
    const QList<Message> list{message(QStringLiteral("me"), QStringLiteral("1.0")),
                              message(QStringLiteral("me"), QStringLiteral("2.0")),
                              message(QStringLiteral("me"), QStringLiteral("3.0"), true),
                              message(QStringLiteral("ann"), QStringLiteral("4.0"))};
    const auto found = messageToEditOnUpArrow(QStringLiteral("me"), QString(), list);
    QVERIFY(found);
    QCOMPARE(found->ts(), QStringLiteral("2.0")); // latest of mine that is not deleted
    // A single space as the second argument is enough to stop the recall; so is an empty user id
    // or an empty list in the checks below.
    QVERIFY(!messageToEditOnUpArrow(QStringLiteral("me"), QStringLiteral(" "), list));
    QVERIFY(!messageToEditOnUpArrow(QString(), QString(), list));
    QVERIFY(!messageToEditOnUpArrow(QStringLiteral("me"), QString(), {}));
}

// The start is the offset of the "@" itself, and the query is what lies between it and the caret,
// lower-cased: "hi @An|" gives 3 and "an".
void TstComposerText::mentionQuery_data()
{
    QTest::addColumn<QString>("text"); // "|" marks the caret
    QTest::addColumn<int>("start");    // -1: no popup
    QTest::addColumn<QString>("query");
    QTest::newRow("at the start") << "@|" << 0 << "";
    QTest::newRow("after a space") << "hi @An|" << 3 << "an";
    QTest::newRow("after a line break") << "hi\n@bo|" << 3 << "bo";
    // An "@" right after a letter opens no popup, so typing a mail address does not bring one up.
    QTest::newRow("after a letter") << "a@b|" << -1 << "";
    QTest::newRow("space typed after the query") << "@ann |" << -1 << "";
    QTest::newRow("caret before the at") << "|@ann" << -1 << "";
    QTest::newRow("no at") << "hello|" << -1 << "";
    // Only the text before the caret counts, so the "n" behind it is not part of the query.
    QTest::newRow("caret inside the query") << "@an|n" << 0 << "an";
}

void TstComposerText::mentionQuery()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(QString, query);
    // The bar's index becomes the caret offset once the bar is removed, so a row must contain one.
    const qsizetype caret = text.indexOf(u'|');
    text.remove(caret, 1);
    const auto found = mentionQueryAt(text, caret);
    QCOMPARE(found ? int(found->start) : -1, start);
    // The query is compared only when something was found; in rows with -1 the empty query is a
    // filler.
    if (found)
        QCOMPARE(found->query, query);
}

void TstComposerText::emojiQuery_data()
{
    QTest::addColumn<QString>("text"); // "|" marks the caret
    QTest::addColumn<int>("start");    // -1: nothing offered
    QTest::addColumn<QString>("query");
    QTest::newRow("two letters at the start") << ":ta|" << 0 << "ta";
    QTest::newRow("after a space, lower-cased") << "ok :Thu|" << 3 << "thu";
    // The colon may follow a parenthesis, and the query may hold characters other than letters, as
    // "+1" does.
    QTest::newRow("after a parenthesis") << "(:+1|" << 1 << "+1";
    // One character after the colon is too few to offer anything; the first row shows that two are
    // enough.
    QTest::newRow("one letter") << ":t|" << -1 << "";
    // The colon follows a digit here, so a time of day offers no emoji even with two characters
    // after it.
    QTest::newRow("inside a word or a clock time") << "at 10:30|" << -1 << "";
    // The closing colon completes the shortcode, so there is nothing left to suggest.
    QTest::newRow("closed shortcode") << ":tada:|" << -1 << "";
    QTest::newRow("space after") << ":tada |" << -1 << "";
    QTest::newRow("caret inside") << ":tad|a" << 0 << "tad";
}

void TstComposerText::emojiQuery()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(QString, query);
    const qsizetype caret = text.indexOf(u'|');
    text.remove(caret, 1);
    const auto found = emojiQueryAt(text, caret);
    QCOMPARE(found ? int(found->start) : -1, start);
    if (found)
        QCOMPARE(found->query, query);
}

void TstComposerText::emojiOptions()
{
    // Gives the labels for a query, checking on the way that an option has a glyph and is neither
    // a user nor a broadcast. One bad option replaces the whole list, which makes the comparisons
    // below fail.
    const auto labels = [](const QString& query) {
        QStringList out;
        for (const MentionOption& o : emojiOptionsFor(query)) {
            out << o.label;
            if (o.glyph.isEmpty() || o.user || o.broadcast)
                return QStringList{QStringLiteral("bad option")};
        }
        return out;
    };
    // Names that start with the query first (the client's own before the rest), then the others
    // that contain it; at most eight, and one per glyph (thumbsup and +1 are one emoji).
    const QStringList ta = labels(QStringLiteral("ta"));
    QCOMPARE(ta.size(), 8);
    QCOMPARE(ta.first(), QStringLiteral(":tada:"));
    for (const QString& label : ta)
        QVERIFY2(label.startsWith(QStringLiteral(":ta")), qPrintable(label));
    // "ramen" contains "amen" without starting with it, so this covers the second group of
    // matches.
    const QStringList amen = labels(QStringLiteral("amen"));
    QVERIFY2(amen.contains(QStringLiteral(":ramen:")), qPrintable(amen.join(u' ')));
    const QStringList thumbs = labels(QStringLiteral("thumbsup"));
    QCOMPARE(thumbs, QStringList{QStringLiteral(":thumbsup:")});
    QCOMPARE(labels(QStringLiteral("qqzz")), QStringList{});
    // value(0) gives a default option when the list is empty, so a missing result fails the
    // comparison instead of reading past the end.
    QCOMPARE(emojiOptionsFor(QStringLiteral("tada")).value(0).glyph, QString::fromUcs4(U"\U0001F389"));
}

void TstComposerText::mentionOptions_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("labels");
    // Three keywords and the six members other than "me" make nine candidates; the limit of eight
    // cuts off "eve".
    QTest::newRow("empty lists keywords first, eight in all")
        << "" << QStringList{"here", "channel", "everyone", "annex-bot", "planner", "bo", "cy", "dee"};
    // "annex-bot" starts with the query and "planner" only contains it, so the prefix match comes
    // first.
    QTest::newRow("prefix and contains") << "ann" << QStringList{"annex-bot", "planner"};
    QTest::newRow("keyword prefix") << "ch" << QStringList{"channel"};
    QTest::newRow("own name never offered") << "me" << QStringList{};
    QTest::newRow("no match") << "zz" << QStringList{};
}

void TstComposerText::mentionOptions()
{
    QFETCH(QString, query);
    QFETCH(QStringList, labels);
    QList<User> members;
    // Ids are "id-" plus the name, so the "id-me" passed below is the first member, whom the
    // options must leave out.
    for (const char* name : {"me", "annex-bot", "planner", "bo", "cy", "dee", "eve"})
        members << User::fromJson({{"id", QStringLiteral("id-") + QLatin1String(name)},
                                   {"display_name", QLatin1String(name)},
                                   {"email", QLatin1String(name) + QStringLiteral("@x.example")}});
    QStringList got;
    const QList<MentionOption> options = mentionOptionsFor(query, members, QStringLiteral("id-me"));
    for (const MentionOption& o : options)
        got << o.label;
    QCOMPARE(got, labels);
    // An option is either a broadcast keyword or a user, never both and never neither.
    for (const MentionOption& o : options)
        QCOMPARE(o.broadcast, !o.user.has_value());
}

// The rows say which words are handed to the spelling check, not which are wrong, so misspelt and
// correct words are listed alike.
void TstComposerText::spellWords_data()
{
    QTest::addColumn<QString>("text");
    // The checked words, joined by "|".
    QTest::addColumn<QString>("words");
    QTest::newRow("prose") << QStringLiteral("I recieve teh mail") << QStringLiteral("I|recieve|teh|mail");
    // An apostrophe inside a word belongs to it, straight or curly, while quotes around a word are
    // left off.
    QTest::newRow("apostrophes") << QStringLiteral("don't 'quoted' it\u2019s")
                                 << QStringLiteral("don't|quoted|it\u2019s");
    QTest::newRow("markers") << QStringLiteral("*bold* _slanted_ ~gone~")
                             << QStringLiteral("bold|slanted|gone");
    QTest::newRow("code span") << QStringLiteral("see `recieve teh` now") << QStringLiteral("see|now");
    QTest::newRow("fenced block") << QStringLiteral("before\n```\nint recieve;\n```\nafter")
                                  << QStringLiteral("before|after");
    // A fence that is never closed hides the rest of the text, so code still being typed is not
    // checked.
    QTest::newRow("unclosed fence") << QStringLiteral("one\n```\nteh code") << QStringLiteral("one");
    QTest::newRow("links") << QStringLiteral("go https://exmple.com/teh www.teh.org mailto:ann now")
                           << QStringLiteral("go|now");
    QTest::newRow("mentions and addresses")
        << QStringLiteral("hi @adaa, mail ann@exmple.com <@U1>") << QStringLiteral("hi|mail");
    // A "#" name is skipped even inside bold markers, and so is a colour code.
    QTest::newRow("channels and colours")
        << QStringLiteral("in #genral and *#randm* or #ff00aa ok") << QStringLiteral("in|and|or|ok");
    QTest::newRow("shortcodes") << QStringLiteral("done :white_check_mark: :tada:! yes")
                                << QStringLiteral("done|yes");
    // A word with a digit or an underscore is dropped whole, not split: neither "snake" nor "case"
    // turns up. Punctuation next to a word does not exclude it.
    QTest::newRow("identifiers") << QStringLiteral("v2 snake_case 3rd (ok), fine.")
                                 << QStringLiteral("ok|fine");
    QTest::newRow("empty") << QString() << QString();
}

void TstComposerText::spellWords()
{
    QFETCH(QString, text);
    QFETCH(QString, words);
    QStringList found;
    // The ranges are offsets into the original text, so cutting them out with mid() also checks
    // their positions, not just the number of words.
    for (const WordRange& w : spellCheckWords(text))
        found << text.mid(w.start, w.length);
    QCOMPARE(found.join(u'|'), words);
}

OSTREL_TEST_MAIN(TstComposerText)
#include "tst_composer_text.moc"
