#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/files/ExclusiveCreate.h"
#include "framework/files/ItemRecords.h"

namespace fw {

// The items a run keeps beside its target under names of its own (an installation set aside, an
// item waiting for its removal) are recorded (fw::ItemRecords) before they move there: a later run
// acts only on an item whose record makes it what that run looks for at the name it stands at, and
// on its own items only while their names still hold them.

// An item under one of the installer's names, as it was recorded.
struct RecordedItem {
  std::string name;  // its name in the folder
  ItemIdentity identity;
  MadeFor madeFor = MadeFor::SetAside;
  uint64_t order = 0;  // a later record has a greater one
};

// The items of the folder `folderPath` (a path text) under the names `name` gives for `attempts`
// attempts whose record makes them `madeFor` there, the earliest recorded first.
std::vector<RecordedItem> RecordedItems(const std::string& folderPath, const NameForAttempt& name, int attempts,
                                        MadeFor madeFor);

// A move of an item of the folder to a name of the installer's beside it.
struct RecordedMove {
  std::string name;                      // the item's name now
  MadeFor madeFor = MadeFor::None;       // what it is there
  std::optional<FileIdentity> identity;  // only while the name holds this item; none: whatever it holds
  NameForAttempt to;                     // the names it may take, tried in turn
  int attempts = 1;
  MadeFor becomes = MadeFor::None;  // what it is at its new name
  std::optional<uint64_t> order;    // the order of its earlier record, kept; none: a new one
};

// An item a move of this run's placed, with its newest record held for as long as the run keeps it:
// no sweep drops the record meanwhile, wherever the item stands (another user may exchange it away
// from its names and back). A later record of the item (a further move) replaces the one held.
struct MovedItem : RecordedItem {
  ItemRecords::Held held;
};

// Moves the item as `move` says, in one rename relative to the open folder `folderPath` (a path
// text) that replaces nothing, recorded before it: the first free name is recorded, with the name
// the item leaves, and only then taken with a rename to that name alone (recorded again when it
// was taken meanwhile). The record is held from then on, and an item that left a name where it
// was something is recorded once more, at its new name alone. The item as it now stands; none when
// the name holds no such item, no name is free, or no record could be written (nothing is moved
// then, or, when the last record fails, the item stands moved under the first).
std::optional<MovedItem> MoveAndRecord(const std::string& folderPath, const RecordedMove& move);

// Gives an installation that was set aside back to the user under the product's name `newName`, in
// one rename that replaces nothing, only while its name still holds it; its record, which names
// both names since it was set aside, is dropped once it is back. Another item that took the
// set-aside's name before the rename goes back to that name alone, and the record stays, for a
// later run to put the installation back. False when it is not back.
bool PutBackSetAside(const std::string& folderPath, const RecordedItem& item, const std::string& newName);

// Removes the item `item` names from the folder, with its contents, only while its name still
// holds it, and then its record.
void RemoveRecordedItem(const std::string& folderPath, const RecordedItem& item);

}  // namespace fw
