#include "framework/files/Leftovers.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "framework/base/HostRoot.h"
#include "framework/base/PathNames.h"
#include "framework/base/TestHooks.h"
#include "framework/base/UniqueFd.h"
#include "framework/files/FileIdentity.h"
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
std::function<int64_t()>& MakingClock() {
  static std::function<int64_t()> clock;
  return clock;
}
std::optional<int64_t>& FileSystemKind() {
  static std::optional<int64_t> kind;
  return kind;
}
struct SignDropped {
  bool files = false;
  bool folders = false;
};
SignDropped& DroppedAtCreation() {
  static SignDropped dropped;
  return dropped;
}
std::function<void(const std::string&)>& AfterFolderProbe() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

// What the probes told of each folder (device and inode) this run: whether its file system keeps no
// sign at creation. Kept for the whole run; a making may run on any thread.
struct SignlessFolders {
  std::mutex lock;
  std::map<std::pair<uint64_t, uint64_t>, bool> told;
};
SignlessFolders& Signless() {
  static SignlessFolders folders;
  return folders;
}

const testhooks::OnReset kReset([] {
  AfterMaking() = nullptr;
  MakingClock() = nullptr;
  FileSystemKind().reset();
  DroppedAtCreation() = {};
  AfterFolderProbe() = nullptr;
  const std::lock_guard<std::mutex> held(Signless().lock);
  Signless().told.clear();
});

bool IsFolderKind(NewItemKind kind) { return kind != NewItemKind::File; }

struct Leftover {
  UniqueFd item;  // open, and locked by this process
  ItemIdentity identity;
  mode_t mode = 0;
  bool halfMade = false;  // it still bears the sign of being made
};

// Whether a sweep takes an item still bearing the sign of being made for a killed maker's: only
// under the target's lock, and only at the names MakeMarked makes (never at a set-aside or
// removal name, where an empty installation bearing the sticky bit may stand).
bool TakesHalfMade(Sweep sweep, MadeFor madeFor) {
  return sweep == Sweep::UnderTargetLock &&
         (madeFor == MadeFor::Staging || madeFor == MadeFor::Working || madeFor == MadeFor::Temporary);
}

// Whether the open item holds nothing: a folder with no entry (one that cannot be listed does not
// count as empty), a file of length 0.
bool IsEmpty(int item) {
  struct stat info {};
  if (::fstat(item, &info) != 0) return false;
  if (!S_ISDIR(info.st_mode)) return info.st_size == 0;
  const auto names = ListChildNamesAt(item);
  return names && names->empty();
}

// Whether the open item (`info` its status) can be the one just made as `kind`: of that kind, this
// user's, and empty. Anything else was put there by someone else.
bool CanBeTheOneMade(int item, const struct stat& info, NewItemKind kind) {
  const bool kindMatches = IsFolderKind(kind) ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
  return kindMatches && info.st_uid == ::geteuid() && IsEmpty(item);
}

// The item `name` of `folder` when it is an unmarked leftover of this user that its record makes
// `madeFor` there, or, where the sweep takes them, an empty one a killed maker left bearing the
// sign, recorded or not; opened without following a link and locked: the lock keeps any run's new
// mark off it.
std::optional<Leftover> LockedLeftover(const ItemRecords& records, int folder, const std::string& name, bool isFolder,
                                       MadeFor madeFor, Sweep sweep) {
  UniqueFd item(::openat(folder, name.c_str(), kOpenFlags | (isFolder ? O_DIRECTORY : 0)));
  struct stat info {};
  if (!item.Valid() || ::fstat(item.Get(), &info) != 0) return std::nullopt;
  if ((isFolder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) || info.st_uid != ::geteuid()) return std::nullopt;
  const bool halfMade = (info.st_mode & kBeingMade) != 0;
  if (halfMade && !TakesHalfMade(sweep, madeFor)) return std::nullopt;
  const auto identity = IdentityOf(item.Get());
  if (!identity) return std::nullopt;
  if (!halfMade) {
    const auto entry = records.Find(*identity, folder, name);
    if (!entry || entry->madeFor != madeFor) return std::nullopt;
  }
  // A run that still works on it holds its mark.
  if (::flock(item.Get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  // Its maker put nothing in it: anything there is someone else's.
  if (halfMade && !IsEmpty(item.Get())) return std::nullopt;
  if (!StillThere(folder, name, IdentityFrom(info))) return std::nullopt;
  return Leftover{std::move(item), *identity, info.st_mode, halfMade};
}

// Removes the file, or empty folder, open as `item` under `name` of `folder` while the name still
// holds it.
bool RemoveWhileNamed(int folder, const std::string& name, int item, bool isFolder) {
  return StillNames(folder, name, item) && ::unlinkat(folder, name.c_str(), isFolder ? AT_REMOVEDIR : 0) == 0;
}

// Removes the item open as `item` under `name` of `folder`: a folder through that descriptor, a file
// while the name still holds it.
bool RemoveOpenItem(int folder, const std::string& name, int item, bool isFolder) {
  if (isFolder) return RemoveOpenFolder(folder, name, item);
  return RemoveWhileNamed(folder, name, item, false);
}

// Removes the item `name` of `folder` when it is a leftover as LockedLeftover finds one, and then its
// record.
void RemoveIfLeftover(const ItemRecords& records, int folder, const std::string& name, bool isFolder, MadeFor madeFor,
                      Sweep sweep) {
  const auto left = LockedLeftover(records, folder, name, isFolder, madeFor, sweep);
  if (left && RemoveOpenItem(folder, name, left->item.Get(), isFolder)) records.Drop(left->identity);
}

// The second the making starts in, on this machine's clock. Whole seconds: some file systems keep
// birth times more coarsely than the clock reads (FAT's in hundredths of a second).
int64_t MakingStarts() {
  if (MakingClock()) return MakingClock()();
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now.tv_sec;
}

// Whether this kernel stamps the birth of the open item itself, from the clock MakingStarts reads:
// a local file system it knows to. A file server's share (NFS, SMB) or a FUSE file system is stamped
// from another machine's clock, which may be seconds behind this one, and is never compared with it.
// A file system that cannot be told keeps the check.
bool StampedByThisKernel(int item) {
  struct statfs info {};
  if (!FileSystemKind() && ::fstatfs(item, &info) != 0) return true;
  const int64_t kind = FileSystemKind() ? *FileSystemKind() : static_cast<int64_t>(info.f_type);
  return kind == EXT4_SUPER_MAGIC || kind == XFS_SUPER_MAGIC || kind == BTRFS_SUPER_MAGIC || kind == TMPFS_MAGIC;
}

// Rids the open item of the sign, as a file system that keeps none at creation does.
void DropSign(int item) {
  struct stat info {};
  if (::fstat(item, &info) == 0) ::fchmod(item, info.st_mode & 07777 & ~kBeingMade);
}

// Makes a new item as ExclusiveCreateAt does, bearing the sign of being made where the file system
// keeps it at creation (exFAT, NTFS and bindfs keep none).
ExclusiveCreateAtResult MakeBearingTheSign(int folder, const std::string& shown, NewItemKind kind,
                                           const NameForAttempt& name, int attempts) {
  auto made = ExclusiveCreateAt(folder, shown, kind, name, attempts, kBeingMade);
  if (!made.name) return made;
  // A test's stand-in for such a file system.
  if (!IsFolderKind(kind) && DroppedAtCreation().files) DropSign(made.file);
  if (IsFolderKind(kind) && DroppedAtCreation().folders)
    DropSign(UniqueFd(::openat(folder, made.name->c_str(), kOpenFlags | O_DIRECTORY)).Get());
  return made;
}

// How many hidden names a probe tries: some may be taken by probes of runs killed meanwhile.
constexpr int kProbeNames = 20;

// Whether an item of `kind` made bearing the sign in `folder` shows it, read back through the
// descriptor its exclusive creation opened (a file) or opened without following a link (a folder).
// The probe goes again at once, while its name holds it; a run killed in between leaves it, empty
// and hidden. None when no probe can be made, or when what the folder probe's name leads to cannot be
// the probe made (someone who may rename items in the folder exchanged it for an item of theirs, or
// one with content): that item stays, and tells nothing.
std::optional<bool> ProbeKeepsSign(int folder, const std::string& shown, NewItemKind kind) {
  const auto made = MakeBearingTheSign(folder, shown, kind, NumberedName(".vornel-probe", ""), kProbeNames);
  if (!made.name) return std::nullopt;
  // A copy: the hook may replace itself.
  if (const auto hook = AfterFolderProbe(); hook && IsFolderKind(kind)) hook(*made.name);
  const UniqueFd probe(IsFolderKind(kind) ? ::openat(folder, made.name->c_str(), kOpenFlags | O_DIRECTORY) : made.file);
  struct stat info {};
  if (!probe.Valid() || ::fstat(probe.Get(), &info) != 0 || !CanBeTheOneMade(probe.Get(), info, kind))
    return std::nullopt;
  RemoveWhileNamed(folder, *made.name, probe.Get(), IsFolderKind(kind));
  return (info.st_mode & kBeingMade) != 0;
}

// Whether the file system of `folder` keeps no sign at creation, as this run's probes there tell: a
// new file shows none, and so does a new folder. The file, held from its exclusive creation, cannot
// be exchanged, so no one can make a file system that keeps the sign look as if it dropped it; the
// folder keeps refusing where only folders lose the sign. The folder probe, which can be exchanged
// before it is opened, counts only while it can be the one made. Probed once per folder a run; probes
// that tell nothing are tried again at the next making.
bool KeepsNoSignAtCreation(int folder, const std::string& shown) {
  const auto identity = FileIdentityOf(folder);
  if (!identity) return false;
  SignlessFolders& signless = Signless();
  const std::lock_guard<std::mutex> held(signless.lock);
  const std::pair key{identity->device, identity->inode};
  if (const auto told = signless.told.find(key); told != signless.told.end()) return told->second;
  const auto fileKeeps = ProbeKeepsSign(folder, shown, NewItemKind::File);
  // Only a file that lost the sign asks the folder.
  const auto folderKeeps = fileKeeps == false ? ProbeKeepsSign(folder, shown, NewItemKind::Folder) : fileKeeps;
  if (!folderKeeps) return false;
  return signless.told.emplace(key, !*folderKeeps).first->second;
}

// The identity of the open item when it is the one just made in `folder`: of the kind asked for,
// this user's, and empty. A file is the one its exclusive creation opened, whether or not it kept
// the sign. A folder, opened again by its name, must still bear the sign it was made with, unless
// its file system keeps none at creation, and be born no earlier than the second the making started
// in, where this kernel stamps its birth (a folder exchanged for it may be older).
std::optional<ItemIdentity> TheNewItem(int folder, const std::string& shown, int item, const struct stat& info,
                                       NewItemKind kind, int64_t making) {
  if (!CanBeTheOneMade(item, info, kind)) return std::nullopt;
  if (IsFolderKind(kind) && (info.st_mode & kBeingMade) == 0 && !KeepsNoSignAtCreation(folder, shown))
    return std::nullopt;
  const auto identity = IdentityOf(item);
  if (!identity) return std::nullopt;
  const bool bornKept = identity->bornSeconds != 0 || identity->bornNanoseconds != 0;
  if (IsFolderKind(kind) && bornKept && identity->bornSeconds < making && StampedByThisKernel(item))
    return std::nullopt;
  return identity;
}

// Finishes an item made bearing the sign (with mode `mode`) that this process has marked, open as
// `item` under `name` of `folder`: records it as `record` says, and only then rids it of the sign
// where it kept it. No record, no item: when either fails, the item, empty still, goes while its
// name holds it. Why it failed; empty when it did not.
std::string Finish(int folder, const std::string& name, int item, bool isFolder, const ItemIdentity& identity,
                   mode_t mode, const RecordAs& record) {
  std::string failure;
  if (record.records != nullptr && !record.records->Record(identity, folder, record.place, {{name, record.madeFor}}))
    failure = "cannot record";
  else if ((mode & kBeingMade) != 0 && ::fchmod(item, mode & 07777 & ~kBeingMade) != 0)
    failure = std::string("cannot finish making: ") + std::strerror(errno);
  if (!failure.empty() && RemoveOpenItem(folder, name, item, isFolder) && record.records != nullptr)
    record.records->Drop(identity);
  return failure;
}

std::string Failure(const std::string& what, const std::string& shown, const std::string& name, int error) {
  return "cannot " + what + " \"" + ChildPathText(shown, name) + "\": " + std::strerror(error);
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
  const int64_t making = MakingStarts();
  const auto made = MakeBearingTheSign(folder, shown, kind, name, attempts);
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
  // Marked before anything else is done: from here on a maker that still lives is seen by its mark.
  // A mark another holds is theirs to decide on (a sweep under the target's lock that takes the
  // item for a killed run's).
  if (::flock(opened.fd_, LOCK_EX | LOCK_NB) != 0) {
    result.error = Failure("mark as in use", shown, result.name, errno);
    return result;
  }
  result.identity = TheNewItem(folder, shown, opened.fd_, info, kind, making);
  if (!result.identity) {
    result.error = "\"" + result.name + "\" in \"" + shown + "\" is no longer the item made there";
    return result;
  }
  const std::string failure =
      Finish(folder, result.name, opened.fd_, IsFolderKind(kind), *result.identity, info.st_mode, record);
  if (!failure.empty()) {
    result.error = "\"" + ChildPathText(shown, result.name) + "\": " + failure;
    return result;
  }
  result.mark = std::move(opened);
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

void RemoveLeftoversAt(int folder, NewItemKind kind, const NameForAttempt& name, int attempts, MadeFor madeFor,
                       Sweep sweep) {
  // Without the user's records nothing counts as a leftover of the installer's.
  const auto records = ItemRecords::Open();
  if (!records) return;
  const std::set<std::string> names = NamesFor(name, attempts);
  // A folder that cannot be listed keeps its leftovers for a later run; nothing says any went.
  for (const std::string& child : ChildNamesAt(folder))
    if (names.contains(child)) RemoveIfLeftover(*records, folder, child, IsFolderKind(kind), madeFor, sweep);
}

std::optional<InUseMark> TakeOverLeftoverAt(int folder, const std::string& name, NewItemKind kind,
                                            const RecordAs& record, Sweep sweep) {
  if (record.records == nullptr) return std::nullopt;
  auto left = LockedLeftover(*record.records, folder, name, IsFolderKind(kind), record.madeFor, sweep);
  if (!left) return std::nullopt;
  if (left->halfMade &&
      !Finish(folder, name, left->item.Get(), IsFolderKind(kind), left->identity, left->mode, record).empty())
    return std::nullopt;
  return InUseMark(left->item.Release());
}

void RemoveLeftovers(const std::string& folderPath, NewItemKind kind, const NameForAttempt& name, int attempts,
                     MadeFor madeFor, Sweep sweep) {
  const UniqueFd folder(OpenFolder(HostRoot::ToHost(folderPath)));
  if (folder.Valid()) RemoveLeftoversAt(folder.Get(), kind, name, attempts, madeFor, sweep);
}

void AfterMakingForTests(std::function<void(const std::string&)> afterMaking) {
  AfterMaking() = std::move(afterMaking);
}

void SetMakingClockForTests(std::function<int64_t()> seconds) { MakingClock() = std::move(seconds); }

void SetFileSystemKindForTests(std::optional<int64_t> kind) { FileSystemKind() = kind; }

void DropSignAtCreationForTests(bool files, bool folders) { DroppedAtCreation() = {files, folders}; }

void AfterFolderProbeMadeForTests(std::function<void(const std::string&)> afterProbe) {
  AfterFolderProbe() = std::move(afterProbe);
}

}  // namespace fw
