/*
 * Builds the shortcode table from a handwritten list followed by the generated standard names, and
 * looks glyphs up by name. The combined table is the single source for the name index, so listing
 * and lookup agree on which glyph a name has. A separate short list holds the quick emoji with
 * glyphs of its own and does not draw on the table. Each table is built once, on first use, and
 * stays unchanged afterwards.
 */
#include "emoji_shortcodes.h"

#include "emoji_name_data.h"

#include <QHash>
#include <QSet>

namespace ostrel {
namespace {

constexpr char16_t kVs16 = 0xFE0F; // emoji presentation selector

QString glyph(char32_t codePoint)
{
    // Code points above U+FFFF become two UTF-16 units: U+1F44D gives a string of size 2, U+2705
    // one of size 1. Code that measures or cuts glyphs has to allow for both.
    return QString::fromUcs4(&codePoint, 1);
}

// The character followed by U+FE0F, so it shows as a colour emoji rather than as text.
QString emojiPresentation(char32_t codePoint)
{
    return glyph(codePoint) + QChar(kVs16);
}

// The client's own 56 names; their glyphs win over the standard data where both have a name.
QList<EmojiEntry> ownShortcodes()
{
    // Order matters where two names share a glyph, as "+1" and "thumbsup" or "coffee" and
    // "coffee_break" do: users of the table that keep one entry per glyph take the first. Names
    // must be unique within this list, because only the generated names are checked against it.
    return {
        {QStringLiteral("+1"), glyph(0x1F44D)},
        {QStringLiteral("thumbsup"), glyph(0x1F44D)},
        {QStringLiteral("-1"), glyph(0x1F44E)},
        {QStringLiteral("thumbsdown"), glyph(0x1F44E)},
        {QStringLiteral("heart"), emojiPresentation(0x2764)},
        {QStringLiteral("joy"), glyph(0x1F602)},
        {QStringLiteral("tada"), glyph(0x1F389)},
        {QStringLiteral("rocket"), glyph(0x1F680)},
        {QStringLiteral("fire"), glyph(0x1F525)},
        {QStringLiteral("eyes"), glyph(0x1F440)},
        {QStringLiteral("white_check_mark"), glyph(0x2705)},
        {QStringLiteral("heavy_check_mark"), emojiPresentation(0x2714)},
        {QStringLiteral("pray"), glyph(0x1F64F)},
        {QStringLiteral("clap"), glyph(0x1F44F)},
        {QStringLiteral("100"), glyph(0x1F4AF)},
        {QStringLiteral("wave"), glyph(0x1F44B)},
        {QStringLiteral("smile"), glyph(0x1F604)},
        {QStringLiteral("sob"), glyph(0x1F62D)},
        {QStringLiteral("thinking_face"), glyph(0x1F914)},
        {QStringLiteral("raised_hands"), glyph(0x1F64C)},
        {QStringLiteral("point_up"), emojiPresentation(0x261D)},
        {QStringLiteral("ok_hand"), glyph(0x1F44C)},
        {QStringLiteral("muscle"), glyph(0x1F4AA)},
        {QStringLiteral("star"), glyph(0x2B50)},
        {QStringLiteral("warning"), emojiPresentation(0x26A0)},
        {QStringLiteral("bell"), glyph(0x1F514)},
        {QStringLiteral("no_bell"), glyph(0x1F515)},
        {QStringLiteral("link"), glyph(0x1F517)},
        {QStringLiteral("bulb"), glyph(0x1F4A1)},
        {QStringLiteral("memo"), glyph(0x1F4DD)},
        {QStringLiteral("bug"), glyph(0x1F41B)},
        {QStringLiteral("ship"), glyph(0x1F6A2)},
        {QStringLiteral("calendar"), glyph(0x1F4C5)},
        {QStringLiteral("spiral_calendar_pad"), emojiPresentation(0x1F5D3)},
        {QStringLiteral("coffee"), glyph(0x2615)},
        {QStringLiteral("tea"), glyph(0x1F375)},
        {QStringLiteral("palm_tree"), glyph(0x1F334)},
        {QStringLiteral("house"), glyph(0x1F3E0)},
        {QStringLiteral("house_with_garden"), glyph(0x1F3E1)},
        {QStringLiteral("hospital"), glyph(0x1F3E5)},
        {QStringLiteral("brain"), glyph(0x1F9E0)},
        {QStringLiteral("headphones"), glyph(0x1F3A7)},
        {QStringLiteral("speech_balloon"), glyph(0x1F4AC)},
        {QStringLiteral("no_entry_sign"), glyph(0x1F6AB)},
        {QStringLiteral("zzz"), glyph(0x1F4A4)},
        {QStringLiteral("sleeping"), glyph(0x1F634)},
        {QStringLiteral("bus"), glyph(0x1F68C)},
        {QStringLiteral("airplane"), emojiPresentation(0x2708)},
        {QStringLiteral("sandwich"), glyph(0x1F96A)},
        {QStringLiteral("thermometer"), emojiPresentation(0x1F321)},
        {QStringLiteral("face_with_thermometer"), glyph(0x1F912)},
        {QStringLiteral("computer"), glyph(0x1F4BB)},
        {QStringLiteral("books"), glyph(0x1F4DA)},
        {QStringLiteral("phone"), emojiPresentation(0x260E)},
        {QStringLiteral("date"), glyph(0x1F4C6)},
        {QStringLiteral("coffee_break"), glyph(0x2615)},
    };
}

// The own names first, in their order, then every other standard name from the generated data.
QList<EmojiEntry> buildShortcodes()
{
    QList<EmojiEntry> out = ownShortcodes();
    // Holds the handwritten names only. A generated row with one of these names is skipped, so
    // "heart" keeps the glyph with U+FE0F given above, whatever the generated data says.
    QSet<QString> taken;
    for (const EmojiEntry& e : out)
        taken.insert(e.name);
    // Reserves for the case that no generated name is skipped, so appending does not reallocate.
    out.reserve(out.size() + kEmojiNameRowCount);
    for (int i = 0; i < kEmojiNameRowCount; ++i) {
        const QString name = QString::fromUtf8(kEmojiNameRows[i].name);
        if (!taken.contains(name))
            out.append({name, QString::fromUtf8(kEmojiNameRows[i].glyph)});
    }
    return out;
}

QList<EmojiEntry> buildQuickEmoji()
{
    // These glyphs are written out separately from the table. The heart here is the bare U+2764,
    // while the table's own entry adds U+FE0F, so the two strings are not equal; compare them with
    // the selector removed.
    return {
        {QStringLiteral("thumbsup"), glyph(0x1F44D)},
        {QStringLiteral("heart"), glyph(0x2764)},
        {QStringLiteral("joy"), glyph(0x1F602)},
        {QStringLiteral("tada"), glyph(0x1F389)},
        {QStringLiteral("rocket"), glyph(0x1F680)},
        {QStringLiteral("eyes"), glyph(0x1F440)},
        {QStringLiteral("white_check_mark"), glyph(0x2705)},
        {QStringLiteral("fire"), glyph(0x1F525)},
        {QStringLiteral("clap"), glyph(0x1F44F)},
        {QStringLiteral("pray"), glyph(0x1F64F)},
        {QStringLiteral("thinking_face"), glyph(0x1F914)},
        {QStringLiteral("sob"), glyph(0x1F62D)},
        {QStringLiteral("100"), glyph(0x1F4AF)},
        {QStringLiteral("wave"), glyph(0x1F44B)},
        {QStringLiteral("sparkles"), glyph(0x2728)},
        {QStringLiteral("bug"), glyph(0x1F41B)},
    };
}

// Maps names to glyphs so that a lookup need not scan the whole table. It is filled through
// emojiShortcodes(), which builds the table first if nothing has asked for it yet.
const QHash<QString, QString>& shortcodeIndex()
{
    static const QHash<QString, QString> index = [] {
        QHash<QString, QString> out;
        for (const EmojiEntry& e : emojiShortcodes())
            out.insert(e.name, e.glyph);
        return out;
    }();
    return index;
}

} // namespace

const QList<EmojiEntry>& emojiShortcodes()
{
    // A local static is initialised on the first call, and C++ guarantees that this happens once
    // even when several threads call at the same time. The returned reference stays valid until
    // the program shuts down.
    static const QList<EmojiEntry> table = buildShortcodes();
    return table;
}

const QList<EmojiEntry>& quickEmoji()
{
    static const QList<EmojiEntry> table = buildQuickEmoji();
    return table;
}

QString quickEmojiGlyph(const QString& name)
{
    // A linear scan is enough for a list this short. The name must match exactly and come without
    // colons; an unknown one gives an empty string, even if the full table has it.
    for (const EmojiEntry& e : quickEmoji())
        if (e.name == name)
            return e.glyph;
    return {};
}

QString defaultEmojiFallback()
{
    // The same character as "speech_balloon" in the table.
    return glyph(0x1F4AC);
}

QString emojiGlyph(const QString& code, const QString& fallback)
{
    // Colons are removed wherever they stand, so " :tada: " and "tada" find the same entry. Case
    // is left alone, so "Tada" is looked up as written.
    QString name = code.trimmed();
    name.remove(u':');
    // A code with nothing left, such as "::", gives an empty string and not the fallback. The
    // fallback is for names the index does not know.
    if (name.isEmpty())
        return {};
    return shortcodeIndex().value(name, fallback);
}

} // namespace ostrel
