#pragma once
// The timing of typing indicators: how often the member's own typing signal may go out, and how
// long another member counts as typing after their signal.

#include <QDateTime>

namespace ostrel {

// The member's own typing signal goes out at most this often.
inline constexpr qint64 kTypingSignalIntervalMs = 3000;
// Another member counts as typing for this long after their latest signal.
inline constexpr qint64 kTypingEntryLifetimeMs = 5000;

// Whether a typing signal may go out at `now` when the last one went at `lastSent`: at least three
// seconds later. A clock set back past `lastSent` allows one at once instead of silencing the
// signal until the clock catches up.
[[nodiscard]] bool typingSignalDue(const QDateTime& lastSent, const QDateTime& now);

} // namespace ostrel
