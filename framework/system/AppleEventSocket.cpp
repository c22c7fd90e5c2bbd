/*
 * Provides the per-user event folder and the deadline-bounded socket I/O that sender and receiver
 * share. EventFolder creates and opens the folder once, then names every socket as a path through
 * its own descriptor under /proc/self/fd. Lookups, identity checks and removals all stay on the
 * directory that was opened. WriteAll and ReadExactly work on non-blocking sockets: they retry on
 * EINTR and, on EAGAIN, poll with the time left from MillisecondsUntil.
 */
#include "framework/system/AppleEventSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "framework/base/HostRoot.h"
#include "framework/files/UserFolders.h"
#include "framework/system/AppleEventFrame.h"

namespace fw::eventsocket {

std::filesystem::path FolderForCurrentUser() { return HostRoot::ToHost(UserHomeText() + "/.cache/vornel/events"); }

EventFolder::EventFolder(const std::filesystem::path& folder) {
  MakePrivateFolders(folder);
  fd_ = UniqueFd(OpenPrivateFolder(folder));
}

std::optional<sockaddr_un> EventFolder::Address(std::string_view signature) const {
  // IsFourCharCode accepts '/', so this extra test keeps the signature a single entry inside the
  // folder.
  if (!Usable() || !IsFourCharCode(signature) || signature.find('/') != std::string_view::npos) return std::nullopt;
  // Reached through the descriptor of the checked folder; the address also stays short,
  // however long the path of the home folder is.
  const std::string path = "/proc/self/fd/" + std::to_string(fd_.Get()) + "/" + std::string(signature);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The test uses >= so the terminating NUL also fits; "/proc/self/fd/3/ABCD" needs 21 bytes.
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

std::optional<FileIdentity> EventFolder::Identity(std::string_view signature) const {
  struct stat info {};
  // AT_SYMLINK_NOFOLLOW gives the identity of a link itself, not of its target.
  if (!Usable() || ::fstatat(fd_.Get(), std::string(signature).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return std::nullopt;
  return IdentityFrom(info);
}

void EventFolder::Remove(std::string_view signature, const FileIdentity& identity) const {
  // The entry is unlinked only while it is still the file named by identity; otherwise nothing
  // happens.
  if (Identity(signature) == identity) ::unlinkat(fd_.Get(), std::string(signature).c_str(), 0);
}

int MillisecondsUntil(Clock::time_point deadline) {
  // Rounding up turns 0.4 ms left into 1, so poll does not return early with a zero wait before
  // the deadline. The clamp maps a passed deadline to 0 and keeps large values within int.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<int64_t>(left, 0, 1 << 30));
}

namespace {

bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd entry{fd, events, 0};
    // After EINTR the loop polls again with the time then remaining.
    const int ready = ::poll(&entry, 1, MillisecondsUntil(deadline));
    if (ready < 0 && errno == EINTR) continue;
    // A result of 0 (timed out) or an error gives false. Hang-up or error events count as ready,
    // and the next send or recv then reports the failure.
    return ready > 0;
  }
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a closed peer produce an EPIPE error instead of a SIGPIPE signal.
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno == EAGAIN && WaitFor(fd, POLLOUT, deadline)) continue;
    return false;
  }
  return true;
}

std::optional<std::string> ReadExactly(int fd, size_t size, Clock::time_point deadline) {
  // A size of 0 returns an empty string without reading.
  std::string bytes(size, '\0');
  for (size_t got = 0; got < size;) {
    // A result of 0 means the peer ended the stream, which falls through to failure.
    const ssize_t read = ::recv(fd, bytes.data() + got, size - got, 0);
    if (read > 0) {
      got += static_cast<size_t>(read);
      continue;
    }
    if (read < 0 && errno == EINTR) continue;
    if (read < 0 && errno == EAGAIN && WaitFor(fd, POLLIN, deadline)) continue;
    return std::nullopt;
  }
  return bytes;
}

}  // namespace fw::eventsocket
