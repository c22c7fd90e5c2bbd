#include "framework/files/RecordedMoves.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

#include "framework/base/HostRoot.h"
#include "framework/base/TestHooks.h"
#include "framework/base/UniqueFd.h"
#include "framework/files/FileIdentity.h"
#include "framework/files/FileTree.h"

namespace fw {
namespace {

std::function<void(RecordedMoveMoment, const std::string&)>& AroundMove() {
  static std::function<void(RecordedMoveMoment, const std::string&)> hook;
  return hook;
}
const testhooks::OnReset kReset([] { AroundMove() = nullptr; });

void AtMoment(RecordedMoveMoment moment, const std::string& name) {
  // A copy: the hook may replace itself.
  if (const auto hook = AroundMove()) hook(moment, name);
}

// Whether the rename that just placed an item under `placed` placed the item of `identity`. Another
// item, which took the name `left` between the look and the rename, goes back there (to that name
// alone).
bool PlacedTheItem(int folder, const std::string& folderPath, const std::string& left, const std::string& placed,
                   const ItemIdentity& identity) {
  if (IdentityAt(folder, placed) == identity) return true;
  ExclusiveMoveAt(folder, placed, folder, folderPath, OnlyName(left), 1);
  return false;
}

// The folder a recorded move happens in, opened once (`shown` names it), with the user's records.
struct MoveSite {
  UniqueFd folder;
  std::string shown;
  std::filesystem::path place;
  ItemRecords records;
};

std::optional<MoveSite> OpenMoveSite(const std::string& folderPath) {
  std::filesystem::path place = HostRoot::ToHost(folderPath);
  UniqueFd folder = OpenFolder(place);
  auto records = ItemRecords::Open();
  if (!folder.Valid() || !records) return std::nullopt;
  return MoveSite{std::move(folder), folderPath, std::move(place), std::move(*records)};
}

// The item under the name the move starts from, when it is the one the move is for.
std::optional<ItemIdentity> ItemToMove(const MoveSite& site, const RecordedMove& move) {
  const auto item = IdentityAt(site.folder.Get(), move.name);
  if (!item || (move.identity && item->item != *move.identity)) return std::nullopt;
  return item;
}

// The name an item took, with its record, held.
struct Placed {
  std::string name;
  ItemRecords::Held held;
};

// Renames the item to the first free name of `move.to`, each name recorded, with the name the item
// leaves, before it is tried: the record of the name tried last is held from its writing on, so that
// no sweep takes it for a stale one while the item is on its way. None, the lock let go, when no name
// is free, a record cannot be written or the rename placed another item (which goes back).
std::optional<Placed> RenameRecorded(const MoveSite& site, const ItemIdentity& item, const RecordedMove& move) {
  const int folder = site.folder.Get();
  std::optional<ItemRecords::Held> held;
  const auto moved =
      ExclusiveMoveAt(folder, move.name, folder, site.shown, move.to, move.attempts, [&](const std::string& to) {
        struct stat taken {};
        if (::fstatat(folder, to.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) return NameVerdict::PassOver;
        held =
            site.records.Record(item, folder, site.place, {{move.name, move.madeFor}, {to, move.becomes}}, move.order);
        if (!held) return NameVerdict::Stop;
        AtMoment(RecordedMoveMoment::Recorded, move.name);
        return NameVerdict::Try;
      });
  if (!moved.name || !PlacedTheItem(folder, site.shown, move.name, *moved.name, item)) return std::nullopt;
  return Placed{*moved.name, std::move(*held)};
}

// Records the item once more at its new name alone, keeping the order of the held record, which it
// replaces: what the item was at the name it left must not outlive the move, or, renamed back there
// (by anyone), an item whose removal has begun would be taken for what it was. False when it cannot
// be written, the held record left as it was.
bool RecordAtNewNameAlone(const MoveSite& site, const ItemIdentity& item, MadeFor becomes, Placed& placed) {
  auto alone = site.records.Record(item, site.folder.Get(), site.place, {{placed.name, becomes}}, placed.held.Order());
  if (!alone) return false;
  placed.held = std::move(*alone);
  return true;
}

}  // namespace

void AroundRecordedMoveForTests(std::function<void(RecordedMoveMoment, const std::string&)> moment) {
  AroundMove() = std::move(moment);
}

std::vector<RecordedItem> RecordedItems(const std::string& folderPath, const NameForAttempt& name, int attempts,
                                        MadeFor madeFor) {
  std::vector<RecordedItem> found;
  const auto records = ItemRecords::Open();
  const UniqueFd folder(OpenFolder(HostRoot::ToHost(folderPath)));
  if (!records || !folder.Valid()) return found;
  const std::set<std::string> names = NamesFor(name, attempts);
  // A folder that cannot be listed names no item: none is put back or removed on its word.
  for (const std::string& child : ChildNamesAt(folder.Get())) {
    if (!names.contains(child)) continue;
    const auto identity = IdentityAt(folder.Get(), child);
    const auto entry = identity ? records->Find(*identity, folder.Get(), child) : std::nullopt;
    if (entry && entry->madeFor == madeFor) found.push_back({child, *identity, madeFor, entry->order});
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
  return found;
}

std::optional<MovedItem> MoveAndRecord(const std::string& folderPath, const RecordedMove& move) {
  const auto site = OpenMoveSite(folderPath);
  const auto item = site ? ItemToMove(*site, move) : std::nullopt;
  if (!item) return std::nullopt;
  // The record's lock is taken as the move is first recorded,
  auto placed = RenameRecorded(*site, *item, move);
  // let go when the move fails,
  if (!placed) return std::nullopt;
  AtMoment(RecordedMoveMoment::Moved, move.name);
  // passed on to the record of the new name alone (let go when that fails),
  if (move.madeFor != MadeFor::None && !RecordAtNewNameAlone(*site, *item, move.becomes, *placed)) return std::nullopt;
  // and held by the caller for as long as it keeps the item.
  return MovedItem{{placed->name, *item, move.becomes, placed->held.Order()}, std::move(placed->held)};
}

bool PutBackSetAside(const std::string& folderPath, const RecordedItem& item, const std::string& newName) {
  const UniqueFd folder(OpenFolder(HostRoot::ToHost(folderPath)));
  if (!folder.Valid() || IdentityAt(folder.Get(), item.name) != item.identity) return false;
  AtMoment(RecordedMoveMoment::Checked, item.name);
  if (!ExclusiveMoveAt(folder.Get(), item.name, folder.Get(), folderPath, OnlyName(newName), 1).name ||
      !PlacedTheItem(folder.Get(), folderPath, item.name, newName, item.identity))
    return false;
  AtMoment(RecordedMoveMoment::Moved, item.name);
  if (const auto records = ItemRecords::Open()) records->Drop(item.identity);
  return true;
}

void RemoveRecordedItem(const std::string& folderPath, const RecordedItem& item) {
  const UniqueFd folder(OpenFolder(HostRoot::ToHost(folderPath)));
  if (!folder.Valid()) return;
  if (IdentityAt(folder.Get(), item.name) == item.identity) RemoveTreeAt(folder.Get(), item.name, item.identity.item);
  // Kept while any of it is left, for the next run to go on with.
  if (IdentityAt(folder.Get(), item.name) == item.identity) return;
  if (const auto records = ItemRecords::Open()) records->Drop(item.identity);
}

}  // namespace fw
