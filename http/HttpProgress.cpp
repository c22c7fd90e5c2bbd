#include "http/HttpProgress.h"

THttpProgress::THttpProgress() : label1_(AddControl<fw::Label>("Label1")) {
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
  if ((fLmHttp && fLmHttp->fDone) || fSecond >= fTimeout) {
    Hide();
    secondTimer_.SetRunMode(fw::Timer::kModeOff);
  }
}
