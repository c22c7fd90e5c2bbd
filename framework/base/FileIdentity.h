#pragma once
#include <sys/stat.h>

#include <cstdint>

namespace fw {

// Which item a name led to when it was looked at: an item that replaced it under the same name,
// a link to another item included, is a different one.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

inline FileIdentity IdentityFrom(const struct stat& info) {
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

}  // namespace fw
