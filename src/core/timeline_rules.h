#pragma once
// The message list's small rules, kept pure so they are tested without a widget: author groups,
// the jump pill's label, the one-click reactions, the typing line's text and the tooltips of
// reaction chips and status glyphs.

#include "message.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QDateTime;

namespace ostrel {

class Conversation;
class Message;
class UserStatus;

// Whether `message` continues the author group of `previous` (the row above it): same author,
// at most 4 whole minutes later (truncated toward zero, so an earlier time still groups), and
// `message` is not a thread parent.
[[nodiscard]] bool continuesGroup(const Message& previous, const Message& message);

// "Jump to latest", "1 new message" or "{count} new messages".
[[nodiscard]] QString jumpPillLabel(int count);

// At most three reaction names: the member's frequent ones first (non-empty, no repeats), then the
// defaults thumbsup, white_check_mark, joy, eyes, tada. A name is offered under the quick-emoji
// table's name of its emoji ("+1" as "thumbsup"), so two names of one emoji count as a repeat.
[[nodiscard]] QStringList oneClickReactions(const QStringList& frequent);

// The name to react with when the member chooses `chosen` on a message that has `reactions`: a
// reaction already there under another name of the same emoji is the one chosen ("thumbsup" on a
// message with "+1" adds to "+1"), so one emoji is never two reactions.
[[nodiscard]] QString reactionNameFor(const QString& chosen, const QList<Reaction>& reactions);

// The label of the divider above the first message of a local day: "Today", "Yesterday", else
// "Monday, January 4", with ", 2025" when the day is not in `today`'s year.
[[nodiscard]] QString dayDividerLabel(const QDate& day, const QDate& today);
// The date and time a message time's tooltip gives: "Monday, January 4, 2027 at 1:05 PM" (or
// "at 13:05" on a 24-hour clock).
[[nodiscard]] QString fullMessageTime(const QDateTime& time, bool clock24h);

// "" for no one, "{name} is typing..." for one, "{count} people are typing..." for more.
[[nodiscard]] QString typingLineText(const QStringList& names);

// The text a reaction or quick button shows for `name`: the quick-emoji glyph, else the shortcode
// table's, else ":{name}:".
[[nodiscard]] QString reactionGlyph(const QString& name);

// Who reacted, for a reaction chip's tooltip: "ben reacted with :tada:", "ben and Chloé …",
// "ben, Chloé and Ada …", and past three "ben, Chloé and 3 others …". `names` are the reactors'
// names in order; `count` the server's total, which may exceed the names it listed.
[[nodiscard]] QString reactionToolTip(const QStringList& names, qint64 count, const QString& emojiName);

// A status glyph's tooltip: the status text (":{emoji}:" when it has none) and, when it ends, a
// second line "Until {time}": the clock time when it ends today (local date of `now`), else the
// date and time. An expiry that cannot be read adds nothing.
// The line at the top of a conversation's whole history: "This is the very beginning of #general"
// ("🔒 name" for a private channel), or of "your direct message history with {label}" for a
// direct or group message.
[[nodiscard]] QString historyStartTitle(const Conversation& conversation, const QString& label);

[[nodiscard]] QString statusToolTip(const UserStatus& status, const QDateTime& now, bool clock24h);

} // namespace ostrel
