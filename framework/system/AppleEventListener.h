#pragma once
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/system/AppleEventFrame.h"
#include "framework/system/AppleEventSocket.h"

namespace fw {

// An event taken from a sender, whose connection stays open until it is acknowledged or
// this object goes; the sender waits for the acknowledgement until its own time-out.
class ReceivedAppleEvent {
 public:
  ReceivedAppleEvent(UniqueFd connection, AppleEventMessage message);

  const AppleEventMessage& Message() const { return message_; }
  // Answers the sender with the acknowledgement byte; false when the sender is gone.
  bool Acknowledge();

 private:
  UniqueFd connection_;
  AppleEventMessage message_;
};

// The receiving half of the Apple events sent to one signature (see AppleEvent): a socket
// named after the signature in the user's event folder. Free of the toolkit, so a program
// that plays a receiver links it alone.
class AppleEventListener {
 public:
  // Listens in `folder`; Listening() is false when the folder is not the user's alone, the
  // signature is not a four-character code, or a live receiver already holds the signature
  // (the socket file of one that has ended is replaced).
  AppleEventListener(const std::filesystem::path& folder, std::string_view signature);
  // Listens in the current user's event folder below the host root.
  explicit AppleEventListener(std::string_view signature);
  ~AppleEventListener();
  AppleEventListener(const AppleEventListener&) = delete;
  AppleEventListener& operator=(const AppleEventListener&) = delete;

  bool Listening() const { return socket_.Valid(); }

  // The next well-formed event from a process of this user whose sender still waits for it,
  // waiting up to `wait` for it and never longer, whatever the connections do. Frames are read
  // side by side: a connection that stalls holds up no other, and is closed once it has had
  // kFrameAllowance for its frame. Connections from other users, malformed frames and frames
  // whose sender has gone are closed unanswered and skipped.
  std::optional<ReceivedAppleEvent> Receive(std::chrono::milliseconds wait);

  // How long a sender may take to deliver its frame once it is connected.
  static constexpr std::chrono::seconds kFrameAllowance{2};

 private:
  // A connection whose frame is still arriving.
  struct PendingFrame {
    UniqueFd connection;
    eventsocket::Clock::time_point allowanceEnd;
    std::string bytes;
  };

  // Takes a waiting connection; false when the system refuses one (no descriptor left).
  bool Accept();
  // The first whole frame of the pending connections as an event; drops the connections that
  // ended, sent a malformed frame or ran out of their allowance.
  std::optional<ReceivedAppleEvent> NextWholeFrame();

  eventsocket::EventFolder folder_;
  std::string signature_;
  UniqueFd socket_;
  std::optional<FileIdentity> bound_;  // the socket file this listener made
  std::vector<PendingFrame> pending_;
};

}  // namespace fw
