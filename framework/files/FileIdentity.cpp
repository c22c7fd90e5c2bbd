/*
 * Tells which item a name or descriptor leads to without following a link. statx gives device,
 * inode and birth time for ItemIdentity, while lstat, fstat and fstatat give device and inode for
 * FileIdentity. StillThere and StillNames compare the item a name holds now against one noted
 * earlier.
 */
#include "framework/files/FileIdentity.h"

#include <fcntl.h>
#include <sys/sysmacros.h>

#include "framework/base/HostRoot.h"

namespace fw {
namespace {

std::optional<ItemIdentity> FromStatx(int folder, const char* name, int flags) {
  struct statx info {};
  // AT_NO_AUTOMOUNT keeps the look from mounting an automount point. Birth time is asked for but
  // kept only when stx_mask reports it, so it stays zero elsewhere.
  if (::statx(folder, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_INO | STATX_BTIME, &info) != 0)
    return std::nullopt;
  ItemIdentity identity{{makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino}, 0, 0};
  if ((info.stx_mask & STATX_BTIME) != 0) {
    identity.bornSeconds = info.stx_btime.tv_sec;
    identity.bornNanoseconds = info.stx_btime.tv_nsec;
  }
  return identity;
}

std::optional<struct stat> ItemAtPath(const std::string& path) {
  struct stat info {};
  if (::lstat(HostRoot::ToHost(path).c_str(), &info) != 0) return std::nullopt;
  return info;
}

}  // namespace

std::optional<ItemIdentity> IdentityAt(int folder, const std::string& name) {
  if (name.empty()) return std::nullopt;
  return FromStatx(folder, name.c_str(), 0);
}

// An empty name with AT_EMPTY_PATH looks at the open item itself.
std::optional<ItemIdentity> IdentityOf(int item) { return FromStatx(item, "", AT_EMPTY_PATH); }

std::optional<FileIdentity> FileIdentityOf(int item) {
  struct stat info {};
  if (::fstat(item, &info) != 0) return std::nullopt;
  return IdentityFrom(info);
}

std::optional<FileIdentity> IdentityAtPath(const std::string& path) {
  const auto info = ItemAtPath(path);
  if (!info) return std::nullopt;
  return IdentityFrom(*info);
}

std::optional<FileIdentity> RegularFileIdentityAtPath(const std::string& path) {
  const auto info = ItemAtPath(path);
  if (!info || !S_ISREG(info->st_mode)) return std::nullopt;
  return IdentityFrom(*info);
}

bool StillThere(int parent, const std::string& name, const FileIdentity& identity) {
  struct stat info {};
  return ::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && IdentityFrom(info) == identity;
}

// False also when the open item cannot be looked at.
bool StillNames(int parent, const std::string& name, int item) {
  const auto identity = FileIdentityOf(item);
  return identity && StillThere(parent, name, *identity);
}

}  // namespace fw
