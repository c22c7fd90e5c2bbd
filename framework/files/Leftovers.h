#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/files/ExclusiveCreate.h"
#include "framework/files/ItemRecords.h"

namespace fw {

struct MarkedNewItem;
struct RecordAs;
enum class Sweep;

// The working items a run makes under names of its own (a hidden unpacking folder, a file that
// takes an archive's name once complete) stay behind when the run is killed. While a run works on
// such an item it marks it as in use; a later run removes the unmarked ones it meets.

// An item marked as in use by this process for as long as the mark lives: an advisory lock on
// its open descriptor, which the system drops when the process ends, however it ends.
class InUseMark {
 public:
  InUseMark(InUseMark&& other) noexcept;
  InUseMark& operator=(InUseMark&& other) noexcept;
  InUseMark(const InUseMark&) = delete;
  InUseMark& operator=(const InUseMark&) = delete;
  ~InUseMark();

  // The item's descriptor, for as long as the mark lives: the item is used through it, never found
  // again by its name. Open for reading and writing for a file MakeMarked made, for reading alone
  // otherwise (a folder, or a leftover taken over).
  int Descriptor() const { return fd_; }

 private:
  friend MarkedNewItem MakeMarked(int folder, const std::string& shown, NewItemKind kind, const NameForAttempt& name,
                                  int attempts, const RecordAs& record);
  friend std::optional<InUseMark> TakeOverLeftoverAt(int folder, const std::string& name, NewItemKind kind,
                                                     const RecordAs& record, Sweep sweep);
  explicit InUseMark(int fd) : fd_(fd) {}
  int fd_ = -1;
};

struct MarkedNewItem {
  std::optional<InUseMark> mark;  // the new item, open and marked; none when nothing usable was made
  std::string name;               // its name in the folder
  // The item made, once it was marked and found to be the one made there.
  std::optional<ItemIdentity> identity;
  std::string error;  // why there is no mark
};

// Where MakeMarked records the item it makes, so that RemoveLeftovers takes it once its run is gone:
// in `records` (none: nowhere, and no later run removes it), as put in the folder at `place` (a host
// path), made for `madeFor`.
struct RecordAs {
  const ItemRecords* records = nullptr;
  std::filesystem::path place;
  MadeFor madeFor = MadeFor::Staging;
};

// Makes a new item as ExclusiveCreate does, in the open folder `folder` (`shown` names it in
// messages), and hands it back open and marked as in use: no run's RemoveLeftovers ever takes it
// for a leftover. It is made bearing the sticky bit, the sign that it is still being made, held by
// the descriptor its creation opened (a file) or opened without following a link (a folder), marked
// on that descriptor at once, and only then recorded as `record` says and rid of the sign: a maker
// that still lives is seen by its mark. Fails as a failed creation does when what the descriptor
// reaches is not the item made (another item exchanged for it: not this user's, not empty, a
// folder without the sign, or a folder born before the second the making started in, where this
// kernel stamps births itself: ext2/3/4, xfs, btrfs, tmpfs; a file server's or FUSE's clock is never
// compared with this machine's), or the mark cannot be had; what stands there then stays (a mark
// another holds is theirs to decide on). No record, no item: when the record cannot be written (or
// the sign not cleared), the item goes again while its name still holds it, and the making fails.
// exFAT, NTFS and bindfs keep no sign at creation: there a file is the one its creation opened
// still, and a folder without the sign is taken once two hidden probes made beside it (a file and a
// folder, removed at once; a killed run leaves one, empty) show no sign either, as asked once per
// folder a run; a folder probe tells only while it is a folder of the user's and empty. Such a file system gives up what the sign tells: a killed maker's item stays,
// unrecorded, for no sweep to take, and a folder exchanged before the opening is not told by it.
MarkedNewItem MakeMarked(int folder, const std::string& shown, NewItemKind kind, const NameForAttempt& name,
                         int attempts, const RecordAs& record);
// The same in the folder at `folderPath` (a path text), recorded in the user's records.
MarkedNewItem MakeMarked(const std::string& folderPath, NewItemKind kind, const NameForAttempt& name, int attempts,
                         MadeFor madeFor);

// Whether the caller of a sweep holds the lock of the target whose working items it sweeps
// (fw::TargetLock). Every run that makes such items for that target holds the lock while it does,
// so under it an item still bearing the sign of being made is a killed run's, and goes too.
enum class Sweep { Unlocked, UnderTargetLock };

// Removes from the folder `folderPath` (a path text) the leftovers of killed runs: the items
// under the names `name` gives for `attempts` attempts whose record of the user's
// (fw::ItemRecords) makes them `madeFor` at the very name they stand at in that very folder, that
// are of the kind `kind` makes (a regular file, or a folder), belong to this process's user and
// bear no one's in-use mark, nor the sign of an item still being made; their records go with them.
// Under the target's lock (`sweep`), and for the names MakeMarked makes (`madeFor` a staging
// folder, a working file or a temporary folder), an item of the user's that bears the sign goes
// too, recorded or not, while it is empty (a folder with no entry, a file of length 0) and its
// mark can be had: a killed maker's. Anything else under such a name (an item someone renamed to
// it, one the installer made for something else or in another folder, a link, another user's)
// stays.
void RemoveLeftovers(const std::string& folderPath, NewItemKind kind, const NameForAttempt& name, int attempts,
                     MadeFor madeFor, Sweep sweep);
// The same in the open folder `folder`.
void RemoveLeftoversAt(int folder, NewItemKind kind, const NameForAttempt& name, int attempts, MadeFor madeFor,
                       Sweep sweep);

// Takes over the item `name` of the open folder `folder` when RemoveLeftoversAt would remove it as a
// leftover made for `record.madeFor`: opened without following a link and marked as in use by this
// process, for a run to go on with. A killed maker's item is finished as MakeMarked would have:
// recorded as `record` says and rid of the sign, or, when it cannot be recorded, removed. None,
// with nothing touched, for anything else under the name, and without `record.records`.
std::optional<InUseMark> TakeOverLeftoverAt(int folder, const std::string& name, NewItemKind kind,
                                            const RecordAs& record, Sweep sweep);

}  // namespace fw
