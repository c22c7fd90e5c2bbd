#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/system/AppleEventFrame.h"

namespace testsupport {

// A receiver of the Apple events sent to one signature, on its own thread of the test
// process, listening in the current user's event folder below the host root set at its
// creation. It records every event it takes, with the tick count at its arrival, and
// acknowledges it unless told not to; an unacknowledged sender waits until its time-out.
class EventReceiver {
 public:
  struct Arrival {
    fw::AppleEventMessage message;
    int64_t ticks;
  };

  explicit EventReceiver(const std::string& signature, bool acknowledge = true);
  ~EventReceiver();
  EventReceiver(const EventReceiver&) = delete;
  EventReceiver& operator=(const EventReceiver&) = delete;

  bool Listening() const { return listening_; }
  std::vector<Arrival> Arrivals() const;
  // The direct-object texts of the events taken so far.
  std::vector<std::string> Texts() const;

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> listening_{false};
  mutable std::mutex mutex_;
  std::vector<Arrival> arrivals_;
  std::thread thread_;
};

// Sends raw bytes, a frame that may be malformed, to the receiver of `signature` in the current
// user's event folder and ends the sending side. The receiver's answer byte, or none when it
// closed the connection unanswered or no receiver listens.
std::optional<char> SendRawBytes(const std::string& signature, const std::string& bytes);

}  // namespace testsupport
