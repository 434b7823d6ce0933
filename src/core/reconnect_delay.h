#pragma once
// How long the real-time socket waits before reopening after it ended or failed: a random delay
// whose ceiling doubles with every consecutive failed attempt.

#include <QtGlobal>

#include <functional>

class QRandomGenerator;

namespace ostrel {

// Draws a whole number of milliseconds uniformly from 0 to `highest`, both included.
using DelayDraw = std::function<qint64(qint64 highest)>;

// The highest consecutive attempt number that still changes the ceiling; the counter stops there.
inline constexpr int kMaxReconnectAttempt = 5;
// No reopening comes sooner than this.
inline constexpr qint64 kMinReconnectDelayMs = 250;

// The ceiling for `attempt` (clamped to 0..5): 2000 ms doubled per attempt, at most 30000 ms.
[[nodiscard]] qint64 reconnectCeilingMs(int attempt);

// The delay before reopening after `attempt` consecutive failures: a draw from 0 to the ceiling,
// but at least 250 ms.
[[nodiscard]] qint64 reconnectDelay(int attempt, const DelayDraw& draw);
[[nodiscard]] qint64 reconnectDelay(int attempt, QRandomGenerator& random);

} // namespace ostrel
