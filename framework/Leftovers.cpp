#include "framework/Leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <utility>
#include <vector>

#include "framework/AppleEventSocket.h"
#include "framework/FileTree.h"
#include "framework/HostRoot.h"

namespace fw {
namespace {

using eventsocket::UniqueFd;

// Opening never waits: a FIFO under such a name only has to be told from a file.
constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

std::vector<std::string> ChildNames(int folder) {
  std::vector<std::string> names;
  DIR* dir = ::fdopendir(::dup(folder));
  if (dir == nullptr) return names;
  ::rewinddir(dir);
  while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  return names;
}

bool SameItem(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the item `name` of `folder` when it is an unmarked leftover of this user.
void RemoveIfLeftover(int folder, const std::filesystem::path& folderPlace, const std::string& name, bool isFolder) {
  const UniqueFd item(::openat(folder, name.c_str(), kOpenFlags | (isFolder ? O_DIRECTORY : 0)));
  struct stat info {};
  if (!item.Valid() || ::fstat(item.Get(), &info) != 0) return;
  if ((isFolder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) || info.st_uid != ::geteuid()) return;
  // A run that still works on it holds its mark; the lock taken here keeps a new one off.
  if (::flock(item.Get(), LOCK_EX | LOCK_NB) != 0) return;
  struct stat now {};
  if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !SameItem(info, now)) return;
  if (isFolder)
    RemoveTree(folderPlace / name);
  else
    ::unlinkat(folder, name.c_str(), 0);
}

}  // namespace

std::optional<InUseMark> InUseMark::Take(const std::string& path) {
  const int fd = ::open(HostRoot::ToHost(path).c_str(), kOpenFlags);
  if (fd < 0) return std::nullopt;
  InUseMark mark(fd);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  return mark;
}

InUseMark::InUseMark(InUseMark&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InUseMark& InUseMark::operator=(InUseMark&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

InUseMark::~InUseMark() {
  if (fd_ >= 0) ::close(fd_);
}

void RemoveLeftovers(const std::string& folderPath, NewItemKind kind, const NameForAttempt& name, int attempts) {
  const std::filesystem::path place = HostRoot::ToHost(folderPath);
  const UniqueFd folder(::open(place.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.Valid()) return;
  std::set<std::string> names;
  for (int attempt = 0; attempt < attempts; ++attempt) names.insert(name(attempt));
  for (const std::string& child : ChildNames(folder.Get()))
    if (names.contains(child)) RemoveIfLeftover(folder.Get(), place, child, kind != NewItemKind::File);
}

}  // namespace fw
