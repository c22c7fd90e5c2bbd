#pragma once
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <thread>

namespace testsupport {

// Watches a FIFO that no one may wait on, so that a reader blocked in opening it fails a test
// instead of hanging it. From one second on, and every tenth of a second after, it opens the
// FIFO's write end without blocking, which succeeds only while a reader has the FIFO open: a
// reader blocked in opening it is let go (it then reads an empty file) and the watchdog tells.
// A reader that opens the FIFO without blocking and closes it at once is all but never met.
class FifoWatchdog {
 public:
  explicit FifoWatchdog(std::filesystem::path fifo);
  ~FifoWatchdog();
  FifoWatchdog(const FifoWatchdog&) = delete;
  FifoWatchdog& operator=(const FifoWatchdog&) = delete;

  // Whether a reader was found waiting on the FIFO, so far.
  bool LetAReaderGo() const { return letGo_; }

 private:
  void Watch(const std::stop_token& stop);

  std::filesystem::path fifo_;
  std::atomic<bool> letGo_{false};
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread thread_;  // last: it starts once the rest is made
};

}  // namespace testsupport
