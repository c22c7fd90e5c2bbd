#pragma once
#include <functional>
#include <memory>

class QTimer;

namespace fw {

// A timer whose Action runs on the main event loop. Create it on the main thread.
class Timer {
 public:
  enum Mode { kModeOff = 0, kModeSingle = 1, kModeMultiple = 2 };

  Timer();
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  int Period() const { return period_; }
  // In milliseconds; a running timer starts its period anew.
  void SetPeriod(int milliseconds);
  int RunMode() const { return mode_; }
  // kModeOff stops the timer; kModeSingle fires once and then turns the mode off;
  // kModeMultiple fires every period until the mode changes.
  void SetRunMode(int mode);

  std::function<void()> Action;

 private:
  void Fire();
  std::unique_ptr<QTimer> timer_;
  int period_ = 1000;
  int mode_ = kModeOff;
};

}  // namespace fw
