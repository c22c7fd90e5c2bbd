/*
 * Tests the timer's run modes and the thread wrapper. A repeating timer ticks once per period
 * until its action switches it off, and a single-shot timer fires once and turns itself off.
 * Thread::Run starts the handler on another thread and returns at once, and Wait blocks until the
 * handler ends.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <thread>

#include "framework/system/Thread.h"
#include "framework/system/Timer.h"

namespace {

TEST(Timer, RunModesDecideHowOftenTheActionRuns) {
  fw::Timer repeating;
  int ticks = 0;
  repeating.SetPeriod(10);
  repeating.Action = [&] {
    if (++ticks == 3) repeating.SetRunMode(fw::Timer::kModeOff);
  };
  repeating.SetRunMode(fw::Timer::kModeMultiple);
  EXPECT_EQ(ticks, 0) << "the first tick comes after one period";
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 5000));
  // After the third tick, several more periods pass, which would show any extra tick.
  QTest::qWait(60);
  EXPECT_EQ(ticks, 3) << "switched off, it does not tick again";

  fw::Timer once;
  int fired = 0;
  once.SetPeriod(10);
  once.Action = [&] { ++fired; };
  once.SetRunMode(fw::Timer::kModeSingle);
  ASSERT_TRUE(QTest::qWaitFor([&] { return fired > 0; }, 5000));
  QTest::qWait(60);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(once.RunMode(), fw::Timer::kModeOff);
}

class RecordingThread : public fw::Thread {
 public:
  std::thread::id ranOn;
  int runs = 0;
  std::atomic<bool> release = false;

 protected:
  void Event_Run() override {
    while (!release) std::this_thread::yield();
    ranOn = std::this_thread::get_id();
    ++runs;
  }
};

TEST(Thread, RunReturnsAtOnceAndTheHandlerRunsOnceOnAnotherThread) {
  RecordingThread thread;
  thread.SetPriority(100);
  thread.Run();  // returns while the handler still waits for its release
  // A Run while the handler is still running starts no second run, as runs == 1 shows.
  thread.Run();
  thread.release = true;
  thread.Wait();
  EXPECT_EQ(thread.runs, 1);
  EXPECT_NE(thread.ranOn, std::this_thread::get_id());
}

}  // namespace
