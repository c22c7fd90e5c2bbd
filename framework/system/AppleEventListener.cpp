#include "framework/system/AppleEventListener.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "framework/base/TestHooks.h"

namespace fw {
namespace {

using eventsocket::Clock;

// Connections whose frames are read side by side; further ones wait in the socket's queue.
constexpr size_t kMaxPendingFrames = 64;

bool FromThisUser(int connection) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
         peer.uid == ::geteuid();
}

bool SomeoneListensAt(const sockaddr_un& address) {
  const UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!probe.Valid()) return false;
  // A full queue of connections still means a live receiver.
  return ::connect(probe.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN;
}

// A sender that closed its end has stopped waiting for the acknowledgement; one that only shut
// its writing side still waits.
bool SenderWaits(int connection) {
  pollfd entry{connection, 0, 0};
  return ::poll(&entry, 1, 0) >= 0 && (entry.revents & (POLLHUP | POLLERR)) == 0;
}

// How many more bytes the frame begun with `bytes` needs; none when its header is no frame's.
std::optional<size_t> StillWanted(std::string_view bytes) {
  if (bytes.size() < kAppleEventHeaderSize) return kAppleEventHeaderSize - bytes.size();
  const auto body = AppleEventBodySize(bytes.substr(0, kAppleEventHeaderSize));
  if (!body) return std::nullopt;
  return kAppleEventHeaderSize + *body - bytes.size();
}

enum class Progress { Arriving, Whole, Broken };

// Takes what has arrived of a frame, never a byte beyond it.
Progress ReadArrived(int connection, std::string& bytes) {
  char chunk[1 << 16];
  for (;;) {
    const auto wanted = StillWanted(bytes);
    if (!wanted) return Progress::Broken;
    if (*wanted == 0) return Progress::Whole;
    const ssize_t got = ::recv(connection, chunk, std::min(*wanted, sizeof chunk), 0);
    if (got > 0) {
      bytes.append(chunk, static_cast<size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Progress::Arriving;
    return Progress::Broken;  // the sender ended before its frame was whole
  }
}

std::function<void(bool)>& EventPollWatch() {
  static std::function<void(bool)> watch;
  return watch;
}
const testhooks::OnReset kReset([] { EventPollWatch() = nullptr; });

}  // namespace

ReceivedAppleEvent::ReceivedAppleEvent(UniqueFd connection, AppleEventMessage message)
    : connection_(std::move(connection)), message_(std::move(message)) {}

bool ReceivedAppleEvent::Acknowledge() {
  const char answer = kAppleEventAcknowledgement;
  return eventsocket::WriteAll(connection_.Get(), std::string_view(&answer, 1),
                               Clock::now() + AppleEventListener::kFrameAllowance);
}

AppleEventListener::AppleEventListener(const std::filesystem::path& folder, std::string_view signature)
    : folder_(folder), signature_(signature) {
  const auto address = folder_.Address(signature);
  if (!address) return;
  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket.Valid()) return;
  const auto* raw = reinterpret_cast<const sockaddr*>(&*address);
  if (::bind(socket.Get(), raw, sizeof *address) != 0) {
    if (errno != EADDRINUSE) return;
    const auto stale = folder_.Identity(signature);
    if (!stale || SomeoneListensAt(*address)) return;
    folder_.Remove(signature, *stale);
    if (::bind(socket.Get(), raw, sizeof *address) != 0) return;
  }
  bound_ = folder_.Identity(signature);
  if (!bound_) return;
  if (::listen(socket.Get(), 16) != 0) {
    folder_.Remove(signature, *bound_);
    return;
  }
  socket_ = std::move(socket);
}

AppleEventListener::AppleEventListener(std::string_view signature)
    : AppleEventListener(eventsocket::FolderForCurrentUser(), signature) {}

AppleEventListener::~AppleEventListener() {
  // Still listening, so no newer receiver can have replaced the socket in between.
  if (Listening()) folder_.Remove(signature_, *bound_);
}

std::optional<ReceivedAppleEvent> AppleEventListener::Receive(std::chrono::milliseconds wait) {
  if (!Listening()) return std::nullopt;
  const auto deadline = Clock::now() + wait;
  // A connection that cannot be taken (no descriptor left) stays in the queue and keeps the socket
  // readable: polled again, it would wake this wait at once, over and over, until its end.
  bool acceptRefused = false;
  for (;;) {
    if (auto event = NextWholeFrame()) return event;
    auto until = deadline;
    std::vector<pollfd> entries;
    for (const auto& frame : pending_) {
      entries.push_back({frame.connection.Get(), POLLIN, 0});
      until = std::min(until, frame.allowanceEnd);
    }
    const bool accepting = !acceptRefused && pending_.size() < kMaxPendingFrames;
    if (accepting) entries.push_back({socket_.Get(), POLLIN, 0});
    if (EventPollWatch()) EventPollWatch()(accepting);
    const int ready = ::poll(entries.data(), entries.size(), eventsocket::MillisecondsUntil(until));
    if (ready < 0 && errno != EINTR) return std::nullopt;
    if (accepting && (entries.back().revents & POLLIN) != 0) acceptRefused = !Accept();
    if (Clock::now() >= deadline) return NextWholeFrame();
  }
}

bool AppleEventListener::Accept() {
  UniqueFd connection(::accept4(socket_.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (!connection.Valid()) return errno == EAGAIN || errno == EINTR || errno == ECONNABORTED;
  if (FromThisUser(connection.Get())) pending_.push_back({std::move(connection), Clock::now() + kFrameAllowance, {}});
  return true;
}

std::optional<ReceivedAppleEvent> AppleEventListener::NextWholeFrame() {
  const auto now = Clock::now();
  for (auto frame = pending_.begin(); frame != pending_.end();) {
    const Progress progress = ReadArrived(frame->connection.Get(), frame->bytes);
    if (progress == Progress::Arriving && now < frame->allowanceEnd) {
      ++frame;
      continue;
    }
    PendingFrame taken = std::move(*frame);
    frame = pending_.erase(frame);
    if (progress != Progress::Whole || !SenderWaits(taken.connection.Get())) continue;
    auto message = DecodeAppleEventBody(std::string_view(taken.bytes).substr(kAppleEventHeaderSize));
    if (message) return ReceivedAppleEvent(std::move(taken.connection), std::move(*message));
  }
  return std::nullopt;
}

void WatchEventPollsForTests(std::function<void(bool listening)> beforePolling) {
  EventPollWatch() = std::move(beforePolling);
}

}  // namespace fw
