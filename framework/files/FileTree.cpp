#include "framework/files/FileTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/HostRoot.h"
#include "framework/base/PathNames.h"
#include "framework/base/TestHooks.h"
#include "framework/base/Ticks.h"
#include "framework/base/UniqueFd.h"

namespace fw {
namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct Entry {
  std::string name;
  unsigned char type;
};

// One listing of an open folder, from its start; the handle stays open for the caller. None when
// it cannot be listed (descriptors or memory run out, or a read fails), with errno telling why.
std::optional<std::vector<Entry>> ListFolder(int dirFd) {
  // Opened anew, so that the file system starts its listing afresh: rewinding a descriptor that an
  // earlier listing ran to the end is not enough for every one (sshfs then serves an empty folder,
  // and keeps serving it to everyone for a while).
  const int fresh = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fresh < 0) return std::nullopt;
  DIR* dir = ::fdopendir(fresh);
  if (dir == nullptr) {
    const int error = errno;
    ::close(fresh);
    errno = error;
    return std::nullopt;
  }
  std::vector<Entry> entries;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(dir);
    if (e == nullptr) break;
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    entries.push_back({std::string(name), e->d_type});
  }
  const int error = errno;
  ::closedir(dir);
  if (error != 0) {
    errno = error;
    return std::nullopt;
  }
  return entries;
}

std::function<void()>& BeforeRemoving() {
  static std::function<void()> hook;
  return hook;
}
const testhooks::OnReset kReset([] { BeforeRemoving() = nullptr; });

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// chmod u+rwx without following a link: enough to empty and remove an item of one's own, and
// nothing opened to other users should the removal stop half way.
void OpenToOwner(int dirFd, const char* name) {
  struct stat st {};
  if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st.st_mode))
    ::fchmodat(dirFd, name, (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
}

// The machine's root and the host root are never removed.
bool IsARoot(const struct stat& st) {
  struct stat root {};
  if (::stat("/", &root) == 0 && IdentityFrom(st) == IdentityFrom(root)) return true;
  return ::stat(HostRoot::Get().c_str(), &root) == 0 && IdentityFrom(st) == IdentityFrom(root);
}

void RemoveFolderAt(int parentFd, const char* name);

void RemoveChildAt(int dirFd, const Entry& entry) {
  const char* name = entry.name.c_str();
  unsigned char type = entry.type;
  if (type == DT_UNKNOWN) {
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
  }
  if (type == DT_DIR) {
    RemoveFolderAt(dirFd, name);
    return;
  }
  if (::unlinkat(dirFd, name, 0) == 0) return;
  if (errno == EISDIR) {
    RemoveFolderAt(dirFd, name);
    return;
  }
  OpenToOwner(dirFd, name);
  ::unlinkat(dirFd, name, 0);
}

// Empties the open folder, opened to its owner first.
void EmptyFolder(int dirFd) {
  struct stat st {};
  if (::fstat(dirFd, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU) ::fchmod(dirFd, (st.st_mode & 07777) | S_IRWXU);
  // A folder that cannot be listed keeps what it holds, and so its name: every removal tells by what
  // is left, never by this listing, whether it removed anything.
  for (const Entry& entry : ListFolder(dirFd).value_or(std::vector<Entry>{})) {
    RemoveChildAt(dirFd, entry);
    YieldToOtherThreads();
  }
}

void RemoveFolderAt(int parentFd, const char* name) {
  UniqueFd dir(::openat(parentFd, name, kDirFlags));
  if (!dir.Valid() && errno == EACCES) {
    OpenToOwner(parentFd, name);
    dir = UniqueFd(::openat(parentFd, name, kDirFlags));
  }
  if (!dir.Valid()) {
    // Replaced by something that is not a folder since it was listed: remove that alone.
    if (errno == ENOTDIR || errno == ELOOP) ::unlinkat(parentFd, name, 0);
    return;
  }
  EmptyFolder(dir.Get());
  ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

// The folder that holds the path's last item, opened (else the error of opening it), and that
// item's name; no name for a path ending in "." or "..".
struct Parted {
  UniqueFd parent;
  int error = 0;
  std::string name;
};
Parted OpenParent(const std::filesystem::path& path) {
  const std::string named = WithoutTrailingSlashes(path.string());
  const size_t slash = named.rfind('/');
  std::string name = slash == std::string::npos ? named : named.substr(slash + 1);
  if (!IsSingleItemName(name)) return {UniqueFd(), 0, ""};
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : named.substr(0, slash);
  UniqueFd parent = OpenFolder(folder);
  const int error = parent.Valid() ? 0 : errno;
  return {std::move(parent), error, std::move(name)};
}

bool CopyData(int in, int out) {
  bool copiedAny = false;
  for (;;) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t{1} << 30, 0);
    if (n == 0) return true;
    if (n > 0) {
      copiedAny = true;
      continue;
    }
    if (errno == EINTR) continue;
    if (copiedAny || (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)) return false;
    break;
  }
  std::vector<char> buffer(size_t{1} << 20);
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

// Removes a file or link at dirFd/name so that a new one can take its place; a folder stays.
int ClearNonFolder(int dirFd, const char* name) {
  struct stat st {};
  if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  return ::unlinkat(dirFd, name, 0) == 0 ? 0 : errno;
}

// The modes the copy creates its new items with; it gives them their own modes once they are whole.
constexpr mode_t kNewFileMode = 0600;
constexpr mode_t kNewFolderMode = 0700;

// Gives the new item open as `item`, created with `created`, the mode `mode`. A file system that
// keeps no modes (the item does not show the permissions it was created with: FAT, exFAT) may refuse
// some, the set-id and sticky bits above all; such a refusal is no failure. False, with errno, for
// any other. (A setgid folder passes its bit on to a new folder: only the permissions tell.)
bool SetNewMode(int item, mode_t created, mode_t mode) {
  if (::fchmod(item, mode) == 0) return true;
  const int error = errno;
  struct stat st {};
  if (::fstat(item, &st) == 0 && (st.st_mode & 0777) != created) return true;
  errno = error;
  return false;
}

// The copy of one tree: the source folders on the way down and the target root, so that a
// copy that would run into itself stops instead of copying without end.
class TreeCopy {
 public:
  // The target root is the folder the copy writes into; the first folder the copy makes
  // becomes it when none is given.
  void SetTargetRoot(const struct stat& st) { targetRoot_ = IdentityFrom(st); }

  int Error() const { return error_; }

  bool CopyChildren(int fromDir, int toDir) {
    // A folder that cannot be listed is not copied empty: the copy fails, as for one that cannot be opened.
    const auto entries = ListFolder(fromDir);
    if (!entries) return Fail(errno);
    bool ok = true;
    for (const Entry& entry : *entries) {
      if (!CopyEntry(fromDir, entry.name.c_str(), toDir, entry.name.c_str())) ok = false;
      if (stopped_) return false;
      YieldToOtherThreads();
    }
    return ok;
  }

  bool CopyEntry(int fromDir, const char* fromName, int toDir, const char* toName) {
    struct stat st {};
    if (::fstatat(fromDir, fromName, &st, AT_SYMLINK_NOFOLLOW) != 0) return Fail(errno);
    if (S_ISLNK(st.st_mode)) return CopyLink(fromDir, fromName, toDir, toName, st);
    if (S_ISDIR(st.st_mode)) return CopyFolder(fromDir, fromName, toDir, toName, st);
    if (S_ISREG(st.st_mode)) return CopyFile(fromDir, fromName, toDir, toName, st);
    return Fail(EINVAL);  // devices, sockets and pipes are no part of a product tree
  }

  bool EnterSource(const struct stat& st) {
    const FileIdentity id = IdentityFrom(st);
    if (id == targetRoot_ || std::find(ancestors_.begin(), ancestors_.end(), id) != ancestors_.end()) {
      stopped_ = true;
      return Fail(ELOOP);
    }
    ancestors_.push_back(id);
    return true;
  }
  void LeaveSource() { ancestors_.pop_back(); }

 private:
  bool Fail(int error) {
    if (error_ == 0) error_ = error;
    return false;
  }

  bool CopyLink(int fromDir, const char* fromName, int toDir, const char* name, const struct stat& st) {
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = ::readlinkat(fromDir, fromName, target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) return Fail(n < 0 ? errno : ENAMETOOLONG);
    target.resize(static_cast<size_t>(n));
    if (const int e = ClearNonFolder(toDir, name)) return Fail(e);
    return ::symlinkat(target.c_str(), toDir, name) == 0 || Fail(errno);
  }

  bool CopyFile(int fromDir, const char* fromName, int toDir, const char* name, const struct stat& st) {
    UniqueFd in(::openat(fromDir, fromName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.Valid()) return Fail(errno);
    // Always a new file: an existing file or link is removed first, so nothing is written
    // through a link or into a file that another name shares.
    constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd out(::openat(toDir, name, kCreate, kNewFileMode));
    if (!out.Valid() && errno == EEXIST) {
      if (const int e = ClearNonFolder(toDir, name)) return Fail(e);
      out = UniqueFd(::openat(toDir, name, kCreate, kNewFileMode));
    }
    if (!out.Valid()) return Fail(errno);
    if (!CopyData(in.Get(), out.Get())) return Fail(errno ? errno : EIO);
    return SetNewMode(out.Get(), kNewFileMode, st.st_mode & 07777) || Fail(errno);
  }

  bool CopyFolder(int fromDir, const char* fromName, int toDir, const char* name, const struct stat& st) {
    UniqueFd from(::openat(fromDir, fromName, kDirFlags));
    if (!from.Valid()) return Fail(errno);
    if (!EnterSource(st)) return false;
    // A new folder stays open to its owner until it is filled, so that a read-only source
    // folder can be copied; an existing folder keeps its mode.
    const bool created = ::mkdirat(toDir, name, kNewFolderMode) == 0;
    if (!created && errno != EEXIST) return Fail(errno);
    UniqueFd to(::openat(toDir, name, kDirFlags));
    if (!to.Valid()) return Fail(errno == ELOOP ? ENOTDIR : errno);
    struct stat toSt {};
    if (!targetRoot_ && ::fstat(to.Get(), &toSt) == 0) SetTargetRoot(toSt);
    const bool ok = CopyChildren(from.Get(), to.Get());
    LeaveSource();
    if (created && !SetNewMode(to.Get(), kNewFolderMode, st.st_mode & 07777)) return Fail(errno);
    return ok;
  }

  std::optional<FileIdentity> targetRoot_;
  std::vector<FileIdentity> ancestors_;
  bool stopped_ = false;
  int error_ = 0;
};

}  // namespace

UniqueFd OpenFolder(const std::filesystem::path& place) {
  return UniqueFd(::open(place.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool RemoveTree(const std::filesystem::path& path) {
  const Parted item = OpenParent(path);
  if (item.name.empty()) return false;
  // Everything below happens relative to the folder that holds the item, and the item itself is
  // never followed: whatever is exchanged for it meanwhile, only what then bears its name goes.
  if (!item.parent.Valid()) return item.error == ENOENT;
  const char* name = item.name.c_str();
  struct stat st {};
  if (::fstatat(item.parent.Get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISLNK(st.st_mode) && IsARoot(st)) return false;
  if (BeforeRemoving()) BeforeRemoving()();
  if (S_ISDIR(st.st_mode)) {
    RemoveFolderAt(item.parent.Get(), name);
  } else {
    RemoveChildAt(item.parent.Get(), {item.name, DT_REG});
  }
  return ::fstatat(item.parent.Get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

bool RemoveTree(const std::filesystem::path& path, const FileIdentity& identity) {
  const Parted item = OpenParent(path);
  if (item.name.empty()) return false;
  if (!item.parent.Valid()) return item.error == ENOENT;
  return RemoveTreeAt(item.parent.Get(), item.name, identity);
}

bool RemoveTreeAt(int parent, const std::string& name, const FileIdentity& identity) {
  if (!IsSingleItemName(name)) return false;
  if (!StillThere(parent, name, identity)) return true;
  if (BeforeRemoving()) BeforeRemoving()();
  UniqueFd dir(::openat(parent, name.c_str(), kDirFlags));
  if (!dir.Valid() && errno == EACCES && StillThere(parent, name, identity)) {
    OpenToOwner(parent, name.c_str());
    dir = UniqueFd(::openat(parent, name.c_str(), kDirFlags));
  }
  if (dir.Valid()) {
    if (FileIdentityOf(dir.Get()) == identity) RemoveOpenFolder(parent, name, dir.Get());
  } else if (StillThere(parent, name, identity)) {
    // Not a folder: unlinking takes no more than the name, even if a folder took it meanwhile.
    ::unlinkat(parent, name.c_str(), 0);
  }
  return !StillThere(parent, name, identity);
}

bool RemoveOpenFolder(int parent, const std::string& name, int folder) {
  struct stat st {};
  if (::fstat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  EmptyFolder(folder);
  // Only an empty folder goes by its name, and only while the name still holds this one.
  if (!StillThere(parent, name, IdentityFrom(st))) return false;
  return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

std::optional<std::vector<std::string>> ListChildNamesAt(int folder) {
  auto entries = ListFolder(folder);
  if (!entries) return std::nullopt;
  std::vector<std::string> names;
  for (Entry& entry : *entries) names.push_back(std::move(entry.name));
  return names;
}

std::vector<std::string> ChildNamesAt(int folder) {
  return ListChildNamesAt(folder).value_or(std::vector<std::string>{});
}

bool CopyFolderContents(const std::filesystem::path& from, const std::filesystem::path& to) {
  const UniqueFd fromDir = OpenFolder(from);
  const UniqueFd toDir = OpenFolder(to);
  if (!fromDir.Valid() || !toDir.Valid()) return false;
  struct stat fromSt {
  }, toSt{};
  if (::fstat(fromDir.Get(), &fromSt) != 0 || ::fstat(toDir.Get(), &toSt) != 0) return false;
  if (IdentityFrom(fromSt) == IdentityFrom(toSt)) return true;  // nothing to add
  TreeCopy copy;
  copy.SetTargetRoot(toSt);
  if (!copy.EnterSource(fromSt)) return false;
  return copy.CopyChildren(fromDir.Get(), toDir.Get());
}

int CopyItem(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::filesystem::path source(WithoutTrailingSlashes(from.string()));
  const std::filesystem::path target(WithoutTrailingSlashes(to.string()));
  const UniqueFd sourceParent = OpenFolder(source.parent_path());
  if (!sourceParent.Valid()) return errno;
  const UniqueFd targetParent = OpenFolder(target.parent_path());
  if (!targetParent.Valid()) return errno;
  struct stat fromSt {
  }, toSt{};
  if (::fstatat(sourceParent.Get(), source.filename().c_str(), &fromSt, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (::fstatat(targetParent.Get(), target.filename().c_str(), &toSt, AT_SYMLINK_NOFOLLOW) == 0 &&
      IdentityFrom(fromSt) == IdentityFrom(toSt))
    return 0;  // already there: replacing the target would destroy the source
  TreeCopy copy;
  const bool ok =
      copy.CopyEntry(sourceParent.Get(), source.filename().c_str(), targetParent.Get(), target.filename().c_str());
  return ok ? 0 : (copy.Error() != 0 ? copy.Error() : EIO);
}

void BeforeRemovingTreeForTests(std::function<void()> beforeRemoving) { BeforeRemoving() = std::move(beforeRemoving); }

}  // namespace fw
