#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "framework/FileIdentity.h"
#include "framework/UniqueFd.h"

namespace fw {

// What the installer made an item for, as its record says. Every kind may be removed by a
// later run; only a set-aside installation is ever put back under the product's name.
enum class MadeFor { SetAside, Staging, Working, Removal };

// An item's identity: its device and inode, and its birth time where the file system keeps one
// (zero otherwise), since an inode number is given again once its item is gone.
struct ItemIdentity {
  FileIdentity item;
  int64_t bornSeconds = 0;
  uint32_t bornNanoseconds = 0;
  friend bool operator==(const ItemIdentity&, const ItemIdentity&) = default;
};

// The identity of the item `name` of the open folder `folder`, or of an open item; a link is
// never followed. None when there is nothing to look at.
std::optional<ItemIdentity> IdentityAt(int folder, const std::string& name);
std::optional<ItemIdentity> IdentityOf(int item);

// The records of the items the installer made for the payload step under names of its own (a
// set-aside installation, a staging folder, a working file, an item waiting for its removal),
// kept in the user's private state folder "records": one file per item, named for its
// identity, holding what the item was made for, when it was recorded and where it was put. A
// later run acts on an item under such a name only when a record matches it, so that an item
// someone else renamed into that name is neither removed nor put back.
//
// Runs of the same user on other targets record at the same time: a record is written whole
// under a pending name and moved into place in one rename, dropped by unlinking, and never
// rewritten in place. A record whose item is no longer where it was put is dropped whenever a
// new record is made, so that killed runs' records do not pile up.
class ItemRecords {
 public:
  // The user's records, on the thread that knows the host root; none when their folder is not
  // the user's alone (nothing can then be recorded, and no item counts as the installer's).
  static std::optional<ItemRecords> Open();

  // Records the item of `identity`, put under `name` in the folder at `place` (a host path), as
  // made for `madeFor`, in place of an earlier record of it. False when it could not be
  // recorded.
  bool Record(const ItemIdentity& identity, const std::filesystem::path& place, const std::string& name,
              MadeFor madeFor) const;

  struct Entry {
    MadeFor madeFor;
    uint64_t order;  // a later record has a greater one
  };
  // The record of the item of `identity`; none when it has none.
  std::optional<Entry> Find(const ItemIdentity& identity) const;

  // Drops the record of the item of `identity`, if there is one.
  void Drop(const ItemIdentity& identity) const;

 private:
  explicit ItemRecords(UniqueFd folder) : folder_(std::move(folder)) {}
  UniqueFd folder_;
};

}  // namespace fw
