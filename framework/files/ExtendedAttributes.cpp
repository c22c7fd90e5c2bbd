#include "framework/files/ExtendedAttributes.h"

#include <ftw.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>

namespace fw {

std::string HostAttributeName(const std::string& macName) { return "user." + macName; }

std::optional<std::string> ReadAttribute(const std::filesystem::path& item, const std::string& name) {
  for (;;) {
    const ssize_t size = ::lgetxattr(item.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<size_t>(size), '\0');
    const ssize_t read = ::lgetxattr(item.c_str(), name.c_str(), value.data(), value.size());
    if (read >= 0) {
      value.resize(static_cast<size_t>(read));
      return value;
    }
    if (errno != ERANGE) return std::nullopt;  // grown in between: ask again
  }
}

bool WriteAttribute(const std::filesystem::path& item, const std::string& name, const std::string& value) {
  return ::lsetxattr(item.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

bool RemoveAttribute(const std::filesystem::path& item, const std::string& name) {
  // A file system that keeps no extended attributes (exFAT, sshfs) has none to remove.
  return ::lremovexattr(item.c_str(), name.c_str()) == 0 || errno == ENODATA || errno == EOPNOTSUPP;
}

namespace {
// nftw passes no user data to its callback; one walk runs at a time per thread.
thread_local const std::string* tWalkAttribute = nullptr;
thread_local bool tWalkFailed = false;

int RemoveDuringWalk(const char* path, const struct stat* st, int type, FTW*) {
  // A link cannot carry user attributes on Linux and is not followed.
  if (type == FTW_SL || type == FTW_SLN || (st != nullptr && S_ISLNK(st->st_mode))) return 0;
  if (type == FTW_DNR || type == FTW_NS || !RemoveAttribute(path, *tWalkAttribute)) tWalkFailed = true;
  return 0;
}
}  // namespace

bool RemoveAttributeInTree(const std::filesystem::path& root, const std::string& name) {
  tWalkAttribute = &name;
  tWalkFailed = false;
  const int result = ::nftw(root.c_str(), RemoveDuringWalk, 32, FTW_PHYS);
  tWalkAttribute = nullptr;
  return result == 0 && !tWalkFailed;
}

}  // namespace fw
