/*
 * Joins the generated emoji rows to the shortcode table and answers lookups, group listings and
 * searches from the result. Both sides are matched by glyph with the presentation selector
 * removed, since the two sources may differ in whether they write it. The row index and the group
 * lists are built on first use and then kept unchanged for the rest of the program.
 */
#include "emoji_catalog.h"

#include "emoji_name_data.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>

namespace ostrel {
namespace {

QString bare(QString glyph)
{
    // Removes every U+FE0F, not just a trailing one, so sequences with a selector in the middle
    // get the same key too. The argument is a copy, so the caller's glyph keeps its selector.
    return glyph.remove(QChar(0xFE0F));
}

struct Info
{
    int order = 0; // row in the standard order
    int group = 0;
    QStringList tones;
    QStringList keywords;
};

const QHash<QString, Info>& infoIndex()
{
    static const QHash<QString, Info> index = [] {
        QHash<QString, Info> out;
        out.reserve(kEmojiInfoRowCount);
        for (int i = 0; i < kEmojiInfoRowCount; ++i) {
            const EmojiInfoRow& row = kEmojiInfoRows[i];
            Info info;
            info.order = i;
            info.group = row.group;
            info.tones = QString::fromUtf8(row.tones).split(u' ', Qt::SkipEmptyParts);
            info.keywords = QString::fromUtf8(row.keywords).split(u'|', Qt::SkipEmptyParts);
            // Inserting replaces an earlier entry, so if two rows reduce to the same key, the
            // later row's data and order are kept.
            out.insert(bare(QString::fromUtf8(row.glyph)), info);
        }
        return out;
    }();
    return index;
}

const Info* infoOf(const QString& glyph)
{
    // The returned pointer refers into the static index and stays valid because nothing is
    // inserted after it is built.
    const auto it = infoIndex().constFind(bare(glyph));
    return it == infoIndex().cend() ? nullptr : &*it;
}

// The position in this array is the numeric value of the SkinTone, and the casts in both
// directions depend on it. Reorder the two together.
constexpr std::array<const char16_t*, kSkinToneCount> kToneNames{u"none",   u"light",       u"medium-light",
                                                                 u"medium", u"medium-dark", u"dark"};

} // namespace

QString skinToneName(SkinTone tone)
{
    return QString::fromUtf16(kToneNames[static_cast<size_t>(tone)]);
}

std::optional<SkinTone> skinToneFromName(const QString& name)
{
    for (size_t i = 0; i < kToneNames.size(); ++i) {
        if (name == QString::fromUtf16(kToneNames[i]))
            return static_cast<SkinTone>(i);
    }
    return std::nullopt;
}

const QStringList& emojiGroupNames()
{
    static const QStringList names = [] {
        QStringList out;
        for (int i = 0; i < kEmojiGroupCount; ++i)
            out.append(QString::fromUtf8(kEmojiGroupNames[i]));
        return out;
    }();
    return names;
}

QString emojiGroupOf(const QString& glyph)
{
    const Info* info = infoOf(glyph);
    return info ? emojiGroupNames().value(info->group) : QString();
}

QList<EmojiEntry> emojiInGroup(int group)
{
    static const QList<QList<EmojiEntry>> groups = [] {
        QList<QList<std::pair<int, EmojiEntry>>> ordered(kEmojiGroupCount);
        QSet<QString> seen;
        for (const EmojiEntry& e : emojiShortcodes()) {
            const QString key = bare(e.glyph);
            const Info* info = infoOf(key);
            // The table may hold several names for one glyph, and only the first is kept: "+1"
            // precedes "thumbsup", so the thumbs-up is listed as "+1". A glyph without a row has
            // no group and is left out.
            if (!info || seen.contains(key))
                continue;
            seen.insert(key);
            ordered[info->group].append({info->order, e});
        }
        QList<QList<EmojiEntry>> out;
        for (auto& list : ordered) {
            // Entries were collected in shortcode order, so they are sorted by row number to get
            // the standard order. The number is dropped afterwards.
            std::sort(list.begin(), list.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            QList<EmojiEntry> entries;
            for (const auto& [order, e] : list)
                entries.append(e);
            out.append(entries);
        }
        return out;
    }();
    // A group number out of range gives an empty list.
    return groups.value(group);
}

bool emojiHasTones(const QString& glyph)
{
    const Info* info = infoOf(glyph);
    return info && !info->tones.isEmpty();
}

QString emojiWithTone(const QString& glyph, SkinTone tone)
{
    const Info* info = infoOf(glyph);
    if (tone == SkinTone::none || !info || info->tones.isEmpty())
        return glyph;
    // The tone list starts at light, while SkinTone::none takes value 0, hence the minus one:
    // medium is 3 and picks index 2. If the row has fewer forms than that, the glyph comes back
    // untoned.
    return info->tones.value(static_cast<int>(tone) - 1, glyph);
}

QStringList emojiKeywords(const QString& glyph)
{
    const Info* info = infoOf(glyph);
    return info ? info->keywords : QStringList();
}

QList<EmojiEntry> searchEmoji(const QString& query, qsizetype limit)
{
    QList<EmojiEntry> out;
    const QString typed = query.trimmed().toLower().remove(u':');
    if (typed.isEmpty())
        return out;
    QSet<QString> glyphs;
    // The three passes offer the same entries again, since a name that starts with the query also
    // contains it; the glyph set drops the repeats. A glyph therefore appears under the first name
    // that matched, so "thumb" lists "thumbsup" although "+1" comes earlier in the table.
    const auto add = [&](const EmojiEntry& e) {
        const QString key = bare(e.glyph);
        if (out.size() < limit && !glyphs.contains(key)) {
            glyphs.insert(key);
            out.append(e);
        }
    };
    const QList<EmojiEntry>& table = emojiShortcodes();
    for (const EmojiEntry& e : table) {
        if (e.name.startsWith(typed))
            add(e);
    }
    for (const EmojiEntry& e : table) {
        if (e.name.contains(typed))
            add(e);
    }
    for (const EmojiEntry& e : table) {
        // Only this pass stops early, because it looks up each glyph and walks its keywords; in
        // the name passes `add` simply refuses entries beyond the limit.
        if (out.size() >= limit)
            break;
        const Info* info = infoOf(e.glyph);
        if (!info)
            continue;
        for (const QString& word : info->keywords) {
            // A keyword of several words matches at the start of any of them ("bowl" in "rice bowl").
            if (word.startsWith(typed) || word.contains(u' ' + typed)) {
                add(e);
                break;
            }
        }
    }
    return out;
}

} // namespace ostrel
