/*
 * Turns the composer's plain text into styled spans and works out what its popups and the Up Arrow
 * key should offer. parseComposerSpans() rebuilds the spans from the inline scanner's runs. For
 * completion, mentionQueryAt() or emojiQueryAt() finds the unfinished word before the caret, and
 * its lower-cased query goes to mentionOptionsFor() or emojiOptionsFor(). The functions keep no
 * state between calls.
 */
#include "composer_text.h"

#include "emoji_shortcodes.h"
#include "inline_markup.h"

#include <QSet>

#include <algorithm>
#include <array>

namespace ostrel {
namespace {

// An empty result tells parseComposerSpans() to treat the run as plain text.
QString markerOf(InlineKind kind)
{
    switch (kind) {
    case InlineKind::bold:
        return QStringLiteral("*");
    case InlineKind::italic:
        return QStringLiteral("_");
    case InlineKind::strike:
        return QStringLiteral("~");
    case InlineKind::code:
        return QStringLiteral("`");
    default:
        return {};
    }
}

} // namespace

QList<ComposerSpan> parseComposerSpans(QStringView text)
{
    QList<ComposerSpan> spans;
    if (text.isEmpty())
        return spans;
    const QList<InlineRun> runs = InlineMarkup::parse(text);
    spans.reserve(runs.size());
    for (const InlineRun& run : runs) {
        const QString marker = markerOf(run.kind);
        if (!marker.isEmpty()) {
            // The text leaves the markers out, but the start is that of the whole run, opening
            // marker included. For "hi *yo*" the bold span holds "yo" and starts at 3.
            spans.append(
                {text.mid(run.textStart, run.textEnd - run.textStart).toString(), marker, run.start});
            continue;
        }
        // Takes the run from start to end rather than its inner text, so the markup of a link or
        // mention survives as typed. Joining keeps the first run's start, which stays correct
        // because the runs are adjacent.
        const QStringView written = text.mid(run.start, run.end - run.start);
        if (!spans.isEmpty() && spans.last().isPlain()) {
            spans.last().text += written;
            continue;
        }
        spans.append({written.toString(), QString(), run.start});
    }
    return spans;
}

std::optional<Message> messageToEditOnUpArrow(const QString& myId, const QString& fieldText,
                                              const QList<Message>& messages)
{
    if (!fieldText.isEmpty() || myId.isEmpty())
        return std::nullopt;
    // Walks from the back, so the list must be ordered oldest first for this to find the latest
    // message.
    for (auto it = messages.crbegin(); it != messages.crend(); ++it)
        if (it->user() == myId && !it->deletedAt())
            return *it;
    return std::nullopt;
}

std::optional<MentionQuery> mentionQueryAt(QStringView text, qsizetype caret)
{
    // A caret outside the text is pulled to the nearest end, which keeps the indexing below in
    // range.
    caret = std::clamp(caret, qsizetype(0), text.size());
    for (qsizetype i = caret - 1; i >= 0; --i) {
        const QChar c = text[i];
        if (c == u' ' || c == u'\n')
            return std::nullopt;
        if (c != u'@')
            continue;
        // The nearest "@" decides alone: "@a@b" gives nothing, although its first "@" would
        // qualify. For "hi @An" with the caret at 6, the result is start 3 and query "an"; a bare
        // "@" gives an empty query.
        if (i > 0 && text[i - 1] != u' ' && text[i - 1] != u'\n')
            return std::nullopt;
        return MentionQuery{i, text.mid(i + 1, caret - i - 1).toString().toLower()};
    }
    return std::nullopt;
}

std::optional<MentionQuery> emojiQueryAt(QStringView text, qsizetype caret)
{
    caret = std::clamp(caret, qsizetype(0), text.size());
    const auto inName = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'_' || c == u'+' || c == u'-';
    };
    qsizetype i = caret - 1;
    while (i >= 0 && inName(text[i]))
        --i;
    // The test for i < 0 must come first, as it guards text[i]. With the caret at the end, ":s" is
    // too short and ":sm" passes.
    if (i < 0 || text[i] != u':' || caret - i - 1 < 2)
        return std::nullopt;
    // Keeps times such as "10:30" from opening the popup, since a digit stands before the colon.
    if (i > 0 && text[i - 1] != u' ' && text[i - 1] != u'\n' && text[i - 1] != u'(')
        return std::nullopt;
    return MentionQuery{i, text.mid(i + 1, caret - i - 1).toString().toLower()};
}

QList<MentionOption> emojiOptionsFor(const QString& query, qsizetype limit)
{
    QList<MentionOption> out;
    if (query.isEmpty())
        return out;
    QSet<QString> glyphs;
    // Several names can share a glyph; the first one accepted wins, so names that start with the
    // query take precedence over those that merely contain it.
    const auto add = [&](const EmojiEntry& e) {
        if (out.size() >= limit || glyphs.contains(e.glyph))
            return;
        glyphs.insert(e.glyph);
        MentionOption option;
        option.glyph = e.glyph;
        option.label = u':' + e.name + u':';
        out.append(option);
    };
    const QList<EmojiEntry>& table = emojiShortcodes();
    for (const EmojiEntry& e : table) {
        if (e.name.startsWith(query))
            add(e);
    }
    for (const EmojiEntry& e : table) {
        // Skips names the first pass has already offered.
        if (!e.name.startsWith(query) && e.name.contains(query))
            add(e);
    }
    return out;
}

QList<MentionOption> mentionOptionsFor(const QString& query, const QList<User>& members, const QString& myId)
{
    constexpr qsizetype kMax = 8;
    static const std::array<std::pair<const char16_t*, const char16_t*>, 3> keywords{{
        {u"here", u"Notify only the members who are active"},
        {u"channel", u"Notify everyone in this channel"},
        {u"everyone", u"Notify everyone in the workspace"},
    }};
    QList<MentionOption> out;
    // An empty query matches all three keywords, which leaves room for five members.
    for (const auto& [word, detail] : keywords) {
        const QString label = QString::fromUtf16(word);
        if (label.startsWith(query))
            out.append({std::nullopt, label, QString::fromUtf16(detail), true, {}});
    }
    for (const User& member : members) {
        if (out.size() >= kMax)
            break;
        if (member.id() == myId)
            continue;
        const QString name = member.displayName().toLower();
        // Prefix and inner matches share one pass, so roster order decides: for "an", "Joanna"
        // comes before "Anna" if she is listed earlier.
        if (name.startsWith(query) || (!query.isEmpty() && name.contains(query)))
            out.append({member, member.displayName(), member.email(), false, {}});
    }
    // The keyword loop does not check the limit itself, so this holds the cap however long the
    // keyword table is.
    if (out.size() > kMax)
        out.resize(kMax);
    return out;
}

} // namespace ostrel
