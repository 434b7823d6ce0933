#pragma once
// The message list's small rules, kept pure so they are tested without a widget: author groups,
// the jump pill's label, the one-click reactions and the typing line's text.

#include "message.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace ostrel {

class Message;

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

// The text a reaction or quick button shows for `name`: the quick-emoji glyph, else ":{name}:".
[[nodiscard]] QString reactionGlyph(const QString& name);

} // namespace ostrel
