#pragma once
#include <cstdint>
#include <memory>

#include "framework/system/Timer.h"
#include "framework/ui/Label.h"
#include "framework/ui/Window.h"
#include "http/LmHttp.h"

// The invisible modal window in which a blocking HTTP call waits. Its one-second timer runs
// from construction and hides the window at the first tick that finds the request done, or at
// the tick that reaches the time-out (the first tick for a time-out of 0 or less). The time-out
// is also counted in time from construction, since ticks fall behind on a busy event loop.
class THttpProgress : public fw::Window {
 public:
  THttpProgress();

  int64_t fSecond = 0;               // ticks so far
  int64_t fTimeout = 0;              // seconds
  std::shared_ptr<TLmHttp> fLmHttp;  // without one, only the time-out ends the wait

  fw::Label& Label1() { return label1_; }
  fw::Timer& SecondTimer() { return secondTimer_; }
  void SecondTimer_Action();
  // Ends a shown wait once the time-out has passed (one second at least). Arriving data calls it
  // between ticks, because data flooding the event loop delays the ticks.
  void CheckTime();

 private:
  bool TimeIsUp() const;
  void EndWait();

  fw::Label& label1_;
  fw::Timer secondTimer_;
  int64_t started_;  // ticks at construction, when the timer starts
};
