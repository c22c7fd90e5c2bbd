/*
 * Wraps a precise QTimer whose timeout calls Fire. Fire turns a single-shot mode off before
 * running Action, so RunMode already reads off inside the handler.
 */
#include "framework/system/Timer.h"

#include <QTimer>

namespace fw {

Timer::Timer() : timer_(std::make_unique<QTimer>()) {
  // Waits count whole periods; the coarse default may fire 5 % early.
  timer_->setTimerType(Qt::PreciseTimer);
  timer_->setInterval(period_);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] { Fire(); });
}

Timer::~Timer() = default;

void Timer::SetPeriod(int milliseconds) {
  // A negative period is stored as 0.
  period_ = milliseconds < 0 ? 0 : milliseconds;
  timer_->setInterval(period_);
  // Restarting a running timer makes the new period count from now.
  if (timer_->isActive()) timer_->start();
}

void Timer::SetRunMode(int mode) {
  mode_ = mode == kModeSingle || mode == kModeMultiple ? mode : kModeOff;
  if (mode_ == kModeOff) {
    timer_->stop();
    return;
  }
  timer_->setSingleShot(mode_ == kModeSingle);
  timer_->start();
}

void Timer::Fire() {
  if (mode_ == kModeSingle) mode_ = kModeOff;
  if (Action) Action();
}

}  // namespace fw
