/*
 * Works on the signed millisecond gap between both times; exactly 3000 is already due.
 */
#include "typing_signal.h"

namespace ostrel {

bool typingSignalDue(const QDateTime& lastSent, const QDateTime& now)
{
    const qint64 elapsed = lastSent.msecsTo(now);
    return elapsed < 0 || elapsed >= kTypingSignalIntervalMs;
}

} // namespace ostrel
