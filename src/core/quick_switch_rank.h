#pragma once
// Ranking for the quick switcher: which channels and people match what the member typed, in which
// order, and which characters of the shown text matched.
//
// The score of one text is quickSwitchScore (exact 1000, prefix 800-899, inside 600-699, scattered
// letters 200-400); a match on the secondary text counts 300 less. Nothing else moves an entry:
// unread, recent or muted conversations rank like any other.

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace ostrel {

class Conversation;
class Roster;

// A run of matched characters: [start, start + length) in the text shown.
struct MatchRange
{
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const MatchRange&) const = default;
};

// The switcher's score of `candidate` for `query` (already trimmed, lower-cased, not empty); the
// candidate is lower-cased here. Nothing when it does not match.
[[nodiscard]] std::optional<int> quickSwitchScore(QStringView query, QStringView candidate);

// The score with the matched ranges (in `candidate`'s own positions) and whether the highlighted
// match begins a word of the candidate (its start, or after a space, "-", "_", "." or "/").
struct QuickSwitchMatch
{
    int score = 0;
    bool wordStart = false;
    QList<MatchRange> ranges;
};
[[nodiscard]] std::optional<QuickSwitchMatch> quickSwitchMatch(QStringView query, QStringView candidate);

// One result row: a conversation (channel or private channel) or a person.
struct QuickSwitchEntry
{
    enum class Kind { conversation, user };
    Kind kind = Kind::conversation;
    // The conversation's or the member's id.
    QString id;
    QString label;     // the conversation's name, the member's display name
    QString secondary; // the topic, the e-mail
    bool isPrivate = false;
    int score = 0;
    // The query matched the secondary text (the label did not).
    bool matchedSecondary = false;
};

// The characters an entry's label and secondary text matched for the field's text, computed for
// the rows on screen only.
struct QuickSwitchHighlight
{
    QList<MatchRange> label;
    QList<MatchRange> secondary;
};
[[nodiscard]] QuickSwitchHighlight quickSwitchHighlight(const QuickSwitchEntry& entry,
                                                        const QString& fieldText);

// The candidates prepared once (lower-cased texts, label order) so that each keystroke only scores.
class QuickSwitchIndex
{
public:
    QuickSwitchIndex() = default;
    // Channels (everything but direct and group direct messages) in list order, then every member
    // of the roster but `myId` in roster order.
    QuickSwitchIndex(const QList<Conversation>& conversations, const Roster& users, const QString& myId);

    // The ranked entries for the field's text: trimmed and lower-cased; a leading "#" keeps only
    // channels, a leading "@" only people. Sorted by score, then by lower-cased label.
    [[nodiscard]] QList<QuickSwitchEntry> rank(const QString& fieldText) const;

    [[nodiscard]] qsizetype size() const { return m_candidates.size(); }

private:
    struct Candidate
    {
        QuickSwitchEntry entry;
        QString labelLower;
        QString secondaryLower;
        // The candidate's place among all of them by lower-cased label: ties sort on this number.
        int labelOrder = 0;
    };
    QList<Candidate> m_candidates;
};

} // namespace ostrel
