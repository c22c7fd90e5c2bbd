#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/UniqueFd.h"
#include "framework/files/FileIdentity.h"

namespace fw {

// What the installer made an item for, at one of its names: one kind per family of names (a
// set-aside installation, a staging folder, a working file, an item waiting for its removal, a
// temporary folder of the choices and options). A later run acts on an item only at a name its
// record gives a kind; the product's own name carries none (None), so no record ever makes a run
// act on an item standing under the product's name.
enum class MadeFor { None, SetAside, Staging, Working, Removal, Temporary };

// One name of a record, with what the item is at that name.
struct RecordedName {
  std::string name;
  MadeFor madeFor = MadeFor::None;
};

// The records of the items the installer made under names of its own, kept in the user's private
// state folder "records": one file per item, named for its identity, holding the folder it was put
// in (its device and inode, and its path, by which stale records are found), its order, and the
// names it may stand at there, each with what it is at that name. A record is written before the
// item moves, naming the name it leaves and the name it takes, so that a run killed at any moment
// leaves no item of the installer's unrecorded.
//
// Runs of the same user on other targets record at the same time: a record is written whole under
// a pending name and moved into place in one rename, dropped by unlinking, and never rewritten in
// place. Whenever a new record is made, the records whose items are known to stand at none of their
// names that carry a kind (their folder's path names nothing or another folder, or that folder holds
// the item at none of those names) are dropped, unless a live run holds them (a move under way), so
// that killed runs' records do not pile up; a record whose folder or item cannot be looked at, or
// that cannot be read, stays. Records of another format match nothing.
class ItemRecords {
 public:
  // The user's records, on the thread that knows the host root; none when their folder is not
  // the user's alone (nothing can then be recorded, and no item counts as the installer's).
  static std::optional<ItemRecords> Open();

  // A record its writer holds while the item moves: no sweep drops it meanwhile, wherever the
  // item stands. Let go when it goes, or when the process ends however it ends.
  class Held {
   public:
    Held(UniqueFd lock, uint64_t order) : lock_(std::move(lock)), order_(order) {}
    uint64_t Order() const { return order_; }

   private:
    UniqueFd lock_;
    uint64_t order_;
  };

  // Records the item of `identity` in the open folder `folder` (at the host path `place`) under
  // `names`, in place of an earlier record of it, with `order`, or when none is given one greater
  // than every record's. The record, held; none when it could not be written: also when the records
  // folder cannot be listed, or another run holds the records' lock for more than a few seconds (one
  // stopped in the middle of its record).
  std::optional<Held> Record(const ItemIdentity& identity, int folder, const std::filesystem::path& place,
                             const std::vector<RecordedName>& names,
                             std::optional<uint64_t> order = std::nullopt) const;

  struct Entry {
    MadeFor madeFor;
    uint64_t order;  // a later record has a greater one
  };
  // What the record of the item of `identity` makes it at `name` of the open folder `folder`: none
  // when it has no record, or its record was made for another folder (compared by device and
  // inode) or gives that name no kind.
  std::optional<Entry> Find(const ItemIdentity& identity, int folder, const std::string& name) const;

  // Drops the record of the item of `identity`, if there is one.
  void Drop(const ItemIdentity& identity) const;

 private:
  explicit ItemRecords(UniqueFd folder) : folder_(std::move(folder)) {}
  UniqueFd folder_;
};

}  // namespace fw
