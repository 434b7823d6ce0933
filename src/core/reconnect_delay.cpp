/*
 * Turns a count of failed attempts into a random wait: a doubling ceiling is capped, a draw is
 * taken below it, and small draws are raised to the minimum.
 */
#include "reconnect_delay.h"

#include <QRandomGenerator>

#include <algorithm>

namespace ostrel {

qint64 reconnectCeilingMs(int attempt)
{
    // Also keeps the shift below defined, since a negative or very large shift count is not.
    const int clamped = std::clamp(attempt, 0, kMaxReconnectAttempt);
    // Attempt 3 gives 16000; attempt 4 would give 32000 and is cut to 30000.
    return std::min<qint64>(qint64(2000) << clamped, 30000);
}

qint64 reconnectDelay(int attempt, const DelayDraw& draw)
{
    const qint64 ceiling = reconnectCeilingMs(attempt);
    const qint64 drawn = std::clamp<qint64>(draw(ceiling), 0, ceiling);
    return std::max(drawn, kMinReconnectDelayMs);
}

qint64 reconnectDelay(int attempt, QRandomGenerator& random)
{
    // bounded() excludes its upper limit, so the 1 added lets `highest` itself be drawn.
    return reconnectDelay(attempt, [&random](qint64 highest) { return random.bounded(highest + 1); });
}

} // namespace ostrel
