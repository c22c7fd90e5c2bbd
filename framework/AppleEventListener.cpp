/*
 * Receives framed messages over a Unix stream socket whose address the per-user folder derives
 * from the signature. The constructor binds and listens, taking over an address only when nothing
 * answers there. Receive polls until its deadline, accepts connections one at a time and passes
 * each to Take. Take checks that the peer is the same user and reads a header and then a body. A
 * ReceivedAppleEvent keeps the connection open so the caller can answer it with one
 * acknowledgement byte. The destructor removes the socket file only if listening had started.
 */
#include "framework/AppleEventListener.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace fw {
namespace {

using eventsocket::Clock;
using eventsocket::UniqueFd;

// How long a sender may take to deliver one frame once connected. A sender that stalls
// holds the receiver up for at most this long.
constexpr std::chrono::seconds kFrameAllowance{2};

// Reads the peer's credentials; a failed call or a short answer counts as another user.
bool FromThisUser(int connection) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
         peer.uid == ::geteuid();
}

// A connection attempt tells a live receiver apart from a socket file that no process serves any
// more.
bool SomeoneListensAt(const sockaddr_un& address) {
  const UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!probe.Valid()) return false;
  // A full queue of connections still means a live receiver.
  return ::connect(probe.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN;
}

}  // namespace

ReceivedAppleEvent::ReceivedAppleEvent(UniqueFd connection, AppleEventMessage message)
    : connection_(std::move(connection)), message_(std::move(message)) {}

bool ReceivedAppleEvent::Acknowledge() {
  const char answer = kAppleEventAcknowledgement;
  return eventsocket::WriteAll(connection_.Get(), std::string_view(&answer, 1), Clock::now() + kFrameAllowance);
}

AppleEventListener::AppleEventListener(const std::filesystem::path& folder, std::string_view signature)
    : folder_(folder), signature_(signature) {
  const auto address = folder_.Address(signature);
  if (!address) return;
  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket.Valid()) return;
  const auto* raw = reinterpret_cast<const sockaddr*>(&*address);
  if (::bind(socket.Get(), raw, sizeof *address) != 0) {
    // An address in use that nobody answers is taken over: the old file is removed and bind is
    // retried once.
    if (errno != EADDRINUSE || SomeoneListensAt(*address)) return;
    folder_.Remove(signature);
    if (::bind(socket.Get(), raw, sizeof *address) != 0) return;
  }
  // On failure the newly bound file is removed, so it does not hold the address for a later run.
  if (::listen(socket.Get(), 16) != 0) {
    folder_.Remove(signature);
    return;
  }
  socket_ = std::move(socket);
}

AppleEventListener::AppleEventListener(std::string_view signature)
    : AppleEventListener(eventsocket::FolderForCurrentUser(), signature) {}

AppleEventListener::~AppleEventListener() {
  if (Listening()) folder_.Remove(signature_);
}

std::optional<ReceivedAppleEvent> AppleEventListener::Receive(std::chrono::milliseconds wait) {
  if (!Listening()) return std::nullopt;
  const auto deadline = Clock::now() + wait;
  for (;;) {
    pollfd entry{socket_.Get(), POLLIN, 0};
    // The timeout is the time left until the one deadline, so retries after EINTR or a rejected
    // connection never extend the total wait.
    const int ready = ::poll(&entry, 1, eventsocket::MillisecondsUntil(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    UniqueFd connection(::accept4(socket_.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    // A failed accept and a rejected or malformed sender both fall through to the next poll, until
    // the deadline runs out.
    if (!connection.Valid()) continue;
    if (auto event = Take(std::move(connection))) return event;
  }
}

std::optional<ReceivedAppleEvent> AppleEventListener::Take(UniqueFd connection) {
  if (!FromThisUser(connection.Get())) return std::nullopt;
  // One deadline covers both the header and the body, so a stalling sender holds the listener up
  // for at most kFrameAllowance.
  const auto deadline = Clock::now() + kFrameAllowance;
  const auto header = eventsocket::ReadExactly(connection.Get(), kAppleEventHeaderSize, deadline);
  const auto size = header ? AppleEventBodySize(*header) : std::nullopt;
  const auto body = size ? eventsocket::ReadExactly(connection.Get(), *size, deadline) : std::nullopt;
  auto message = body ? DecodeAppleEventBody(*body) : std::nullopt;
  if (!message) return std::nullopt;
  return ReceivedAppleEvent(std::move(connection), std::move(*message));
}

}  // namespace fw
