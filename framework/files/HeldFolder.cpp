#include "framework/files/HeldFolder.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "framework/base/HostRoot.h"
#include "framework/base/PathNames.h"
#include "framework/base/TestHooks.h"
#include "framework/files/FileTree.h"
#include "framework/files/ZipExpansion.h"

namespace fw {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

std::optional<std::string>& HiddenFromMerge() {
  static std::optional<std::string> name;
  return name;
}
const testhooks::OnReset kReset([] { HiddenFromMerge().reset(); });

// `relative` below `folder`, resolved by the kernel so that nothing, a link included, leads out of
// `folder` (RESOLVE_BENEATH refuses ".." above it and every absolute link).
UniqueFd OpenBeneath(int folder, const std::string& relative) {
  open_how how{};
  how.flags = kFolderFlags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return UniqueFd(
      static_cast<int>(::syscall(SYS_openat2, folder, relative.empty() ? "." : relative.c_str(), &how, sizeof how)));
}

// The names of a path text relative to a folder; "" and a leading "/" stand for the folder itself,
// as two separators in a row stand for one.
std::vector<std::string> Components(const std::string& relative) {
  const std::vector<std::string_view> names = PathNames(relative);
  return {names.begin(), names.end()};
}

std::string Joined(const std::vector<std::string>& names, size_t count) {
  std::string joined;
  for (size_t i = 0; i < count; ++i) joined += (i > 0 ? "/" : "") + names[i];
  return joined;
}

// Moves the item `name` of `from` to the same name in `into`. rename(2) replaces an item of the
// same kind (a file or link, an empty folder); one of the other kind is removed first, and only a
// file, a link or an empty folder is.
bool MoveItem(int from, int into, const std::string& name) {
  if (::renameat(from, name.c_str(), into, name.c_str()) == 0) return true;
  if (errno != EISDIR && errno != ENOTDIR) return false;
  struct stat there {};
  if (::fstatat(into, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (::unlinkat(into, name.c_str(), S_ISDIR(there.st_mode) ? AT_REMOVEDIR : 0) != 0) return false;
  return ::renameat(from, name.c_str(), into, name.c_str()) == 0;
}

bool IsRealFolder(int folder, const std::string& name) {
  struct stat info {};
  return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

// Moves the items of `from` into `into` (shown as `shownInto`), noting in `failed` what did not get
// there; the names its listing of `from` held, none when it could not be listed.
std::optional<std::vector<std::string>> MoveChildren(int from, int into, const std::string& shownInto,
                                                     std::vector<std::string>& failed) {
  // A folder that cannot be listed is no empty one: nothing of it reached the folder it was to go into.
  auto names = ListChildNamesAt(from);
  if (!names) {
    failed.push_back(shownInto);
    return std::nullopt;
  }
  if (HiddenFromMerge()) std::erase(*names, *HiddenFromMerge());
  std::reverse(names->begin(), names->end());
  for (const std::string& name : *names) {
    const std::string destination = shownInto + "/" + name;
    if (MoveItem(from, into, name)) continue;
    // A folder that meets a folder with contents: what it holds goes in beside what is there.
    if (IsRealFolder(from, name) && IsRealFolder(into, name)) {
      const UniqueFd source(::openat(from, name.c_str(), kFolderFlags | O_NOFOLLOW));
      const UniqueFd target(::openat(into, name.c_str(), kFolderFlags | O_NOFOLLOW));
      if (source.Valid() && target.Valid()) {
        MoveChildren(source.Get(), target.Get(), destination, failed);
        continue;
      }
    }
    failed.push_back(destination);
  }
  return names;
}

}  // namespace

std::optional<HeldFolder> HeldFolder::Open(const std::string& path) {
  std::filesystem::path place = HostRoot::ToHost(path);
  UniqueFd fd = OpenFolder(place);
  if (!fd.Valid()) return std::nullopt;
  return HeldFolder(std::move(fd), path, std::move(place));
}

std::optional<HeldFolder> HeldFolder::ChildSame(const std::string& name, const FileIdentity& identity) const {
  if (!IsSingleItemName(name)) return std::nullopt;
  UniqueFd fd(::openat(fd_.Get(), name.c_str(), kFolderFlags | O_NOFOLLOW));
  if (!fd.Valid() || FileIdentityOf(fd.Get()) != identity) return std::nullopt;
  return HeldFolder(std::move(fd), ChildPathText(shown_, name), place_ / name);
}

std::optional<HeldFolder> HeldFolder::Walk(const std::string& relative, bool make, bool& makeable) const {
  makeable = false;
  const std::vector<std::string> names = Components(relative);
  UniqueFd current(::dup(fd_.Get()));
  for (size_t i = 0; i < names.size() && current.Valid(); ++i) {
    UniqueFd next = OpenBeneath(fd_.Get(), Joined(names, i + 1));
    if (!next.Valid()) {
      struct stat there {};
      // Only a name that nothing stands at is made; anything there, a link included, stays as it is.
      if (errno != ENOENT || names[i] == "." || names[i] == ".." ||
          ::fstatat(current.Get(), names[i].c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        return std::nullopt;
      makeable = true;
      if (!make) return std::nullopt;
      if (::mkdirat(current.Get(), names[i].c_str(), 0777) != 0) return std::nullopt;
      next = UniqueFd(::openat(current.Get(), names[i].c_str(), kFolderFlags | O_NOFOLLOW));
    }
    current = std::move(next);
  }
  if (!current.Valid()) return std::nullopt;
  return HeldFolder(std::move(current), shown_ + "/" + relative, place_ / Joined(names, names.size()));
}

std::optional<HeldFolder> HeldFolder::Below(const std::string& relative) const {
  bool makeable = false;
  return Walk(relative, false, makeable);
}

bool HeldFolder::CanMakeBelow(const std::string& relative) const {
  bool makeable = false;
  Walk(relative, false, makeable);
  return makeable;
}

std::optional<HeldFolder> HeldFolder::MakeBelow(const std::string& relative) const {
  bool makeable = false;
  return Walk(relative, true, makeable);
}

bool HeldFolder::Expand(const FolderItem& archive) const {
  const UniqueFd file(::open(archive.FsPath().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!file.Valid() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::string error;
  return ExpandZipArchive(file.Get(), fd_.Get(), error);
}

HeldFolder::Moved HeldFolder::MoveContentsInto(const HeldFolder& into) const {
  Moved moved;
  moved.met = MoveChildren(fd_.Get(), into.fd_.Get(), into.shown_, moved.failed);
  return moved;
}

std::optional<std::vector<std::string>> HeldFolder::ChildNames() const { return ListChildNamesAt(fd_.Get()); }

std::optional<HeldFolder> HeldFolder::Again() const {
  UniqueFd fd(::dup(fd_.Get()));
  if (!fd.Valid()) return std::nullopt;
  return HeldFolder(std::move(fd), shown_, place_);
}

OwnFolder::OwnFolder(HeldFolder holding, HeldFolder folder, InUseMark mark, std::string name)
    : holding_(std::move(holding)), folder_(std::move(folder)), mark_(std::move(mark)), name_(std::move(name)) {}

std::optional<OwnFolder> OwnFolder::Held(const HeldFolder& holding, InUseMark mark, const std::string& name) {
  auto again = holding.Again();
  UniqueFd fd(::dup(mark.Descriptor()));
  if (!again || !fd.Valid()) return std::nullopt;
  HeldFolder folder(std::move(fd), ChildPathText(holding.shown_, name), holding.place_ / name);
  return OwnFolder(std::move(*again), std::move(folder), std::move(mark), name);
}

std::optional<OwnFolder> OwnFolder::Make(const HeldFolder& holding, const std::string& name, MadeFor madeFor) {
  // Unrecorded, it would be no one's to remove, and its name taken for good.
  const auto records = ItemRecords::Open();
  if (!records) return std::nullopt;
  auto made = MakeMarked(holding.fd_.Get(), holding.shown_, NewItemKind::Folder, OnlyName(name), 1,
                         {&*records, holding.place_, madeFor});
  if (!made.mark) return std::nullopt;
  return Held(holding, std::move(*made.mark), name);
}

std::optional<OwnFolder> OwnFolder::TakeOver(const HeldFolder& holding, const std::string& name, MadeFor madeFor,
                                             Sweep sweep) {
  const auto records = ItemRecords::Open();
  if (!records) return std::nullopt;
  auto mark =
      TakeOverLeftoverAt(holding.fd_.Get(), name, NewItemKind::Folder, {&*records, holding.place_, madeFor}, sweep);
  if (!mark) return std::nullopt;
  return Held(holding, std::move(*mark), name);
}

void OwnFolder::RemoveLeftover(const HeldFolder& holding, const std::string& name, MadeFor madeFor, Sweep sweep) {
  RemoveLeftoversAt(holding.fd_.Get(), NewItemKind::Folder, OnlyName(name), 1, madeFor, sweep);
}

bool OwnFolder::Remove() {
  const auto identity = IdentityOf(mark_.Descriptor());
  if (!RemoveOpenFolder(holding_.fd_.Get(), name_, mark_.Descriptor())) return false;
  if (const auto records = ItemRecords::Open(); records && identity) records->Drop(*identity);
  return true;
}

void HideFromMergeListingForTests(std::optional<std::string> name) { HiddenFromMerge() = std::move(name); }

}  // namespace fw
