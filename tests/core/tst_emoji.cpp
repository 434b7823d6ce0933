// The shortcode lookup, the two emoji tables, the picker's catalogue (groups, skin tones, keywords
// and search), emoji-only messages and the avatar palette.

#include "avatar_palette.h"
#include "emoji_catalog.h"
#include "emoji_only.h"
#include "emoji_shortcodes.h"
#include "rich_text.h"
#include "support/test_main.h"

#include <QSet>
#include <QTest>

using namespace ostrel;

// Checks shortcode lookup, the emoji catalogue and its search, the test for messages made of emoji
// alone, and avatar colours, photo sizes and presence. The slots with a _data partner run once per
// row of that partner's table, while tables and photoSizeAndPresence run once. Expected glyphs are
// written as code points and converted with fromUcs4, so selectors, joiners and skin tones are
// visible in the source. The slots hold no state of their own and may run in any order.
class TstEmoji : public QObject
{
    Q_OBJECT
private slots:
    void lookup_data();
    void lookup();
    void tables();
    void catalog_data();
    void catalog();
    void search_data();
    void search();
    void jumbo_data();
    void jumbo();
    void avatarColors_data();
    void avatarColors();
    void photoSizeAndPresence();
};

void TstEmoji::lookup_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");

    const QString tada = QString::fromUcs4(U"\U0001F389");
    QTest::newRow("between colons") << ":tada:" << tada;
    QTest::newRow("spaces around") << "  tada \t" << tada;
    // Colons are removed wherever they stand, not just at the two ends, so "ta:da" is looked up as
    // "tada".
    QTest::newRow("colon inside") << "ta:da" << tada;
    QTest::newRow("spaces and colons") << " :tada: " << tada;
    // Input with nothing left after trimming gives an empty string; the balloon is kept for codes
    // that have a name but no match.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("lone colon") << ":"
                                << "";
    QTest::newRow("only colons and spaces") << " :: "
                                            << "";
    // U+1F4AC is what the one-argument call returns for a name it does not know.
    QTest::newRow("unknown gives the balloon") << "nope" << QString::fromUcs4(U"\U0001F4AC");
    QTest::newRow("case-sensitive") << "Tada" << QString::fromUcs4(U"\U0001F4AC");
    QTest::newRow("+1") << "+1" << QString::fromUcs4(U"\U0001F44D");
    // The selector U+FE0F belongs to the expected value here, while quickEmojiGlyph returns the
    // same heart without it.
    QTest::newRow("heart has the emoji selector") << "heart" << QString::fromUcs4(U"\u2764\uFE0F");
    QTest::newRow("thermometer, astral with selector")
        << ":thermometer:" << QString::fromUcs4(U"\U0001F321\uFE0F");
    QTest::newRow("coffee_break") << "coffee_break" << QString::fromUcs4(U"\u2615");
    // Standard names beyond the client's own, aliases included.
    QTest::newRow("sparkles") << "sparkles" << QString::fromUcs4(U"\u2728");
    QTest::newRow("art") << ":art:" << QString::fromUcs4(U"\U0001F3A8");
    QTest::newRow("sweat_smile") << "sweat_smile" << QString::fromUcs4(U"\U0001F605");
    QTest::newRow("ramen") << "ramen" << QString::fromUcs4(U"\U0001F35C");
    QTest::newRow("thread") << "thread" << QString::fromUcs4(U"\U0001F9F5");
    QTest::newRow("alias -1 of thumbsdown") << "-1" << QString::fromUcs4(U"\U0001F44E");
    // A keycap is three code points, the digit, the selector and U+20E3, so a glyph cannot be
    // treated as a single character.
    QTest::newRow("keycap sequence") << "one" << QString::fromUcs4(U"1\uFE0F\u20E3");
    QTest::newRow("flag pair") << "fr" << QString::fromUcs4(U"\U0001F1EB\U0001F1F7");
    // Where the standard data and the client's own table differ, the own glyph stays.
    QTest::newRow("calendar keeps its own glyph") << "calendar" << QString::fromUcs4(U"\U0001F4C5");
    QTest::newRow("date keeps its own glyph") << "date" << QString::fromUcs4(U"\U0001F4C6");
    QTest::newRow("upper case is not a name") << "ART" << QString::fromUcs4(U"\U0001F4AC");
}

void TstEmoji::lookup()
{
    QFETCH(QString, code);
    QFETCH(QString, expected);
    // Called without a fallback, so these rows also pin the default one; tables() covers the call
    // that passes its own.
    QCOMPARE(emojiGlyph(code), expected);
}

void TstEmoji::tables()
{
    // The rich-text renderer passes an empty fallback to keep the typed shortcode.
    QCOMPARE(emojiGlyph(QStringLiteral("nope"), QString()), QString());
    // An empty code wins over the fallback: after the colon is removed nothing is left to look up,
    // so the result is empty and not "x".
    QCOMPARE(emojiGlyph(QStringLiteral(":"), QStringLiteral("x")), QString());

    // The client's own 56 lead, in their order; the standard set follows, one glyph per name.
    const QList<EmojiEntry>& codes = emojiShortcodes();
    // A lower bound lets the standard set grow without breaking the test. A failed QVERIFY2 also
    // leaves the function, so at(55) below is not reached with a list that is too short.
    QVERIFY2(codes.size() > 1800, qPrintable(QString::number(codes.size())));
    QCOMPARE(codes.at(0).name, QStringLiteral("+1"));
    // Index 55 is the last of the leading 56, so together with index 0 this pins both ends of that
    // block.
    QCOMPARE(codes.at(55).name, QStringLiteral("coffee_break"));
    QSet<QString> names;
    for (const EmojiEntry& e : codes) {
        names.insert(e.name);
        QVERIFY2(!e.glyph.isEmpty(), qPrintable(e.name));
    }
    // A set drops repeats, so equal sizes prove that no name occurs twice.
    QCOMPARE(names.size(), codes.size());

    QStringList quick;
    for (const EmojiEntry& e : quickEmoji())
        quick << e.name;
    QCOMPARE(quick,
             (QStringList{"thumbsup", "heart", "joy", "tada", "rocket", "eyes", "white_check_mark", "fire",
                          "clap", "pray", "thinking_face", "sob", "100", "wave", "sparkles", "bug"}));
    QCOMPARE(quickEmojiGlyph(QStringLiteral("heart")), QString(QChar(0x2764))); // no variation selector
    QCOMPARE(quickEmojiGlyph(QStringLiteral("sparkles")), QString(QChar(0x2728)));
    // "smile" is not among the quick emoji, and this lookup answers with an empty string instead
    // of the balloon.
    QCOMPARE(quickEmojiGlyph(QStringLiteral("smile")), QString());
}

namespace {
// Shortens the rows below, which are made almost entirely of code points.
QString u(const char32_t* text)
{
    return QString::fromUcs4(text);
}
} // namespace

// Per glyph: its group, its medium-dark form (the glyph itself when it has no tones), and a keyword.
void TstEmoji::catalog_data()
{
    // Setting mediumDark equal to glyph marks a row as having no skin tones; catalog() derives the
    // expected emojiHasTones from that comparison.
    QTest::addColumn<QString>("glyph");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("mediumDark");
    QTest::addColumn<QString>("keyword");
    QTest::newRow("ramen") << u(U"\U0001F35C") << "Food & Drink" << u(U"\U0001F35C") << "noodle";
    // The toned form is the base character followed by the modifier U+1F3FE.
    QTest::newRow("thumbs up") << u(U"\U0001F44D") << "People & Body" << u(U"\U0001F44D\U0001F3FE") << "up";
    // The variation selector is dropped in the toned form; either way of writing finds the emoji.
    QTest::newRow("point up with selector")
        << u(U"\u261D\uFE0F") << "People & Body" << u(U"\u261D\U0001F3FE") << "point";
    QTest::newRow("point up bare") << u(U"\u261D") << "People & Body" << u(U"\u261D\U0001F3FE") << "point";
    // The tone goes on the person, inside the joined sequence.
    QTest::newRow("technologist") << u(U"\U0001F9D1\u200D\U0001F4BB") << "People & Body"
                                  << u(U"\U0001F9D1\U0001F3FE\u200D\U0001F4BB") << "coder";
    // The heart is found without its selector, and because it takes no tone it comes back exactly
    // as passed, with no selector added.
    QTest::newRow("heart bare") << u(U"\u2764") << "Smileys & Emotion" << u(U"\u2764") << "red heart";
    QTest::newRow("flag") << u(U"\U0001F1EB\U0001F1F7") << "Flags" << u(U"\U0001F1EB\U0001F1F7")
                          << "flag: france";
    // A glyph outside the catalogue has an empty group, passes through the toning unchanged and
    // has no keywords.
    QTest::newRow("unknown") << "x"
                             << ""
                             << "x"
                             << "";
}

void TstEmoji::catalog()
{
    QFETCH(QString, glyph);
    QFETCH(QString, group);
    QFETCH(QString, mediumDark);
    QFETCH(QString, keyword);
    QCOMPARE(emojiGroupOf(glyph), group);
    QCOMPARE(emojiWithTone(glyph, SkinTone::mediumDark), mediumDark);
    QCOMPARE(emojiHasTones(glyph), mediumDark != glyph);
    // Tone none must return the input untouched: U+261D U+FE0F keeps its selector here, although
    // the mediumDark form drops it.
    QCOMPARE(emojiWithTone(glyph, SkinTone::none), glyph);
    // An empty keyword column means that the glyph must have no keywords at all, not that the
    // check is skipped.
    if (keyword.isEmpty())
        QVERIFY(emojiKeywords(glyph).isEmpty());
    else
        QVERIFY2(emojiKeywords(glyph).contains(keyword), qPrintable(emojiKeywords(glyph).join(u',')));

    // The groups in their standard order, the skin-tone components left out; each lists its
    // emoji once, in the standard order.
    const QStringList& groups = emojiGroupNames();
    QCOMPARE(groups.size(), 9);
    QCOMPARE(groups.first(), QStringLiteral("Smileys & Emotion"));
    QCOMPARE(groups.last(), QStringLiteral("Flags"));
    QVERIFY(!groups.contains(QStringLiteral("Component")));
    // Groups are addressed by their position in emojiGroupNames(), so the index is looked up by
    // name and keeps working if the order changes.
    const QList<EmojiEntry> food =
        emojiInGroup(static_cast<int>(groups.indexOf(QStringLiteral("Food & Drink"))));
    // value(0) gives a default entry for an empty list, so an empty group shows up as a failed
    // comparison instead of an out-of-range access.
    QCOMPARE(food.value(0).glyph, u(U"\U0001F347")); // grapes lead the group
    QSet<QString> glyphs;
    for (const EmojiEntry& e : food) {
        QCOMPARE(emojiGroupOf(e.glyph), QStringLiteral("Food & Drink"));
        glyphs.insert(e.glyph);
    }
    QCOMPARE(glyphs.size(), food.size());
    QVERIFY(glyphs.contains(u(U"\U0001F35C")));
    // One past the last valid index must give an empty list rather than fail.
    QVERIFY(emojiInGroup(groups.size()).isEmpty());

    // Each tone goes to its name and back. The cast relies on the enumerators running from 0 to
    // kSkinToneCount - 1 without gaps.
    for (int i = 0; i < kSkinToneCount; ++i)
        QCOMPARE(skinToneFromName(skinToneName(static_cast<SkinTone>(i))), static_cast<SkinTone>(i));
    // Tone names are matched with their case; an unknown name gives nullopt, not a default tone.
    QCOMPARE(skinToneFromName(QStringLiteral("Medium")), std::nullopt);
}

// The first few names a query finds; "" stands for "finds nothing".
void TstEmoji::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("first");
    QTest::newRow("name") << "ramen" << QStringList{"ramen"};
    QTest::newRow("keyword") << "noodle" << QStringList{"ramen"};
    // The spoken name is "flag: france", so a query may match at a word that is not the first.
    QTest::newRow("a later word of a spoken name") << "france" << QStringList{"flag-fr"};
    // Search ignores case, unlike emojiGlyph, where "Tada" gives the balloon.
    QTest::newRow("colons, case and space") << " :TADA: " << QStringList{"tada"};
    // Names before keywords; one tile per glyph though +1 and thumbsup share it.
    QTest::newRow("alias") << "+1" << QStringList{"+1"};
    QTest::newRow("thumbs") << "thumbs" << QStringList{"thumbsup", "thumbsdown"};
    // A query of blanks finds nothing; it does not list the whole catalogue.
    QTest::newRow("empty") << " " << QStringList{};
    QTest::newRow("nothing") << "nothing-is-called-this" << QStringList{};
}

void TstEmoji::search()
{
    QFETCH(QString, query);
    QFETCH(QStringList, first);
    const QList<EmojiEntry> found = searchEmoji(query, 48);
    QStringList names;
    QSet<QString> glyphs;
    for (const EmojiEntry& e : found) {
        names << e.name;
        // The selector is removed so that two entries differing only in U+FE0F count as the same
        // glyph. remove() edits in place, hence the copy of the const entry's glyph.
        glyphs.insert(QString(e.glyph).remove(QChar(0xFE0F)));
    }
    // Only the leading names are compared, so more matches may follow. If fewer are found, mid()
    // returns a shorter list and the comparison fails.
    QCOMPARE(names.mid(0, first.size()), first);
    QCOMPARE(glyphs.size(), found.size());
    // With an empty expectation the prefix comparison above holds for any result, so emptiness
    // needs its own check.
    if (first.isEmpty())
        QVERIFY(found.isEmpty());
    QVERIFY(!names.contains(QStringLiteral("+1")) || !names.contains(QStringLiteral("thumbsup")));
    // Unrelated to the row's query: "a" has more than enough matches to fill a limit of 5, which
    // shows the limit is applied.
    QCOMPARE(searchEmoji(QStringLiteral("a"), 5).size(), 5);
}

void TstEmoji::jumbo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("large");

    QTest::newRow("one shortcode") << ":tada:" << true;
    QTest::newRow("three with spaces") << " :tada: :art:  :ramen: " << true;
    QTest::newRow("four is too many") << ":tada::tada::tada::tada:" << false;
    QTest::newRow("typed characters") << QString::fromUcs4(U"\U0001F680\u2764\uFE0F") << true;
    QTest::newRow("heart without selector") << QString::fromUcs4(U"\u2764") << true;
    QTest::newRow("shortcode and character mixed") << QString::fromUcs4(U":+1: \U0001F389") << true;
    // Nine code points make three emoji: a family of five joined by U+200D, a thumbs up with its
    // tone, and a flag pair. That is exactly the most a large message may hold, so counting any
    // part separately would fail the row.
    QTest::newRow("joined family is one") << QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467"
                                                               U"\U0001F44D\U0001F3FD\U0001F1EB\U0001F1F7")
                                          << true;
    QTest::newRow("four characters") << QString::fromUcs4(U"\U0001F680\U0001F680\U0001F680\U0001F680")
                                     << false;
    // The digit counts as an emoji only as part of the full keycap sequence; the next row shows
    // "1" alone does not.
    QTest::newRow("keycap") << QString::fromUcs4(U"1\uFE0F\u20E3") << true;
    QTest::newRow("bare digit") << "1" << false;
    QTest::newRow("a word beside it") << ":tada: yes" << false;
    // A shortcode without a known glyph stays as text, so the message is not made of emoji alone.
    QTest::newRow("unknown shortcode") << ":team_logo:" << false;
    QTest::newRow("in bold") << "*:tada:*" << false;
    QTest::newRow("two paragraphs") << ":tada:\n\n:tada:" << false;
    QTest::newRow("in a quote") << "> :tada:" << false;
    // A single line break stays inside one paragraph and is allowed, unlike the blank line in the
    // "two paragraphs" row.
    QTest::newRow("line break between") << ":tada:\n:art:" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << "   " << false;
}

void TstEmoji::jumbo()
{
    QFETCH(QString, text);
    QFETCH(bool, large);
    // The check works on the parsed message, not the raw text, which is how bold, quotes and
    // paragraph breaks come to matter.
    QCOMPARE(isJumboEmoji(RichText::parse(text)), large);
}

void TstEmoji::avatarColors_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<quint32>("expected");

    QTest::newRow("empty id") << "" << quint32(0xFF3F0E40);
    QTest::newRow("a (97)") << "a" << quint32(0xFF1264A3);
    // 97 * 31 + 98 = 3105. Both 97 and 3105 leave 1 when divided by 8, so the ids "a" and "ab"
    // share a colour.
    QTest::newRow("ab (3105)") << "ab" << quint32(0xFF1264A3);
    // 'b' = 98 -> palette[2]; "U1" = 85*31+49 = 2684 -> palette[4].
    QTest::newRow("b") << "b" << quint32(0xFF007A5A);
    QTest::newRow("U1") << "U1" << quint32(0xFF9A6D00);
    // Long enough that the hash wraps past 2^31 many times; computed independently in 64 bits below.
    QTest::newRow("long id") << "U0123456789ABCDEFGHIJ" << quint32(0);
    // The emoji is a surrogate pair, so the hash takes three steps here: 0xD83D, 0xDE00 and then
    // "x". Hashing by code point would take two.
    QTest::newRow("astral code units") << QString::fromUcs4(U"\U0001F600x") << quint32(0);
}

void TstEmoji::avatarColors()
{
    QFETCH(QString, userId);
    QFETCH(quint32, expected);
    if (expected == 0) {
        quint64 h = 0;
        for (const QChar c : userId)
            h = ((h * 31 + c.unicode()) % (quint64(1) << 32)) & 0x7FFFFFFF;
        expected = kAvatarPalette[h % 8];
    }
    QCOMPARE(avatarColor(userId), expected);
}

void TstEmoji::photoSizeAndPresence()
{
    // Several display sizes share one photo size: 20 and 32 use 48, 36 and 48 use 72, 64 and 96
    // use 192. The pair 96 and 97 fixes the last step exactly, since a single pixel more moves to
    // 512.
    QCOMPARE(avatarPhotoPx(20), 48);
    QCOMPARE(avatarPhotoPx(32), 48);
    QCOMPARE(avatarPhotoPx(36), 72);
    QCOMPARE(avatarPhotoPx(48), 72);
    QCOMPARE(avatarPhotoPx(64), 192);
    QCOMPARE(avatarPhotoPx(96), 192);
    QCOMPARE(avatarPhotoPx(97), 512);

    // Just the exact text "active" counts. "Active" with a capital does not, and U4, which has no
    // entry, is treated as not active.
    const QHash<QString, QString> presence{{"U1", "active"}, {"U2", "away"}, {"U3", "Active"}};
    QVERIFY(isPresenceActive(presence, QStringLiteral("U1")));
    QVERIFY(!isPresenceActive(presence, QStringLiteral("U2")));
    QVERIFY(!isPresenceActive(presence, QStringLiteral("U3")));
    QVERIFY(!isPresenceActive(presence, QStringLiteral("U4")));
}

OSTREL_TEST_MAIN(TstEmoji)
#include "tst_emoji.moc"
