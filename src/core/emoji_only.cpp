/*
 * Checks whether a parsed message consists of so few emoji that it can be drawn large. Shortcode
 * runs count as one emoji each, while plain runs are split into graphemes and each is tested by
 * its Unicode properties. One counter runs through both, so the limit applies to the message as a
 * whole.
 */
#include "emoji_only.h"

#include "inline_run.h"
#include "rich_text.h"

#include <QStringView>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

namespace ostrel {
namespace {

constexpr char16_t kEmojiSelector = 0xFE0F;
constexpr char16_t kKeycap = 0x20E3;

// Emoji characters in `text`, added to `count`; false when anything else but white space is there.
bool countEmoji(QStringView text, int& count)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype from = 0;
    // The finder returns -1 past the last boundary, which ends the loop; empty text never enters
    // it and counts as acceptable.
    for (qsizetype to = graphemes.toNextBoundary(); to > 0; to = graphemes.toNextBoundary()) {
        const QStringView cluster = text.sliced(from, to - from);
        from = to;
        if (cluster.trimmed().isEmpty())
            continue;
        // The count rises only after the cluster has passed as an emoji, and going over the limit
        // stops the scan at once.
        if (!isEmojiCluster(cluster) || ++count > kJumboEmojiMost)
            return false;
    }
    return true;
}

} // namespace

bool isEmojiCluster(QStringView cluster)
{
    if (cluster.isEmpty())
        return false;
    // Only the first code point is classified, so a surrogate pair has to be joined before its
    // properties can be looked up.
    const char32_t first = QChar::isHighSurrogate(cluster[0].unicode()) && cluster.size() > 1
                               ? QChar::surrogateToUcs4(cluster[0], cluster[1])
                               : char32_t(cluster[0].unicode());
    const auto has = [first](UProperty p) { return u_hasBinaryProperty(UChar32(first), p) != 0; };
    if (has(UCHAR_EMOJI_PRESENTATION) || has(UCHAR_REGIONAL_INDICATOR))
        return true;
    if (!has(UCHAR_EMOJI))
        return false;
    // Digits, "#" and "*" are emoji only as keycaps; other pictographs show as emoji either way.
    return has(UCHAR_EXTENDED_PICTOGRAPHIC) || cluster.contains(QChar(kEmojiSelector)) ||
           cluster.contains(QChar(kKeycap));
}

bool isJumboEmoji(const RichText& rich)
{
    if (rich.blocks().size() != 1 || rich.blocks().first().kind() != RichBlockKind::paragraph)
        return false;
    const RichBlock& block = rich.blocks().first();
    const QStringView text = rich.text(block);
    int count = 0;
    for (const InlineRun& run : rich.runs(block)) {
        if (run.kind == InlineKind::emoji) {
            if (++count > kJumboEmojiMost)
                return false;
        } else if (run.kind != InlineKind::plain || !countEmoji(inlineRunText(text, run), count)) {
            return false;
        }
    }
    // Text of nothing but white space gets this far with a count of 0 and is rejected.
    return count > 0;
}

} // namespace ostrel
