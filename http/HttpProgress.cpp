/*
 * Drives the wait window of a blocking request. The timer handler and the arriving-data check both
 * test elapsed time, and both end the wait through one path that hides the window and stops the
 * timer.
 */
#include "http/HttpProgress.h"

#include <algorithm>

#include "framework/base/Ticks.h"

THttpProgress::THttpProgress() : label1_(AddControl<fw::Label>("Label1")), started_(fw::Ticks()) {
  SetSize(112, 64);
  SetTitle("");
  SetHasCloseButton(true);
  label1_.SetBounds(20, 12, 80, 32);
  label1_.SetText("Please\rWait");
  label1_.SetMultiline(true);
  label1_.SetAlignment(fw::Label::Alignment::Center);
  secondTimer_.SetPeriod(1000);
  secondTimer_.Action = [this] { SecondTimer_Action(); };
  secondTimer_.SetRunMode(fw::Timer::kModeMultiple);
}

void THttpProgress::SecondTimer_Action() {
  ++fSecond;
  if ((fLmHttp && fLmHttp->fDone) || fSecond >= fTimeout || TimeIsUp()) EndWait();
}

void THttpProgress::CheckTime() {
  if (Visible() && TimeIsUp()) EndWait();
}

bool THttpProgress::TimeIsUp() const {
  constexpr int64_t kTicksPerSecond = 60;
  // Example: fTimeout 5 needs 300 ticks since construction, and a fTimeout of 0 or less still
  // needs 60.
  return fw::Ticks() - started_ >= std::max<int64_t>(fTimeout, 1) * kTicksPerSecond;
}

void THttpProgress::EndWait() {
  Hide();
  secondTimer_.SetRunMode(fw::Timer::kModeOff);
}
