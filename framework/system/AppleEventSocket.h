#pragma once
#include <sys/un.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "framework/base/UniqueFd.h"
#include "framework/files/FileIdentity.h"

// The local sockets that carry Apple events between processes of one user: a receiver
// listens on a socket named after its signature in the user's event folder, a folder that
// no other user can enter. Internal to the sender (AppleEvent) and the receiver
// (AppleEventListener).
namespace fw::eventsocket {

using Clock = std::chrono::steady_clock;

// "<home>/.cache/vornel/events" of the current user below the host root.
std::filesystem::path FolderForCurrentUser();

// The event folder, created when missing (each new level 0700) and held open once it has
// passed its check, so the addresses made from it name the folder that was checked even if
// its path is swapped afterwards.
class EventFolder {
 public:
  explicit EventFolder(const std::filesystem::path& folder);

  // False when the folder could not be made or opened, or is not this user's alone (another
  // owner, or any access for group or others).
  bool Usable() const { return fd_.Valid(); }
  // The address of the receiver of `signature`; none for an unusable folder or a signature
  // that is not a four-character code or holds a "/".
  std::optional<sockaddr_un> Address(std::string_view signature) const;
  // The identity of what the name of `signature` holds (a link not followed); none when nothing.
  std::optional<FileIdentity> Identity(std::string_view signature) const;
  // Removes the socket file of `signature` while it is still the one `identity` names: a receiver
  // that bound a new socket under that name keeps it.
  void Remove(std::string_view signature, const FileIdentity& identity) const;

 private:
  UniqueFd fd_;
};

// Milliseconds left until `deadline`, for poll (0 once it has passed).
int MillisecondsUntil(Clock::time_point deadline);
// Writes all bytes to a non-blocking socket; false when the peer is gone or the deadline passes.
bool WriteAll(int fd, std::string_view bytes, Clock::time_point deadline);
// Reads exactly `size` bytes from a non-blocking socket; none on end of stream, error or deadline.
std::optional<std::string> ReadExactly(int fd, size_t size, Clock::time_point deadline);

}  // namespace fw::eventsocket
