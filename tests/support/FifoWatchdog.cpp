/*
 * Runs the watchdog's probe loop on its jthread. It waits one second, then 100 ms between tries,
 * and each time tries a non-blocking open of the FIFO's write end. It records success in letGo_
 * until a stop is requested.
 */
#include "tests/support/FifoWatchdog.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

namespace testsupport {

FifoWatchdog::FifoWatchdog(std::filesystem::path fifo)
    : fifo_(std::move(fifo)), thread_([this](const std::stop_token& stop) { Watch(stop); }) {}

FifoWatchdog::~FifoWatchdog() {
  thread_.request_stop();
  thread_.join();
}

void FifoWatchdog::Watch(const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  std::chrono::milliseconds pause{1000};
  while (!wake_.wait_for(lock, stop, pause, [&stop] { return stop.stop_requested(); })) {
    const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      letGo_ = true;
      ::close(fd);
    }
    pause = std::chrono::milliseconds{100};
  }
}

}  // namespace testsupport
