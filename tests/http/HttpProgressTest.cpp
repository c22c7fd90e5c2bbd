#include <gtest/gtest.h>

#include <QTest>

#include "framework/base/TestHooks.h"
#include "http/HttpProgress.h"
#include "tests/support/ScriptedUser.h"

namespace {

struct WaitCase {
  const char* name;
  int64_t timeout;
  int doneAfterMs;  // -1: never done; 0: done before the wait starts
  bool withRequest;
  int64_t endTick;
};

// The wait ends at the first tick that finds the request done, at the tick that reaches the
// time-out, and never before the first tick.
TEST(THttpProgress, EndsAtTheRightTickAndTicksNoMore) {
  const WaitCase cases[] = {
      {"time-out 3, no answer", 3, -1, true, 3},
      {"time-out 3, answer after 1.5 s", 3, 1500, true, 2},
      {"time-out 0", 0, -1, true, 1},
      {"negative time-out", -1, -1, true, 1},
      {"done before the wait still waits for tick 1", 5, 0, true, 1},
      {"no request object: only the time-out ends it", 2, -1, false, 2},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = std::make_shared<TLmHttp>();
    request->fDone = c.doneAfterMs == 0;
    fw::Timer answer;
    if (c.doneAfterMs > 0) {
      answer.SetPeriod(c.doneAfterMs);
      answer.Action = [&] { request->fDone = true; };
      answer.SetRunMode(fw::Timer::kModeSingle);
    }
    THttpProgress wait;
    wait.fTimeout = c.timeout;
    if (c.withRequest) wait.fLmHttp = request;
    testsupport::ScriptedUser user;
    user.Wait();
    wait.ShowModal();
    EXPECT_FALSE(wait.Visible());
    EXPECT_EQ(wait.fSecond, c.endTick);
    EXPECT_EQ(wait.SecondTimer().RunMode(), fw::Timer::kModeOff);
    ASSERT_EQ(user.Seen().size(), 1u) << "the wait is a modal window";
    EXPECT_TRUE(user.Seen()[0].Shows("Please\rWait"));
  }
}

// A busy event loop delays the ticks: the time-out also counts the time since construction.
TEST(THttpProgress, TheTimeOutIsAlsoCountedInTime) {
  int64_t now = 0;
  fw::SetTestClock([&now] { return now; }, {});
  THttpProgress wait;
  wait.fTimeout = 5;
  wait.fLmHttp = std::make_shared<TLmHttp>();
  wait.CheckTime();
  EXPECT_EQ(wait.SecondTimer().RunMode(), fw::Timer::kModeMultiple) << "nothing ends a wait not yet shown";
  now = 5 * 60;  // five seconds have passed, yet the first tick is still to come
  testsupport::ScriptedUser user;
  user.Wait();
  wait.ShowModal();
  EXPECT_EQ(wait.fSecond, 1);
  EXPECT_FALSE(wait.Visible());
}

TEST(THttpProgress, NoTickAfterTheWaitEnded) {
  THttpProgress wait;
  wait.fTimeout = 1;
  testsupport::ScriptedUser user;
  user.Wait();
  wait.ShowModal();
  QTest::qWait(1300);
  EXPECT_EQ(wait.fSecond, 1);
}

}  // namespace
