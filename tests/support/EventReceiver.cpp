/*
 * Runs the receiving side behind EventReceiver, plus a raw sender for frame tests. The constructor
 * opens the listener on the calling thread. A worker then polls it in 50 ms steps and records each
 * event with its tick count under the mutex. It either acknowledges the event or keeps it
 * unanswered until the worker ends. The destructor raises stop_ and joins, so it waits about one
 * poll at most.
 */
#include "tests/support/EventReceiver.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <memory>

#include "framework/base/Ticks.h"
#include "framework/system/AppleEventListener.h"
#include "framework/system/AppleEventSocket.h"

namespace testsupport {

EventReceiver::EventReceiver(const std::string& signature, bool acknowledge) {
  // The listener is made on the test's thread, so the socket is there before any send.
  auto listener = std::make_shared<fw::AppleEventListener>(signature);
  listening_ = listener->Listening();
  thread_ = std::thread([this, listener, acknowledge] {
    // Unacknowledged events are held here, not dropped, for as long as the worker runs.
    std::vector<fw::ReceivedAppleEvent> unanswered;
    while (!stop_) {
      auto event = listener->Receive(std::chrono::milliseconds(50));
      if (!event) continue;
      {
        const std::lock_guard lock(mutex_);
        arrivals_.push_back({event->Message(), fw::Ticks()});
      }
      if (acknowledge)
        event->Acknowledge();
      else
        unanswered.push_back(std::move(*event));
    }
  });
}

EventReceiver::~EventReceiver() {
  stop_ = true;
  thread_.join();
}

std::vector<EventReceiver::Arrival> EventReceiver::Arrivals() const {
  const std::lock_guard lock(mutex_);
  return arrivals_;
}

std::vector<std::string> EventReceiver::Texts() const {
  std::vector<std::string> texts;
  for (const auto& arrival : Arrivals()) texts.push_back(arrival.message.Parameter("----").value_or("<none>"));
  return texts;
}

std::optional<char> SendRawBytes(const std::string& signature, const std::string& bytes) {
  const fw::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const std::string path = (fw::eventsocket::FolderForCurrentUser() / signature).string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copying at most one byte less than sun_path leaves the zeroed last byte as the terminator.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return std::nullopt;
  ::send(socket.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
  ::shutdown(socket.Get(), SHUT_WR);
  char answer = 0;
  // Only a single answer byte counts; a closed connection or an error gives nullopt.
  if (::recv(socket.Get(), &answer, 1, 0) != 1) return std::nullopt;
  return answer;
}

}  // namespace testsupport
