#include "framework/Leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

namespace {

UniqueFd OpenFolder(const std::filesystem::path& place) {
  return UniqueFd(::open(place.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

std::set<std::string> NamesFor(const NameForAttempt& name, int attempts) {
  std::set<std::string> names;
  for (int attempt = 0; attempt < attempts; ++attempt) names.insert(name(attempt));
  return names;
}

// The name `name` alone, for a move that may take no other.
NameForAttempt Only(const std::string& name) {
  return [name](int) { return name; };
}

}  // namespace

std::vector<RecordedItem> RecordedItems(const std::string& folderPath, const NameForAttempt& name, int attempts) {
  std::vector<RecordedItem> found;
  const auto records = ItemRecords::Open();
  const UniqueFd folder(OpenFolder(HostRoot::ToHost(folderPath)));
  if (!records || !folder.Valid()) return found;
  const std::set<std::string> names = NamesFor(name, attempts);
  for (const std::string& child : ChildNames(folder.Get())) {
    if (!names.contains(child)) continue;
    const auto identity = IdentityAt(folder.Get(), child);
    const auto entry = identity ? records->Find(*identity) : std::nullopt;
    if (entry) found.push_back({child, *identity, entry->madeFor, entry->order});
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
  return found;
}

std::optional<RecordedItem> MoveAndRecord(const std::string& folderPath, const std::string& name,
                                          const std::optional<FileIdentity>& identity, const NameForAttempt& to,
                                          int attempts, MadeFor madeFor) {
  const std::filesystem::path place = HostRoot::ToHost(folderPath);
  const UniqueFd folder(OpenFolder(place));
  if (!folder.Valid()) return std::nullopt;
  const auto before = IdentityAt(folder.Get(), name);
  if (!before || (identity && before->item != *identity)) return std::nullopt;
  const auto moved = ExclusiveMove(place / name, place, to, attempts);
  if (!moved.name) return std::nullopt;
  if (IdentityAt(folder.Get(), *moved.name) != before) {
    // Another item took the name between the look and the rename: it goes back.
    ExclusiveMove(place / *moved.name, place, Only(name), 1);
    return std::nullopt;
  }
  const RecordedItem item{*moved.name, *before, madeFor, 0};
  const auto records = ItemRecords::Open();
  // An earlier record must not outlive the move: it would name the item for what it no longer is.
  if (records && !records->Record(item.identity, place, item.name, madeFor)) records->Drop(item.identity);
  return item;
}

bool PutBackSetAside(const std::string& folderPath, const RecordedItem& item, const std::string& newName) {
  const std::filesystem::path place = HostRoot::ToHost(folderPath);
  const UniqueFd folder(OpenFolder(place));
  if (!folder.Valid() || IdentityAt(folder.Get(), item.name) != item.identity) return false;
  // Dropped first: a kill before the rename leaves a hidden item no run acts on, never a record
  // of the user's installation.
  const auto records = ItemRecords::Open();
  if (records) records->Drop(item.identity);
  if (ExclusiveMove(place / item.name, place, Only(newName), 1).name) return true;
  if (records) records->Record(item.identity, place, item.name, MadeFor::SetAside);
  return false;
}

void RemoveRecordedItem(const std::string& folderPath, const RecordedItem& item) {
  const std::filesystem::path place = HostRoot::ToHost(folderPath);
  const UniqueFd folder(OpenFolder(place));
  if (!folder.Valid()) return;
  if (IdentityAt(folder.Get(), item.name) == item.identity) RemoveTree(place / item.name);
  // Kept while any of it is left, for the next run to go on with.
  if (IdentityAt(folder.Get(), item.name) == item.identity) return;
  if (const auto records = ItemRecords::Open()) records->Drop(item.identity);
}

}  // namespace fw
