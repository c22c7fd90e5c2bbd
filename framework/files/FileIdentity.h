#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

namespace fw {

// The one place that tells which item a name leads to, and whether it still does. Every look here
// is of the item itself: a link is never followed, so a link put in an item's place is another item.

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

// An item's identity: its device and inode, and its birth time where the file system keeps one
// (zero otherwise), since an inode number is given again once its item is gone.
struct ItemIdentity {
  FileIdentity item;
  int64_t bornSeconds = 0;
  uint32_t bornNanoseconds = 0;
  friend bool operator==(const ItemIdentity&, const ItemIdentity&) = default;
};

// The identity of the item `name` of the open folder `folder`, or of an open item. None when there
// is nothing to look at.
std::optional<ItemIdentity> IdentityAt(int folder, const std::string& name);
std::optional<ItemIdentity> IdentityOf(int item);

// The device and inode of the open item `item`; none when it cannot be looked at.
std::optional<FileIdentity> FileIdentityOf(int item);

// The identity of the item at the path text `path` itself; none when nothing stands there.
std::optional<FileIdentity> IdentityAtPath(const std::string& path);
// The same, only for a regular file: none for a missing item, a link or anything but a regular file.
std::optional<FileIdentity> RegularFileIdentityAtPath(const std::string& path);

// Whether the name `name` of the open folder `parent` still holds the item `identity` names.
bool StillThere(int parent, const std::string& name, const FileIdentity& identity);
// Whether the name `name` of the open folder `parent` still holds the open item `item`.
bool StillNames(int parent, const std::string& name, int item);

}  // namespace fw
