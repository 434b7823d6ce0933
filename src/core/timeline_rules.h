#pragma once
// The message list's small rules, kept pure so they are tested without a widget: author groups,
// the jump pill's label, the one-click reactions and the typing line's text.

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
// defaults thumbsup, white_check_mark, joy, eyes, tada.
[[nodiscard]] QStringList oneClickReactions(const QStringList& frequent);

// "" for no one, "{name} is typing..." for one, "{count} people are typing..." for more.
[[nodiscard]] QString typingLineText(const QStringList& names);

// The text a reaction or quick button shows for `name`: the quick-emoji glyph, else the shortcode
// table's, else ":{name}:".
[[nodiscard]] QString reactionGlyph(const QString& name);

} // namespace ostrel
