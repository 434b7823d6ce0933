#pragma once
// The four message-clock formats. They follow the Unicode date pattern letters in the en_US
// locale whatever the system locale is, so "h:mm a" reads "1:05 PM" and "HH:mm" "13:05".

#include <QDateTime>
#include <QString>

namespace ostrel {

// "HH:mm" or "h:mm a".
[[nodiscard]] QString formatMessageTime(const QDateTime& time, bool clock24h);
// "HH:mm" or "h:mm": the time in a message's gutter, without the AM/PM marker.
[[nodiscard]] QString formatGutterTime(const QDateTime& time, bool clock24h);
// "MMM d, HH:mm" or "MMM d, h:mm a".
[[nodiscard]] QString formatAbsoluteTime(const QDateTime& time, bool clock24h);
// formatMessageTime when `time` falls on the same local date as `now`, else "MMM d" (no year,
// even for another year).
[[nodiscard]] QString formatListTime(const QDateTime& time, bool clock24h,
                                     const QDateTime& now = QDateTime::currentDateTime());

// Formats the local wall-clock fields of `time` with a Unicode (ICU) date pattern in en_US.
[[nodiscard]] QString formatWithPattern(const QDateTime& time, const QString& pattern);

} // namespace ostrel
