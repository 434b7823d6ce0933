#pragma once
// The composer's text model: the plain text the member types, split into runs so the field can dim
// the markers and style what they enclose. The text is never changed by this: what is sent is what
// was typed.

#include "message.h"
#include "user.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace ostrel {

// One run of the composer's text. A plain span holds its run as typed; a marked span holds what lies
// between its two markers, markers excluded.
struct ComposerSpan
{
    QString text;
    // "*", "_", "~" or "`"; empty for a plain span.
    QString marker;
    // Where the whole run (markers included) starts in the parsed text, in UTF-16 units.
    qsizetype start = 0;

    [[nodiscard]] bool isPlain() const { return marker.isEmpty(); }
    [[nodiscard]] bool bold() const { return marker == u"*"; }
    [[nodiscard]] bool italic() const { return marker == u"_"; }
    [[nodiscard]] bool strike() const { return marker == u"~"; }
    [[nodiscard]] bool code() const { return marker == u"`"; }
    // The run as written: marker + text + marker, or the text alone.
    [[nodiscard]] QString written() const { return marker + text + marker; }
    // The length of the run as written.
    [[nodiscard]] qsizetype length() const { return text.size() + 2 * marker.size(); }

    bool operator==(const ComposerSpan&) const = default;
};

// Splits `text` with the message renderer's inline scanner: bold, italic, strike and code become
// marked spans; mentions, links and colour codes are kept whole as plain text, so markers inside them
// stay literal; everything else is plain. Adjacent plain runs are joined. Writing the spans back in
// order reproduces `text` exactly. An empty text gives no spans.
[[nodiscard]] QList<ComposerSpan> parseComposerSpans(QStringView text);

// The message Up Arrow recalls for editing: when `fieldText` is empty (not trimmed: a single space
// disables it) and `myId` is set, the member's last message in `messages` that is not deleted.
[[nodiscard]] std::optional<Message> messageToEditOnUpArrow(const QString& myId, const QString& fieldText,
                                                            const QList<Message>& messages);

// The "@" being completed: where it stands and the lower-cased text typed after it.
struct MentionQuery
{
    qsizetype start = -1;
    QString query;
};

// The mention being typed before `caret`: scanning back from the caret, an "@" at the start of the
// text or right after a space or a line break, with no space or line break between it and the caret.
[[nodiscard]] std::optional<MentionQuery> mentionQueryAt(QStringView text, qsizetype caret);

// One entry of the mention popup: a member, or one of the broadcast keywords (no user).
struct MentionOption
{
    std::optional<User> user;
    QString label;  // the display name or the keyword
    QString detail; // the member's e-mail address or what the keyword does
    bool broadcast = false;
    // An emoji being completed after ":": its glyph (the label is then ":{name}:"); empty otherwise.
    QString glyph;
};

// At most 8 options for `query` (lower-cased): the keywords "here", "channel" and "everyone" that
// start with it, then the members in roster order, the signed-in member skipped, whose lower-cased
// display name starts with the query or, for a non-empty query, contains it.
[[nodiscard]] QList<MentionOption> mentionOptionsFor(const QString& query, const QList<User>& members,
                                                     const QString& myId);

// The shortcode being typed before `caret`: a ":" at the start of the text or after a space, a
// line break or an opening parenthesis, followed by at least two characters a shortcode can hold
// (letters, digits, "_", "+", "-") up to the caret. `query` is that text lower-cased.
[[nodiscard]] std::optional<MentionQuery> emojiQueryAt(QStringView text, qsizetype caret);

// At most `limit` emoji for `query`: the names that start with it, then those that contain it, each
// in the shortcode table's order (the client's own names first); one option per glyph.
[[nodiscard]] QList<MentionOption> emojiOptionsFor(const QString& query, qsizetype limit = 8);

} // namespace ostrel
