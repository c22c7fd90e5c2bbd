#include "framework/files/Leftovers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <utility>

#include "framework/base/HostRoot.h"
#include "framework/base/PathNames.h"
#include "framework/base/TestHooks.h"
#include "framework/base/UniqueFd.h"
#include "framework/files/FileTree.h"

namespace fw {
namespace {

// Opening never waits: a FIFO under such a name only has to be told from a file.
constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
// An item that bears it is still being made: its maker has yet to mark it as in use.
constexpr mode_t kBeingMade = S_ISVTX;

std::function<void(const std::string&)>& AfterMaking() {
  static std::function<void(const std::string&)> hook;
  return hook;
}
std::function<void(RecordedMoveMoment, const std::string&)>& AroundMove() {
  static std::function<void(RecordedMoveMoment, const std::string&)> hook;
  return hook;
}
const testhooks::OnReset kReset([] {
  AfterMaking() = nullptr;
  AroundMove() = nullptr;
});

void AtMoment(RecordedMoveMoment moment, const std::string& name) {
  // A copy: the hook may replace itself.
  if (const auto hook = AroundMove()) hook(moment, name);
}

UniqueFd OpenFolder(const std::filesystem::path& place) {
  return UniqueFd(::open(place.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

std::set<std::string> NamesFor(const NameForAttempt& name, int attempts) {
  std::set<std::string> names;
  for (int attempt = 0; attempt < attempts; ++attempt) names.insert(name(attempt));
  return names;
}

bool IsFolderKind(NewItemKind kind) { return kind != NewItemKind::File; }

struct Leftover {
  UniqueFd item;  // open, and locked by this process
  ItemIdentity identity;
};

// The item `name` of `folder` when it is an unmarked leftover of this user that its record makes
// `madeFor` there, opened without following a link and locked: the lock keeps any run's new mark off it.
std::optional<Leftover> LockedLeftover(const ItemRecords& records, int folder, const std::string& name, bool isFolder,
                                       MadeFor madeFor) {
  UniqueFd item(::openat(folder, name.c_str(), kOpenFlags | (isFolder ? O_DIRECTORY : 0)));
  struct stat info {};
  if (!item.Valid() || ::fstat(item.Get(), &info) != 0) return std::nullopt;
  if ((isFolder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) || info.st_uid != ::geteuid()) return std::nullopt;
  if ((info.st_mode & kBeingMade) != 0) return std::nullopt;
  const auto identity = IdentityOf(item.Get());
  const auto entry = identity ? records.Find(*identity, folder, name) : std::nullopt;
  if (!entry || entry->madeFor != madeFor) return std::nullopt;
  // A run that still works on it holds its mark.
  if (::flock(item.Get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  if (!StillThere(folder, name, IdentityFrom(info))) return std::nullopt;
  return Leftover{std::move(item), *identity};
}

// Removes the item `name` of `folder` when it is an unmarked leftover of this user that its record
// makes `madeFor` there, and then its record.
void RemoveIfLeftover(const ItemRecords& records, int folder, const std::string& name, bool isFolder, MadeFor madeFor) {
  const auto left = LockedLeftover(records, folder, name, isFolder, madeFor);
  if (!left) return;
  const bool removed =
      isFolder ? RemoveOpenFolder(folder, name, left->item.Get()) : ::unlinkat(folder, name.c_str(), 0) == 0;
  if (removed) records.Drop(left->identity);
}

// Whether the open item is the one just made: of the kind asked for, this user's, and still
// bearing the sign it was made with.
bool IsTheNewItem(const struct stat& info, NewItemKind kind) {
  const bool kindMatches = IsFolderKind(kind) ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
  return kindMatches && info.st_uid == ::geteuid() && (info.st_mode & kBeingMade) != 0;
}

std::string Failure(const std::string& what, const std::string& shown, const std::string& name, int error) {
  return "cannot " + what + " \"" + ChildPathText(shown, name) + "\": " + std::strerror(error);
}

// Whether the rename that just placed an item under `placed` placed the item of `identity`. Another
// item, which took the name `left` between the look and the rename, goes back there (to that name
// alone).
bool PlacedTheItem(int folder, const std::string& folderPath, const std::string& left, const std::string& placed,
                   const ItemIdentity& identity) {
  if (IdentityAt(folder, placed) == identity) return true;
  ExclusiveMoveAt(folder, placed, folder, folderPath, OnlyName(left), 1);
  return false;
}

}  // namespace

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

MarkedNewItem MakeMarked(int folder, const std::string& shown, NewItemKind kind, const NameForAttempt& name,
                         int attempts, const RecordAs& record) {
  const auto made = ExclusiveCreateAt(folder, shown, kind, name, attempts, kBeingMade);
  if (!made.name) return {std::nullopt, "", std::nullopt, made.error};
  MarkedNewItem result{std::nullopt, *made.name, std::nullopt, ""};
  // A copy: the hook may replace itself.
  if (const auto hook = AfterMaking()) hook(result.name);
  InUseMark opened(IsFolderKind(kind) ? ::openat(folder, result.name.c_str(), kOpenFlags | O_DIRECTORY) : made.file);
  struct stat info {};
  if (opened.fd_ < 0 || ::fstat(opened.fd_, &info) != 0) {
    result.error = Failure("open the new item", shown, result.name, errno);
    return result;
  }
  if (!IsTheNewItem(info, kind)) {
    result.error = "\"" + result.name + "\" in \"" + shown + "\" is no longer the item made there";
    return result;
  }
  // Recorded while it still bears the sign: no one takes it for a leftover before it is marked, and
  // whatever comes of the mark, it is one of the installer's own. Unrecorded, it is merely kept.
  result.identity = IdentityOf(opened.fd_);
  if (result.identity && record.records != nullptr)
    record.records->Record(*result.identity, folder, record.place, {{result.name, record.madeFor}});
  if (::flock(opened.fd_, LOCK_EX | LOCK_NB) != 0) {
    result.error = Failure("mark as in use", shown, result.name, errno);
    // Whoever holds the mark decides; once they let go, it is an ordinary leftover.
    ::fchmod(opened.fd_, info.st_mode & 07777 & ~kBeingMade);
  } else if (::fchmod(opened.fd_, info.st_mode & 07777 & ~kBeingMade) != 0) {
    result.error = Failure("finish making", shown, result.name, errno);
  } else {
    result.mark = std::move(opened);
  }
  return result;
}

MarkedNewItem MakeMarked(const std::string& folderPath, NewItemKind kind, const NameForAttempt& name, int attempts,
                         MadeFor madeFor) {
  const std::filesystem::path place = HostRoot::ToHost(folderPath);
  const UniqueFd folder(OpenFolder(place));
  if (!folder.Valid())
    return {std::nullopt, "", std::nullopt, "cannot open \"" + folderPath + "\": " + std::strerror(errno)};
  const auto records = ItemRecords::Open();
  return MakeMarked(folder.Get(), folderPath, kind, name, attempts, {records ? &*records : nullptr, place, madeFor});
}

void RemoveLeftoversAt(int folder, NewItemKind kind, const NameForAttempt& name, int attempts, MadeFor madeFor) {
  // Without the user's records nothing counts as a leftover of the installer's.
  const auto records = ItemRecords::Open();
  if (!records) return;
  const std::set<std::string> names = NamesFor(name, attempts);
  // A folder that cannot be listed keeps its leftovers for a later run; nothing says any went.
  for (const std::string& child : ChildNamesAt(folder))
    if (names.contains(child)) RemoveIfLeftover(*records, folder, child, IsFolderKind(kind), madeFor);
}

std::optional<InUseMark> TakeOverLeftoverAt(int folder, const std::string& name, NewItemKind kind, MadeFor madeFor) {
  const auto records = ItemRecords::Open();
  if (!records) return std::nullopt;
  auto left = LockedLeftover(*records, folder, name, IsFolderKind(kind), madeFor);
  if (!left) return std::nullopt;
  return InUseMark(left->item.Release());
}

void RemoveLeftovers(const std::string& folderPath, NewItemKind kind, const NameForAttempt& name, int attempts,
                     MadeFor madeFor) {
  const UniqueFd folder(OpenFolder(HostRoot::ToHost(folderPath)));
  if (folder.Valid()) RemoveLeftoversAt(folder.Get(), kind, name, attempts, madeFor);
}

void AfterMakingForTests(std::function<void(const std::string&)> afterMaking) {
  AfterMaking() = std::move(afterMaking);
}

void AroundRecordedMoveForTests(std::function<void(RecordedMoveMoment, const std::string&)> moment) {
  AroundMove() = std::move(moment);
}

std::vector<RecordedItem> RecordedItems(const std::string& folderPath, const NameForAttempt& name, int attempts,
                                        MadeFor madeFor) {
  std::vector<RecordedItem> found;
  const auto records = ItemRecords::Open();
  const UniqueFd folder(OpenFolder(HostRoot::ToHost(folderPath)));
  if (!records || !folder.Valid()) return found;
  const std::set<std::string> names = NamesFor(name, attempts);
  // A folder that cannot be listed names no item: none is put back or removed on its word.
  for (const std::string& child : ChildNamesAt(folder.Get())) {
    if (!names.contains(child)) continue;
    const auto identity = IdentityAt(folder.Get(), child);
    const auto entry = identity ? records->Find(*identity, folder.Get(), child) : std::nullopt;
    if (entry && entry->madeFor == madeFor) found.push_back({child, *identity, madeFor, entry->order});
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
  return found;
}

std::optional<MovedItem> MoveAndRecord(const std::string& folderPath, const RecordedMove& move) {
  const std::filesystem::path place = HostRoot::ToHost(folderPath);
  const UniqueFd folder(OpenFolder(place));
  const auto records = ItemRecords::Open();
  if (!folder.Valid() || !records) return std::nullopt;
  const auto before = IdentityAt(folder.Get(), move.name);
  if (!before || (move.identity && before->item != *move.identity)) return std::nullopt;
  // The record of the name tried last: held from then on, so that no sweep takes it for a stale one
  // while the item is on its way, nor while the run keeps it.
  std::optional<ItemRecords::Held> held;
  const auto moved = ExclusiveMoveAt(
      folder.Get(), move.name, folder.Get(), folderPath, move.to, move.attempts, [&](const std::string& to) {
        struct stat taken {};
        if (::fstatat(folder.Get(), to.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) return NameVerdict::PassOver;
        held =
            records->Record(*before, folder.Get(), place, {{move.name, move.madeFor}, {to, move.becomes}}, move.order);
        if (!held) return NameVerdict::Stop;
        AtMoment(RecordedMoveMoment::Recorded, move.name);
        return NameVerdict::Try;
      });
  if (!moved.name || !PlacedTheItem(folder.Get(), folderPath, move.name, *moved.name, *before)) return std::nullopt;
  AtMoment(RecordedMoveMoment::Moved, move.name);
  const uint64_t order = held->Order();
  // What the item was at the name it left must not outlive the move: renamed back there (by
  // anyone), an item whose removal has begun would be taken for what it was.
  if (move.madeFor != MadeFor::None &&
      !(held = records->Record(*before, folder.Get(), place, {{*moved.name, move.becomes}}, order)))
    return std::nullopt;
  return MovedItem{{*moved.name, *before, move.becomes, order}, std::move(*held)};
}

bool PutBackSetAside(const std::string& folderPath, const RecordedItem& item, const std::string& newName) {
  const UniqueFd folder(OpenFolder(HostRoot::ToHost(folderPath)));
  if (!folder.Valid() || IdentityAt(folder.Get(), item.name) != item.identity) return false;
  AtMoment(RecordedMoveMoment::Checked, item.name);
  if (!ExclusiveMoveAt(folder.Get(), item.name, folder.Get(), folderPath, OnlyName(newName), 1).name ||
      !PlacedTheItem(folder.Get(), folderPath, item.name, newName, item.identity))
    return false;
  AtMoment(RecordedMoveMoment::Moved, item.name);
  if (const auto records = ItemRecords::Open()) records->Drop(item.identity);
  return true;
}

void RemoveRecordedItem(const std::string& folderPath, const RecordedItem& item) {
  const UniqueFd folder(OpenFolder(HostRoot::ToHost(folderPath)));
  if (!folder.Valid()) return;
  if (IdentityAt(folder.Get(), item.name) == item.identity) RemoveTreeAt(folder.Get(), item.name, item.identity.item);
  // Kept while any of it is left, for the next run to go on with.
  if (IdentityAt(folder.Get(), item.name) == item.identity) return;
  if (const auto records = ItemRecords::Open()) records->Drop(item.identity);
}

}  // namespace fw
