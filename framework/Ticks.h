#pragma once
#include <cstdint>

namespace fw {

// The tick counter: 60 ticks a second, monotonic, starting near 0 at process start.
int64_t Ticks();
// Lets other threads run; the timed waits call it between tick checks.
void YieldToOtherThreads();
// One short pause of a timed wait (a few milliseconds), so that a wait never spins a core.
void PauseBriefly();

}  // namespace fw
