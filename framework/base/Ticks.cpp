/*
 * Provides a tick clock counted from process start and short waits built on it. Tests swap in
 * their own clock and pause, and the reset hook restores the real ones.
 */
#include "framework/base/Ticks.h"

#include <chrono>
#include <thread>

#include "framework/base/TestHooks.h"

namespace fw {
namespace {
// Taken during static initialisation, so the ticks count from about the moment the process starts.
const auto kStart = std::chrono::steady_clock::now();
std::function<int64_t()>& TestTicks() {
  static std::function<int64_t()> f;
  return f;
}
std::function<void()>& TestPause() {
  static std::function<void()> f;
  return f;
}
}  // namespace

int64_t Ticks() {
  if (TestTicks()) return TestTicks()();
  const auto elapsed = std::chrono::steady_clock::now() - kStart;
  // Milliseconds are scaled to sixtieths of a second: 1000 ms gives 60 ticks, and 17 ms gives 1020
  // / 1000 = 1.
  return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() * 60 / 1000;
}

void YieldToOtherThreads() { std::this_thread::yield(); }

void PauseBriefly() {
  if (TestPause()) {
    TestPause()();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void WaitPast(int64_t start, int64_t ticks) {
  // The loop uses "<=", so it ends only once strictly more than `ticks` ticks have passed.
  while (Ticks() - start <= ticks) {
    YieldToOtherThreads();
    PauseBriefly();
  }
}

void SetTestClock(std::function<int64_t()> ticks, std::function<void()> pause) {
  TestTicks() = std::move(ticks);
  TestPause() = std::move(pause);
}

namespace {
const testhooks::OnReset kReset([] { SetTestClock({}, {}); });
}  // namespace

}  // namespace fw
