#include "framework/ItemRecords.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <ctime>
#include <string_view>
#include <vector>

#include "framework/BoundedRead.h"
#include "framework/FileTree.h"
#include "framework/Random.h"
#include "framework/UserFolders.h"

namespace fw {
namespace {

constexpr char kFolderName[] = "records";
// A record being written; the writer holds a lock on it until it is moved into place.
constexpr char kPendingPrefix[] = ".pending-";
constexpr int kPendingAttempts = 8;
// A record holds two path texts and two short fields; anything longer is none of ours.
constexpr size_t kMaxRecordBytes = 2 * PATH_MAX + 64;
constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

constexpr std::string_view kMadeForWords[] = {"set-aside", "staging", "working", "removal"};

std::optional<ItemIdentity> FromStatx(int folder, const char* name, int flags) {
  struct statx info {};
  if (::statx(folder, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_INO | STATX_BTIME, &info) != 0)
    return std::nullopt;
  ItemIdentity identity{{makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino}, 0, 0};
  if ((info.stx_mask & STATX_BTIME) != 0) {
    identity.bornSeconds = info.stx_btime.tv_sec;
    identity.bornNanoseconds = info.stx_btime.tv_nsec;
  }
  return identity;
}

std::string RecordName(const ItemIdentity& identity) {
  return std::to_string(identity.item.device) + "-" + std::to_string(identity.item.inode) + "-" +
         std::to_string(identity.bornSeconds) + "-" + std::to_string(identity.bornNanoseconds);
}

// A record's content: what the item was made for, its order, the folder and the name, each
// ended by a NUL, which no path text holds.
struct Content {
  MadeFor madeFor = MadeFor::Staging;
  uint64_t order = 0;
  std::string place;
  std::string name;
};

std::string Encode(const Content& content) {
  std::string bytes(kMadeForWords[static_cast<size_t>(content.madeFor)]);
  for (const std::string& field : {std::to_string(content.order), content.place, content.name}) {
    bytes += '\0';
    bytes += field;
  }
  bytes += '\0';
  return bytes;
}

std::optional<Content> Decode(std::string_view bytes) {
  std::vector<std::string_view> fields;
  for (size_t end; (end = bytes.find('\0')) != std::string_view::npos; bytes.remove_prefix(end + 1))
    fields.push_back(bytes.substr(0, end));
  if (fields.size() != 4 || !bytes.empty()) return std::nullopt;
  Content content;
  size_t word = 0;
  while (word < std::size(kMadeForWords) && kMadeForWords[word] != fields[0]) ++word;
  if (word == std::size(kMadeForWords)) return std::nullopt;
  content.madeFor = static_cast<MadeFor>(word);
  const auto [end, error] = std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), content.order);
  if (error != std::errc() || end != fields[1].data() + fields[1].size()) return std::nullopt;
  content.place = fields[2];
  content.name = fields[3];
  if (content.place.empty() || content.name.empty()) return std::nullopt;
  return content;
}

std::optional<Content> ReadRecord(int file) {
  const auto bytes = ReadWithin(file, kMaxRecordBytes);
  return bytes ? Decode(*bytes) : std::nullopt;
}

// Later than every record made before it by this process, and by the clock than those of others.
uint64_t NextOrder() {
  static std::atomic<uint64_t> last{0};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const uint64_t clock = static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
  uint64_t previous = last.load();
  uint64_t next = 0;
  do {
    next = clock > previous ? clock : previous + 1;
  } while (!last.compare_exchange_weak(previous, next));
  return next;
}

// Whether `name` of `folder` is still the file open as `file`.
bool StillNames(int folder, const std::string& name, int file) {
  struct stat named {};
  struct stat opened {};
  return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(file, &opened) == 0 &&
         named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

bool InPlace(const ItemIdentity& identity, const Content& content) {
  const UniqueFd folder(::open(content.place.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return folder.Valid() && IdentityAt(folder.Get(), content.name) == identity;
}

std::optional<ItemIdentity> IdentityFromName(std::string_view name) {
  uint64_t numbers[4] = {};
  const char* at = name.data();
  const char* end = name.data() + name.size();
  for (size_t i = 0; i < 4; ++i) {
    if (i > 0 && (at == end || *at++ != '-')) return std::nullopt;
    const auto parsed = std::from_chars(at, end, numbers[i]);
    if (parsed.ec != std::errc()) return std::nullopt;
    at = parsed.ptr;
  }
  if (at != end) return std::nullopt;
  ItemIdentity identity{{numbers[0], numbers[1]}, static_cast<int64_t>(numbers[2]), static_cast<uint32_t>(numbers[3])};
  if (RecordName(identity) != name) return std::nullopt;
  return identity;
}

// Drops the records whose items are gone from where they were put, and the pending records of
// writers that were killed (no one holds their lock).
void DropStale(int records) {
  // The folder is held as a path descriptor, which cannot be read: it is listed through an opening of it.
  const UniqueFd listed(::openat(records, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (const std::string& name : ChildNamesAt(listed.Get())) {
    const UniqueFd file(::openat(records, name.c_str(), kReadFlags));
    struct stat info {};
    if (!file.Valid() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    bool stale = false;
    if (name.starts_with(kPendingPrefix)) {
      stale = ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0;
    } else {
      const auto identity = IdentityFromName(name);
      const auto content = ReadRecord(file.Get());
      stale = !identity || !content || !InPlace(*identity, *content);
    }
    // Only the file that was looked at goes, never one a writer has put there since.
    if (stale && StillNames(records, name, file.Get())) ::unlinkat(records, name.c_str(), 0);
  }
}

}  // namespace

std::optional<ItemIdentity> IdentityAt(int folder, const std::string& name) {
  if (name.empty()) return std::nullopt;
  return FromStatx(folder, name.c_str(), 0);
}

std::optional<ItemIdentity> IdentityOf(int item) { return FromStatx(item, "", AT_EMPTY_PATH); }

std::optional<ItemRecords> ItemRecords::Open() {
  UniqueFd folder(OpenPrivateStateFolder(kFolderName));
  if (!folder.Valid()) return std::nullopt;
  return ItemRecords(std::move(folder));
}

bool ItemRecords::Record(const ItemIdentity& identity, const std::filesystem::path& place, const std::string& name,
                         MadeFor madeFor) const {
  const int records = folder_.Get();
  DropStale(records);
  const std::string bytes = Encode({madeFor, NextOrder(), place.string(), name});
  Random random;
  for (int attempt = 0; attempt < kPendingAttempts; ++attempt) {
    const std::string pending =
        kPendingPrefix + std::to_string(::getpid()) + "-" + std::to_string(random.InRange(0, INT64_MAX));
    const UniqueFd file(::openat(records, pending.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.Valid() && errno == EEXIST) continue;
    if (!file.Valid()) return false;
    // Another run's sweep may have taken it for a killed writer's between the making and the lock.
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0 || !StillNames(records, pending, file.Get())) continue;
    if (WriteWhole(file.Get(), bytes) &&
        ::renameat(records, pending.c_str(), records, RecordName(identity).c_str()) == 0)
      return true;
    ::unlinkat(records, pending.c_str(), 0);
    return false;
  }
  return false;
}

std::optional<ItemRecords::Entry> ItemRecords::Find(const ItemIdentity& identity) const {
  const UniqueFd file(::openat(folder_.Get(), RecordName(identity).c_str(), kReadFlags));
  if (!file.Valid()) return std::nullopt;
  const auto content = ReadRecord(file.Get());
  if (!content) return std::nullopt;
  return Entry{content->madeFor, content->order};
}

void ItemRecords::Drop(const ItemIdentity& identity) const {
  ::unlinkat(folder_.Get(), RecordName(identity).c_str(), 0);
}

}  // namespace fw
