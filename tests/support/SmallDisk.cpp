/*
 * Mounts a size-limited tmpfs over a test's folder inside the process's own mount namespace.
 * EnterPrivateMountNamespace records its outcome in a shared optional that SmallDisk reads before
 * mounting. A disk made without that call, or after it failed, is therefore reported as unmounted
 * with the reason. LeaveFree then fills the disk down to an exact free size.
 */
#include "tests/support/SmallDisk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace testsupport {
namespace {

// Why the process has no private mount namespace; none once it has one.
std::optional<std::string>& NamespaceFailure() {
  // Starts out holding a reason, so a run that never called EnterPrivateMountNamespace is reported
  // instead of mounting in the shared namespace.
  static std::optional<std::string> failure = "the test main did not enter a private mount namespace";
  return failure;
}

// Reads errno, so it must be called straight after the failing call.
std::string Failure(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

void EnterPrivateMountNamespace() {
  if (::unshare(CLONE_NEWNS) != 0) {
    NamespaceFailure() = Failure("unshare(CLONE_NEWNS) is not allowed here");
  } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    NamespaceFailure() = Failure("the mounts cannot be made private");
  } else {
    NamespaceFailure().reset();
  }
}

std::optional<std::string> PrivateMountNamespaceFailure() { return NamespaceFailure(); }

SmallDisk::SmallDisk(std::filesystem::path folder, uint64_t bytes, Programs programs) : folder_(std::move(folder)) {
  if (NamespaceFailure()) {
    why_ = "no small disk: " + *NamespaceFailure();
    return;
  }
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  const unsigned long flags = MS_NOSUID | MS_NODEV | (programs == Programs::Refused ? MS_NOEXEC : 0);
  mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", flags, options.c_str()) == 0;
  if (!mounted_) why_ = Failure("no small disk: mounting a tmpfs on " + folder_.string());
}

SmallDisk::~SmallDisk() {
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

uint64_t SmallDisk::FreeBytes() const {
  struct statvfs info {};
  if (::statvfs(folder_.c_str(), &info) != 0) return 0;
  return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

bool SmallDisk::LeaveFree(uint64_t bytes) const {
  struct statvfs info {};
  if (::statvfs(folder_.c_str(), &info) != 0) return false;
  const uint64_t page = info.f_frsize;
  // Rounds down to whole fragments: with 4096-byte fragments, 10000 becomes 8192.
  bytes = bytes / page * page;
  const uint64_t free = FreeBytes();
  if (free < bytes) return false;
  if (free == bytes) return true;
  // Appends to one filler file, so a later call grows it further; fallocate takes exactly the
  // difference, and the last check confirms the free count landed on the target.
  const int fd = ::open((folder_ / ".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat filler {};
  const bool grown =
      ::fstat(fd, &filler) == 0 && ::fallocate(fd, 0, filler.st_size, static_cast<off_t>(free - bytes)) == 0;
  ::close(fd);
  return grown && FreeBytes() == bytes;
}

}  // namespace testsupport
