#include "framework/files/UserFolders.h"

#include <endian.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/limits.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string_view>
#include <vector>

#include "framework/base/HostRoot.h"
#include "framework/base/PathNames.h"
#include "framework/base/UniqueFd.h"
#include "framework/files/BoundedRead.h"

namespace fw {
namespace {

// As many links as the system's own lookup of a path follows; a loop ends the walk there.
constexpr int kMaxLinks = 40;

std::string LoginName() {
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr) return pw->pw_name;
  return "user";
}

std::string PasswordDatabaseHome() {
  const passwd* pw = ::getpwuid(::getuid());
  if (pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/') return pw->pw_dir;
  return std::string();
}

bool UsersAlone(const struct stat& info) { return info.st_uid == ::geteuid() && (info.st_mode & 077) == 0; }

bool UsersAlone(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && UsersAlone(info);
}

// The effective user's primary group when it is the user's alone: it bears the user's name, as a
// group of the user's own is made (the one that umask 002 lets write), and its member list names no
// one but the user (a colleague added to it could write through it). A lookup that fails or does
// not fit the buffer (a huge group) gives none: that is intended, as it only makes the walk refuse
// group write. Other users whose primary group it is, and members a directory service does not
// list, cannot be seen without listing every user; README names that limit.
std::optional<gid_t> PrivateGroup() {
  std::vector<char> buffer(16384);
  passwd user{};
  passwd* foundUser = nullptr;
  if (::getpwuid_r(::geteuid(), &user, buffer.data(), buffer.size(), &foundUser) != 0 || foundUser == nullptr)
    return std::nullopt;
  const std::string login = user.pw_name;
  const gid_t primary = user.pw_gid;
  group primaryGroup{};
  group* foundGroup = nullptr;
  if (::getgrgid_r(primary, &primaryGroup, buffer.data(), buffer.size(), &foundGroup) != 0 || foundGroup == nullptr ||
      login != primaryGroup.gr_name)
    return std::nullopt;
  for (char** member = primaryGroup.gr_mem; *member != nullptr; ++member)
    if (login != *member) return std::nullopt;
  return primary;
}

// Whether the access ACL of the folder open at `level` (an O_PATH descriptor) may let someone other
// than the owner and the owning group write there through the group bits, which are then the ACL's
// mask: one that names a user or a group with write (a reader, such as a backup agent, changes
// nothing). Only asked while the group bits hold write, so the mask lets such an entry's write
// through. fgetxattr refuses O_PATH descriptors, so the folder is opened for reading first; an ACL
// that cannot be read counts as one that lets others write.
bool AclLetsOthersWrite(int level) {
  const UniqueFd readable(::openat(level, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!readable.Valid()) return true;
  std::vector<char> acl(XATTR_SIZE_MAX);
  const ssize_t size = ::fgetxattr(readable.Get(), "system.posix_acl_access", acl.data(), acl.size());
  if (size < 0) return errno != ENODATA && errno != ENOTSUP;
  const auto length = static_cast<size_t>(size);
  posix_acl_xattr_header header{};
  if (length < sizeof header || (length - sizeof header) % sizeof(posix_acl_xattr_entry) != 0) return true;
  std::memcpy(&header, acl.data(), sizeof header);
  if (le32toh(header.a_version) != POSIX_ACL_XATTR_VERSION) return true;
  for (size_t at = sizeof header; at < length; at += sizeof(posix_acl_xattr_entry)) {
    posix_acl_xattr_entry entry{};
    std::memcpy(&entry, acl.data() + at, sizeof entry);
    const uint16_t tag = le16toh(entry.e_tag);
    if ((tag == ACL_USER || tag == ACL_GROUP) && (le16toh(entry.e_perm) & ACL_WRITE) != 0) return true;
  }
  return false;
}

// The names a path text passes through, in order; "." and empty names say nothing.
std::deque<std::string> NamesOf(const std::string& path) {
  std::deque<std::string> names;
  for (const std::string_view name : PathNames(path))
    if (name != ".") names.emplace_back(name);
  return names;
}

std::optional<std::string> LinkTarget(int link) {
  std::string target(PATH_MAX, '\0');
  const ssize_t length = ::readlinkat(link, "", target.data(), target.size());
  if (length <= 0 || static_cast<size_t>(length) >= target.size()) return std::nullopt;
  target.resize(static_cast<size_t>(length));
  return target;
}

// The walk from a folder the user may trust down to a private folder. Every folder on the way is
// the user's or root's, and no one else may rename or remove anything in it: no write for others,
// and for the group only when it is the user's private group, or the sticky bit (a shared temporary
// folder). Another user could otherwise move the private folder away and put one of theirs in its
// place.
class PrivateWalk {
 public:
  explicit PrivateWalk(bool makeMissing) : makeMissing_(makeMissing), privateGroup_(PrivateGroup()) {}

  // The private folder `names` below `start` (an opened folder, checked here), each missing level
  // made (0700) relative to the one above; the last name is a folder of the user's alone, no link.
  UniqueFd Down(UniqueFd start, std::deque<std::string> names) {
    UniqueFd current = std::move(start);
    if (!current.Valid() || !OnTheWay(current.Get())) return UniqueFd();
    while (!names.empty()) {
      const std::string name = std::move(names.front());
      names.pop_front();
      UniqueFd next = OpenLevel(current.Get(), name);
      struct stat info {};
      if (!next.Valid() || ::fstat(next.Get(), &info) != 0) return UniqueFd();
      if (S_ISLNK(info.st_mode)) {
        // The private folder itself is never a link; one on the way leads on from where it
        // stands, or from "/" when its target is absolute, checked as every other level.
        const auto target =
            names.empty() || !OwnedByUserOrRoot(info) || --linksLeft_ < 0 ? std::nullopt : LinkTarget(next.Get());
        if (!target) return UniqueFd();
        const std::deque<std::string> targetNames = NamesOf(*target);
        names.insert(names.begin(), targetNames.begin(), targetNames.end());
        if (target->starts_with('/')) {
          current = UniqueFd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
          if (!current.Valid() || !OnTheWay(current.Get())) return UniqueFd();
        }
        continue;
      }
      if (!OnTheWay(next.Get(), info)) return UniqueFd();
      current = std::move(next);
    }
    if (!UsersAlone(current.Get())) return UniqueFd();
    return current;
  }

 private:
  static bool OwnedByUserOrRoot(const struct stat& info) { return info.st_uid == ::geteuid() || info.st_uid == 0; }

  // In a sticky folder of the user's or root's only an entry's owner, the folder's owner or root may
  // rename or remove the entry, whoever may write the folder; what stands at the next name is then
  // checked as every level is, so a name another user took there first ends the walk. Group write
  // is the user's alone in their private group, unless an ACL of the level lets others write.
  bool OnTheWay(int level, const struct stat& info) const {
    if (!S_ISDIR(info.st_mode) || !OwnedByUserOrRoot(info)) return false;
    if ((info.st_mode & S_ISVTX) != 0) return true;
    if ((info.st_mode & S_IWOTH) != 0) return false;
    if ((info.st_mode & S_IWGRP) == 0) return true;
    return info.st_gid == privateGroup_ && !AclLetsOthersWrite(level);
  }
  bool OnTheWay(int level) const {
    struct stat info {};
    return ::fstat(level, &info) == 0 && OnTheWay(level, info);
  }

  // The item under `name`, a link as itself; a missing one made as a private folder when asked.
  UniqueFd OpenLevel(int folder, const std::string& name) const {
    constexpr int kFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd level(::openat(folder, name.c_str(), kFlags));
    if (level.Valid() || errno != ENOENT || !makeMissing_) return level;
    if (::mkdirat(folder, name.c_str(), 0700) != 0 && errno != EEXIST) return UniqueFd();
    return UniqueFd(::openat(folder, name.c_str(), kFlags));
  }

  bool makeMissing_;
  std::optional<gid_t> privateGroup_;
  int linksLeft_ = kMaxLinks;
};

// Whether `names` begins with all of `prefix`; what follows it is left in `rest`.
bool StartsWith(const std::deque<std::string>& names, const std::deque<std::string>& prefix,
                std::deque<std::string>& rest) {
  if (prefix.size() > names.size() || !std::equal(prefix.begin(), prefix.end(), names.begin())) return false;
  rest.assign(names.begin() + static_cast<std::ptrdiff_t>(prefix.size()), names.end());
  return true;
}

// The private folder at `path`, reached from the nearest place whose levels above are not the
// user's to answer for: the home folder for a folder below it, else the host root (the
// installer's "/"), else "/". A home folder that is not there yet is made on the way from the root.
UniqueFd WalkToPrivateFolder(const std::filesystem::path& path, bool makeMissing) {
  const std::string text = path.string();
  if (!text.starts_with('/')) return UniqueFd();
  const std::deque<std::string> names = NamesOf(text);
  const std::string home = UserHomeText().empty() ? std::string() : HostRoot::ToHost(UserHomeText()).string();
  for (const std::string& start : {home, HostRoot::Get().string(), std::string("/")}) {
    std::deque<std::string> rest;
    if (!start.starts_with('/') || !StartsWith(names, NamesOf(start), rest)) continue;
    UniqueFd folder(::open(start.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid() && errno == ENOENT && start == home) continue;
    return PrivateWalk(makeMissing).Down(std::move(folder), std::move(rest));
  }
  return UniqueFd();
}

}  // namespace

std::string UserHomeText() {
  if (HostRoot::Get() != "/") return "/Users/" + LoginName();
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/') return home;
  return PasswordDatabaseHome();
}

void MakePrivateFolders(const std::filesystem::path& path) { WalkToPrivateFolder(path, true); }

int OpenPrivateFolder(const std::filesystem::path& path) { return WalkToPrivateFolder(path, false).Release(); }

bool IsPrivateFolder(const std::filesystem::path& path) { return WalkToPrivateFolder(path, false).Valid(); }

int OpenPrivateStateFolder(const std::string& name) {
  return WalkToPrivateFolder(HostRoot::ToHost(UserHomeText() + "/.cache/vornel/" + name), true).Release();
}

std::optional<std::string> ReadPrivateFile(const std::filesystem::path& path) {
  // Non-blocking, so that a FIFO in the file's place cannot hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text;
  if (UsersAlone(fd)) text = ReadWithin(fd, kMaxPrivateFileBytes);
  ::close(fd);
  return text;
}

}  // namespace fw
