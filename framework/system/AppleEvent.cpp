/*
 * Builds an Apple event message (class, ID, time-out and text parameters) and delivers it to the
 * receiver of one signature. Send encodes the message with EncodeAppleEventFrame and resolves the
 * receiver's socket address in the current user's event folder. It then connects, writes the frame
 * and waits for the single acknowledgement byte. The message's time-out bounds the connect, and
 * one deadline covers both the write and the read.
 */
#include "framework/system/AppleEvent.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>

#include "framework/system/AppleEventSocket.h"

namespace fw {

AppleEvent::AppleEvent(std::string eventClass, std::string eventID, std::string targetSignature)
    : target_(std::move(targetSignature)) {
  message_.eventClass = std::move(eventClass);
  message_.eventID = std::move(eventID);
  message_.timeoutSeconds = kAppleEventDefaultTimeoutSeconds;
}

void AppleEvent::SetStringParam(const std::string& keyword, const std::string& text) {
  auto& parameters = message_.parameters;
  // Replacing an existing keyword in place keeps keywords unique, which EncodeAppleEventFrame
  // requires; new keywords keep their insertion order.
  const auto existing = std::find_if(parameters.begin(), parameters.end(), [&](const auto& p) { return p.first == keyword; });
  if (existing != parameters.end()) existing->second = text;
  else parameters.emplace_back(keyword, text);
}

void AppleEvent::SetTimeout(int seconds) {
  // For example, SetTimeout(0) or SetTimeout(-5) gives 60 seconds, and SetTimeout(10) gives 10.
  message_.timeoutSeconds = static_cast<uint32_t>(seconds > 0 ? seconds : kAppleEventDefaultTimeoutSeconds);
}

bool AppleEvent::Send() const {
  using namespace eventsocket;
  const auto frame = EncodeAppleEventFrame(message_);
  const EventFolder folder(FolderForCurrentUser());
  const auto address = folder.Address(target_);
  // The folder is opened even when the frame fails, because both results are checked only here.
  if (!frame || !address) return false;

  // The deadline is fixed before connecting, so time spent in connect also counts against the
  // write and the read.
  const auto deadline = Clock::now() + std::chrono::seconds(message_.timeoutSeconds);
  const UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.Valid()) return false;
  // A receiver whose queue of connections is full makes connect wait; the time-out bounds that too.
  const timeval limit{static_cast<time_t>(message_.timeoutSeconds), 0};
  ::setsockopt(socket.Get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  // Connect runs while the socket still blocks, so SO_SNDTIMEO applies; non-blocking mode comes
  // after, because WriteAll and ReadExactly rely on EAGAIN and poll.
  if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) return false;
  ::fcntl(socket.Get(), F_SETFL, ::fcntl(socket.Get(), F_GETFL) | O_NONBLOCK);

  if (!WriteAll(socket.Get(), *frame, deadline)) return false;
  const auto answer = ReadExactly(socket.Get(), 1, deadline);
  // Any byte other than the acknowledgement counts as failure.
  return answer && answer->front() == kAppleEventAcknowledgement;
}

AppleEvent NewAppleEvent(const std::string& eventClass, const std::string& eventID, const std::string& targetSignature) {
  return AppleEvent(eventClass, eventID, targetSignature);
}

}  // namespace fw
