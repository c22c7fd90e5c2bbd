#pragma once
#include <cstdint>

namespace fw {

// The tick counter: 60 ticks a second, monotonic, starting near 0 at process start.
int64_t Ticks();
// Lets other threads run; the timed waits call it between tick checks.
void YieldToOtherThreads();
// One short pause of a timed wait (a few milliseconds), so that a wait never spins a core.
void PauseBriefly();

// Waits until more than `ticks` ticks have passed since the count `start`, yielding to other
// threads and sleeping in short slices; window events are not processed.
void WaitPast(int64_t start, int64_t ticks);

}  // namespace fw
