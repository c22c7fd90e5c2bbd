#include "framework/files/ExclusiveCreate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "framework/base/HostRoot.h"
#include "framework/base/PathNames.h"
#include "framework/base/TestHooks.h"
#include "framework/base/UniqueFd.h"
#include "framework/files/FileTree.h"

namespace fs = std::filesystem;

namespace fw {
namespace {

std::string Failure(const std::string& what, const std::string& path, int error) {
  return "cannot " + what + " \"" + path + "\": " + std::strerror(error);
}

struct RenameFlagRefusal {
  std::optional<int> error;
  std::function<void(const std::string& name)> betweenLookAndRename;
};
RenameFlagRefusal& Refusal() {
  static RenameFlagRefusal refusal;
  return refusal;
}
const testhooks::OnReset kReset([] { Refusal() = {}; });

// Refused before the system is asked while a test says so.
int RenameNoReplace(int from, const std::string& item, int folder, const std::string& name) {
  if (Refusal().error) {
    errno = *Refusal().error;
    return -1;
  }
  return ::renameat2(from, item.c_str(), folder, name.c_str(), RENAME_NOREPLACE);
}

// NFS, 9p and a FUSE file system without rename2 refuse every rename flag; an older kernel knows none.
bool RenameFlagRefused(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

bool SomethingAt(int folder, const std::string& name) {
  struct stat info {};
  return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// A rename that replaces nothing where the file system refuses the flag: a look at the name, then a
// plain rename. An empty folder or a file that someone puts at that very name in between is replaced;
// in a folder where another user may do that, that user may already remove the folder's items, the
// moved one included. On NFS "in between" also spans the time the client trusts its cached view of
// the folder (up to a minute by default: lookupcache, acdirmin/acdirmax), as the look may be answered
// from that cache. A rename that fails while something stands at the name found it taken, whatever
// the file system answers for that (ENOTDIR, EISDIR, ENOTEMPTY, EEXIST, or EPERM over sshfs).
int RenameOntoNothing(int from, const std::string& item, int folder, const std::string& name) {
  if (SomethingAt(folder, name)) {
    errno = EEXIST;
    return -1;
  }
  if (errno != ENOENT) return -1;
  // A copy: the hook may replace itself.
  if (const auto hook = Refusal().betweenLookAndRename) hook(name);
  if (::renameat(from, item.c_str(), folder, name.c_str()) == 0) return 0;
  const int error = errno;
  errno = SomethingAt(folder, name) ? EEXIST : error;
  return -1;
}

// Neither call follows a symbolic link in the last component: a link in the way is EEXIST. A new
// file stays open in `file`.
int CreateAt(int folder, const std::string& name, NewItemKind kind, mode_t extraMode, int& file) {
  if (kind == NewItemKind::Folder) return ::mkdirat(folder, name.c_str(), 0755 | extraMode);
  if (kind == NewItemKind::PrivateFolder) return ::mkdirat(folder, name.c_str(), 0700 | extraMode);
  file = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644 | extraMode);
  return file < 0 ? -1 : 0;
}

// Tries the names one by one in the folder, opened once, so that every attempt lands in the same
// folder even if its path is changed meanwhile. `place` returns 0, or -1 with errno set; a
// taken name (EEXIST) passes to the next. `shown` names the folder in messages.
ExclusiveMoveResult UnderFreeName(int folder, const std::string& shown, const NameForAttempt& name, int attempts,
                                  const std::string& what,
                                  const std::function<int(int folder, const std::string& itemName)>& place) {
  ExclusiveMoveResult result;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const std::string itemName = name(attempt);
    if (!IsSingleItemName(itemName)) {
      result.error = "\"" + itemName + "\" is not the name of an item in \"" + shown + "\"";
      return result;
    }
    if (place(folder, itemName) == 0) {
      result.name = itemName;
      return result;
    }
    if (errno != EEXIST) {
      result.error = Failure(what, ChildPathText(shown, itemName), errno);
      return result;
    }
  }
  result.error = "no free name in \"" + shown + "\" after " + std::to_string(attempts) + " attempts";
  return result;
}

}  // namespace

NameForAttempt CopyNumberedName(std::string name, bool folder) {
  const size_t dot = name.rfind('.');
  // A leading dot starts a hidden name, not an extension.
  const size_t cut = folder || dot == std::string::npos || dot == 0 ? name.size() : dot;
  return [stem = name.substr(0, cut), extension = name.substr(cut)](int attempt) {
    return attempt == 0 ? stem + extension : stem + " " + std::to_string(attempt + 1) + extension;
  };
}

NameForAttempt OnlyName(std::string name) {
  return [name = std::move(name)](int) { return name; };
}

std::set<std::string> NamesFor(const NameForAttempt& name, int attempts) {
  std::set<std::string> names;
  for (int attempt = 0; attempt < attempts; ++attempt) names.insert(name(attempt));
  return names;
}

NameForAttempt NumberedName(std::string stem, std::string suffix) {
  return [stem = std::move(stem), suffix = std::move(suffix)](int attempt) {
    return attempt == 0 ? stem + suffix : stem + "-" + std::to_string(attempt) + suffix;
  };
}

ExclusiveCreateAtResult ExclusiveCreateAt(int folder, const std::string& shown, NewItemKind kind,
                                          const NameForAttempt& name, int attempts, mode_t extraMode) {
  ExclusiveCreateAtResult result;
  const auto made = UnderFreeName(folder, shown, name, attempts, "create", [&](int into, const std::string& itemName) {
    return CreateAt(into, itemName, kind, extraMode, result.file);
  });
  result.name = made.name;
  result.error = made.error;
  return result;
}

ExclusiveCreateResult ExclusiveCreate(const std::string& folderPath, NewItemKind kind, const NameForAttempt& name,
                                      int attempts) {
  const UniqueFd folder = OpenFolder(HostRoot::ToHost(folderPath));
  if (!folder.Valid()) return {std::nullopt, Failure("open the folder", folderPath, errno)};
  const auto made = ExclusiveCreateAt(folder.Get(), folderPath, kind, name, attempts, 0);
  if (made.file >= 0) ::close(made.file);
  if (!made.name) return {std::nullopt, made.error};
  return {ChildPathText(folderPath, *made.name), ""};
}

ExclusiveMoveResult ExclusiveMoveAt(int from, const std::string& item, int into, const std::string& shown,
                                    const NameForAttempt& name, int attempts, const BeforeAttempt& before) {
  // Known for this move alone: another move's folders may lie on another file system.
  bool flagRefused = false;
  return UnderFreeName(into, shown, name, attempts, "move \"" + item + "\" to",
                       [from, &item, &before, &flagRefused](int folder, const std::string& itemName) {
                         switch (before ? before(itemName) : NameVerdict::Try) {
                           case NameVerdict::Try: break;
                           case NameVerdict::PassOver: errno = EEXIST; return -1;
                           case NameVerdict::Stop: errno = ECANCELED; return -1;
                         }
                         if (!flagRefused) {
                           const int moved = RenameNoReplace(from, item, folder, itemName);
                           flagRefused = moved != 0 && RenameFlagRefused(errno);
                           if (!flagRefused) return moved;
                         }
                         return RenameOntoNothing(from, item, folder, itemName);
                       });
}

ExclusiveMoveResult ExclusiveMove(const fs::path& item, const fs::path& folder, const NameForAttempt& name,
                                  int attempts) {
  const UniqueFd into = OpenFolder(folder);
  if (!into.Valid()) return {std::nullopt, Failure("open the folder", folder.string(), errno)};
  return ExclusiveMoveAt(AT_FDCWD, item.string(), into.Get(), folder.string(), name, attempts);
}

void RefuseRenameFlagsForTests(std::optional<int> error,
                               std::function<void(const std::string& name)> betweenLookAndRename) {
  Refusal() = {error, std::move(betweenLookAndRename)};
}

}  // namespace fw
