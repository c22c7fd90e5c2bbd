#pragma once
#include <cstdint>
#include <functional>

namespace fw {

// The tick counter: 60 ticks a second, monotonic, starting near 0 at process start.
int64_t Ticks();
// Lets other threads run; the timed waits call it between tick checks.
void YieldToOtherThreads();
// One short pause of a timed wait (a few milliseconds), so that a wait never spins a core.
void PauseBriefly();

// A clock for tests: Ticks() answers `ticks`, and every PauseBriefly() calls `pause` instead
// of sleeping (the test advances its clock there). Passing empty functions restores the real clock.
void SetTestClock(std::function<int64_t()> ticks, std::function<void()> pause);

}  // namespace fw
