#pragma once
#include <sys/types.h>

#include <functional>

namespace testsupport {

// A child process that runs the given work until the work calls its hold, and stays there, on
// whichever of its threads, until the test kills it: a run killed in the middle of a step.
class HeldChild {
 public:
  using Hold = std::function<void()>;
  // Forks and returns once the child holds, or has ended without reaching its hold.
  explicit HeldChild(const std::function<void(const Hold& hold)>& work);
  ~HeldChild();
  HeldChild(const HeldChild&) = delete;
  HeldChild& operator=(const HeldChild&) = delete;

  bool Held() const { return held_; }
  // Kills the child with SIGKILL and reaps it.
  void Kill();

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

}  // namespace testsupport
