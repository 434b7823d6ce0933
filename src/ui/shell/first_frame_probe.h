#pragma once
// Start-up measurement: once the watched view has painted its first frame, prints one line
// "first-frame peak_rss_kb=<n>" to stdout and ends the program. The start-up benchmark launches
// the real program with OSTREL_BENCH_FIRST_FRAME=1 and times the line's arrival.

class QWidget;

namespace ostrel {

// True when the environment asks for the probe.
[[nodiscard]] bool firstFrameProbeRequested();

// Watches view; after its first paint reports and quits the application.
void installFirstFrameProbe(QWidget* view);

} // namespace ostrel
