/*
 * Ranks conversations and members against what is typed in a quick-switch field. The index
 * constructor lower-cases each label and secondary text once and fixes an alphabetical position
 * for ties, so rank only has to normalize the query, score and sort. matchLower does the scoring
 * for rank and for quickSwitchHighlight, which repeats the match on one ranked entry to find the
 * ranges to mark.
 */
#include "quick_switch_rank.h"

#include "conversation.h"
#include "roster.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace ostrel {
namespace {

bool startsWordAt(QStringView text, qsizetype at)
{
    // Position 0 has no character before it, so it must return before the lookup below.
    if (at <= 0)
        return true;
    const QChar before = text[at - 1];
    return before.isSpace() || before == u'-' || before == u'_' || before == u'.' || before == u'/';
}

// Matches `query` against the already lower-cased `lower`. Ranges are reported only when lowering
// kept every position (`samePositions`); otherwise the score stands without highlighting.
std::optional<QuickSwitchMatch> matchLower(QStringView query, QStringView lower, bool samePositions)
{
    // The caller must have lower-cased the query too, as the comparisons are exact. The kinds of
    // match are tried from best to worst and their scores don't overlap: 1000 for equal texts, 800
    // to 898 for a prefix, 600 to 699 for a later substring, 200 to 400 for scattered characters.
    if (lower.isEmpty() || query.isEmpty())
        return std::nullopt;
    QuickSwitchMatch m;
    const auto range = [&](qsizetype start, qsizetype length) {
        if (!samePositions)
            return;
        // A hit that starts where the last range ends extends it, so scattered hits at 2 and 3
        // become one range of length 2.
        if (!m.ranges.isEmpty() && m.ranges.last().start + m.ranges.last().length == start)
            m.ranges.last().length += length;
        else
            m.ranges.append({start, length});
    };
    if (lower == query) {
        m.score = 1000;
        m.wordStart = true;
        range(0, lower.size());
        return m;
    }
    if (lower.startsWith(query)) {
        // Shorter texts win among prefix matches: "gen" scores 893 on "general" and 888 on
        // "general-chat". The cap at 100 keeps long texts above the substring scores.
        m.score = 900 - int(std::min<qsizetype>(lower.size(), 100));
        m.wordStart = true;
        range(0, query.size());
        return m;
    }
    if (const qsizetype first = lower.indexOf(query); first >= 0) {
        m.score = 700 - int(std::min<qsizetype>(first, 100));
        // The score counts the first occurrence; the highlight prefers one that starts
        // a word.
        qsizetype shown = first;
        // For "art" in "start-art" the score is 698 from position 2, but the highlight moves to
        // position 6, after the hyphen. Without an occurrence at a word start, the first one is
        // shown.
        for (qsizetype at = first; at >= 0; at = lower.indexOf(query, at + 1)) {
            if (startsWordAt(lower, at)) {
                shown = at;
                m.wordStart = true;
                break;
            }
        }
        range(shown, query.size());
        return m;
    }
    // Takes the leftmost next occurrence of each query character in order. "gnl" on "general" hits
    // 0, 2 and 6, skipping 1 and 3 characters, for a score of 396. Characters before the first hit
    // cost nothing.
    qsizetype gaps = 0;
    qsizetype previous = -1;
    for (const QChar ch : query) {
        const qsizetype at = lower.indexOf(ch, previous + 1);
        if (at < 0)
            return std::nullopt;
        if (previous >= 0)
            gaps += at - previous - 1;
        range(at, 1);
        previous = at;
    }
    m.score = 400 - int(std::min<qsizetype>(gaps, 200));
    return m;
}

// The field's text as the ranking reads it: trimmed, lower-cased, a leading "#" or "@" taken off
// and reported.
QString normalizedQuery(const QString& fieldText, bool* channelsOnly, bool* peopleOnly)
{
    // Trimming comes first so that a sign typed after spaces is still recognized.
    QString query = fieldText.trimmed().toLower();
    *channelsOnly = query.startsWith(u'#');
    *peopleOnly = query.startsWith(u'@');
    if (*channelsOnly || *peopleOnly)
        query.remove(0, 1);
    return query;
}

} // namespace

std::optional<QuickSwitchMatch> quickSwitchMatch(QStringView query, QStringView candidate)
{
    const QString lower = candidate.toString().toLower();
    // Lower-casing can change the length of a text, as "İ" becomes two code units; ranges would
    // then point at the wrong characters of the candidate.
    return matchLower(query, lower, lower.size() == candidate.size());
}

std::optional<int> quickSwitchScore(QStringView query, QStringView candidate)
{
    if (const auto m = quickSwitchMatch(query, candidate))
        return m->score;
    return std::nullopt;
}

QuickSwitchIndex::QuickSwitchIndex(const QList<Conversation>& conversations, const Roster& users,
                                   const QString& myId)
{
    const auto add = [this](QuickSwitchEntry entry) {
        Candidate c;
        // Both lowered copies must be taken before the entry is moved away.
        c.labelLower = entry.label.toLower();
        c.secondaryLower = entry.secondary.toLower();
        c.entry = std::move(entry);
        m_candidates.append(std::move(c));
    };
    for (const Conversation& c : conversations) {
        if (c.kind() == u"im" || c.kind() == u"mpim")
            continue;
        QuickSwitchEntry e;
        e.kind = QuickSwitchEntry::Kind::conversation;
        e.id = c.id();
        e.label = c.name();
        e.secondary = c.topic();
        e.isPrivate = c.isPrivate();
        add(std::move(e));
    }
    for (const User& u : users.inOrder()) {
        if (u.id() == myId)
            continue;
        QuickSwitchEntry e;
        e.kind = QuickSwitchEntry::Kind::user;
        e.id = u.id();
        e.label = u.displayName();
        e.secondary = u.email();
        add(std::move(e));
    }
    // Sorts indexes rather than candidates, then inverts the result: labels "dev", "art" give
    // byLabel {1, 0}, so "dev" gets labelOrder 1 and "art" 0. The stable sort keeps equal labels
    // in insertion order, conversations before people.
    QList<qsizetype> byLabel(m_candidates.size());
    std::iota(byLabel.begin(), byLabel.end(), 0);
    std::stable_sort(byLabel.begin(), byLabel.end(), [this](qsizetype a, qsizetype b) {
        return m_candidates[a].labelLower < m_candidates[b].labelLower;
    });
    for (qsizetype i = 0; i < byLabel.size(); ++i)
        m_candidates[byLabel[i]].labelOrder = int(i);
}

QList<QuickSwitchEntry> QuickSwitchIndex::rank(const QString& fieldText) const
{
    bool channelsOnly = false;
    bool peopleOnly = false;
    const QString query = normalizedQuery(fieldText, &channelsOnly, &peopleOnly);

    // Scores first, entries only for the candidates that matched: a keystroke over thousands of
    // candidates copies nothing it does not keep.
    struct Scored
    {
        int score;
        int labelOrder;
        qsizetype index;
        bool secondary;
    };
    std::vector<Scored> scored;
    scored.reserve(size_t(m_candidates.size()));
    for (qsizetype i = 0; i < m_candidates.size(); ++i) {
        const Candidate& c = m_candidates[i];
        const bool isConversation = c.entry.kind == QuickSwitchEntry::Kind::conversation;
        if ((channelsOnly && !isConversation) || (peopleOnly && isConversation))
            continue;
        // Also reached when only "#" or "@" is typed, which lists every candidate of that kind by
        // label.
        if (query.isEmpty()) {
            // Channels before people.
            scored.push_back({isConversation ? 1 : 0, c.labelOrder, i, false});
            continue;
        }
        // The secondary text is tried only when the label doesn't match at all. Ranges are
        // switched off here because the ranking doesn't use them.
        if (const auto label = matchLower(query, c.labelLower, false)) {
            scored.push_back({label->score, c.labelOrder, i, false});
        } else if (const auto secondary = matchLower(query, c.secondaryLower, false)) {
            // Lowered by 300, an equal secondary text scores 700: just above a substring hit in a
            // label, below a prefix hit. Scattered hits can go down to -100.
            scored.push_back({secondary->score - 300, c.labelOrder, i, true});
        }
    }
    std::sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score)
            return a.score > b.score;
        // Each candidate has its own labelOrder, so no two compare equal and the order doesn't
        // depend on the sort being stable.
        return a.labelOrder < b.labelOrder;
    });
    QList<QuickSwitchEntry> out;
    out.reserve(qsizetype(scored.size()));
    for (const Scored& s : scored) {
        QuickSwitchEntry e = m_candidates[s.index].entry;
        e.score = s.score;
        e.matchedSecondary = s.secondary;
        out.append(std::move(e));
    }
    return out;
}

QuickSwitchHighlight quickSwitchHighlight(const QuickSwitchEntry& entry, const QString& fieldText)
{
    bool channelsOnly = false;
    bool peopleOnly = false;
    const QString query = normalizedQuery(fieldText, &channelsOnly, &peopleOnly);
    QuickSwitchHighlight out;
    if (query.isEmpty())
        return out;
    // matchedSecondary comes from rank, so fieldText should be the text the entry was ranked with;
    // otherwise the wrong one of the two texts may be searched.
    const QString& text = entry.matchedSecondary ? entry.secondary : entry.label;
    if (const auto m = quickSwitchMatch(query, text))
        (entry.matchedSecondary ? out.secondary : out.label) = m->ranges;
    return out;
}

} // namespace ostrel
