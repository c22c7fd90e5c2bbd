#include "install/PayloadStep.h"

#include "framework/base/Ticks.h"
#include "framework/files/ExclusiveCreate.h"
#include "framework/files/FileIdentity.h"
#include "framework/files/FileTree.h"
#include "framework/files/RecordedMoves.h"
#include "framework/files/ZipHandler.h"
#include "framework/system/SystemQueries.h"
#include "library/BundlePaths.h"
#include "library/FileOperations.h"
#include "library/PathTexts.h"
#include "setup/Scrambler.h"

namespace PayloadStep {
namespace {

constexpr uint64_t kBytesPerUnit = 3000000;
constexpr int64_t kTicksPerUnit = 30;
constexpr int64_t kSlowSystemMinor = 13;
constexpr uint64_t kLargeArchive = 30000000;
constexpr uint64_t kVeryLargeArchive = 300000000;
constexpr int kArchiveDeleteAttempts = 10;
constexpr char kSetAsideSuffix[] = ".previous";
constexpr char kRemovalSuffix[] = ".removing";
// Far more than a folder ever holds of one product's; the bound only keeps a loop finite.
constexpr int kHiddenNames = 1000;

std::string SetAsideStem(const std::string& targetName) { return "." + targetName + kSetAsideSuffix; }

fw::NameForAttempt SetAsideNames(const std::string& targetName) {
  return fw::NumberedName(SetAsideStem(targetName), "");
}

// Where an item waits for its removal: a hidden name that recovery never takes.
fw::NameForAttempt RemovalNames(const std::string& targetName) {
  return fw::NumberedName("." + targetName + kRemovalSuffix, "");
}

// The installations set aside beside the target that a record names as such, the earliest first.
std::vector<fw::RecordedItem> RecordedSetAsides(const std::string& folder, const std::string& targetName) {
  return fw::RecordedItems(folder, SetAsideNames(targetName), kHiddenNames, fw::MadeFor::SetAside);
}

// Something stands at the item's path, a link whose original is gone included.
bool Occupied(const fw::FolderItem& item) { return item.Exists() || item.Alias(); }

// Takes an item beside the target off its name `name` (where it is `madeFor`), while it is the item
// of `identity`, to a removal name, keeping the order of its record when `order` gives one.
std::optional<fw::MovedItem> TakeOff(const std::string& folder, const std::string& targetName, const std::string& name,
                                     fw::MadeFor madeFor, const fw::FileIdentity& identity,
                                     std::optional<uint64_t> order) {
  return fw::MoveAndRecord(folder, {.name = name,
                                    .madeFor = madeFor,
                                    .identity = identity,
                                    .to = RemovalNames(targetName),
                                    .attempts = kHiddenNames,
                                    .becomes = fw::MadeFor::Removal,
                                    .order = order});
}

}  // namespace

Sources Locate(const std::optional<fw::FolderItem>& executable, const std::string& executeAfterName) {
  Sources sources;
  const auto resources = BundlePaths::ResourcesFolderOf(executable);
  if (!resources) return sources;
  const std::string folder = resources->NativePath() + ViewConst::GetPathSeparator();
  sources.data2Path = folder + "Data2";
  sources.firstPartPath = folder + "Data#1";
  if (!executeAfterName.empty()) sources.executeAfter = resources->Child(executeAfterName);
  return sources;
}

int64_t UnpackingTicks(uint64_t length, bool slowSystem) {
  int64_t ticks = static_cast<int64_t>(length / kBytesPerUnit + 1) * kTicksPerUnit;
  if (slowSystem) ticks *= 2;
  if (length > kVeryLargeArchive) {
    ticks /= 4;
  } else if (length > kLargeArchive) {
    ticks /= 2;
  }
  return ticks;
}

bool SlowSystem() {
  int64_t major = 0;
  int64_t minor = 0;
  return fw::Gestalt("sys1", major) && fw::Gestalt("sys2", minor) && minor == kSlowSystemMinor;
}

Unpacking UnpackingOf(const fw::FolderItem& archive) {
  const auto outcome = fw::ZipHandler::Latest(archive);
  if (!outcome) return Unpacking::NotStarted;
  if (!outcome->finished) return Unpacking::Running;
  return outcome->succeeded ? Unpacking::Succeeded : Unpacking::Failed;
}

std::optional<fw::MovedItem> SetAside(const std::string& targetFolder) {
  const fw::FolderItem target(targetFolder);
  const auto parent = target.Parent();
  if (!parent) return std::nullopt;
  return fw::MoveAndRecord(parent->NativePath(), {.name = target.Name(),
                                                  .madeFor = fw::MadeFor::None,
                                                  .identity = std::nullopt,
                                                  .to = SetAsideNames(target.Name()),
                                                  .attempts = kHiddenNames,
                                                  .becomes = fw::MadeFor::SetAside,
                                                  .order = std::nullopt});
}

void RecoverSetAside(const std::string& targetFolder) {
  const fw::FolderItem target(targetFolder);
  const auto parent = target.Parent();
  if (!parent) return;
  const std::string folder = parent->NativePath();
  // What a removal left when its run was killed.
  for (const auto& left : fw::RecordedItems(folder, RemovalNames(target.Name()), kHiddenNames, fw::MadeFor::Removal))
    fw::RemoveRecordedItem(folder, left);
  if (Occupied(target)) return;
  const auto found = RecordedSetAsides(folder, target.Name());
  if (!found.empty()) fw::PutBackSetAside(folder, found.back(), target.Name());
}

void RemoveSetAside(const Attempt& attempt) {
  const fw::FolderItem target(attempt.targetFolder);
  const auto parent = target.Parent();
  if (!parent) return;
  const std::string folder = parent->NativePath();
  // This run's own among them: no installation is set aside unrecorded.
  for (const auto& setAside : RecordedSetAsides(folder, target.Name())) {
    const auto off =
        TakeOff(folder, target.Name(), setAside.name, fw::MadeFor::SetAside, setAside.identity.item, setAside.order);
    if (off) fw::RemoveRecordedItem(folder, *off);
  }
}

bool NoteArchiveMade(Attempt& attempt) {
  attempt.made = fw::RegularFileIdentityAtPath(attempt.archivePath);
  return attempt.made.has_value();
}

bool RestoreArchive(const Attempt& attempt) {
  return attempt.made && Scrambler::RestoreFileInPlace(attempt.archivePath, *attempt.made);
}

bool StandsComplete(const Attempt& attempt) {
  if (!attempt.opened) return false;
  const auto outcome = fw::ZipHandler::Latest(fw::FolderItem(attempt.archivePath));
  return outcome && outcome->finished && outcome->succeeded && !outcome->placed.empty() &&
         fw::FolderItem(outcome->placed).FsPath() == fw::FolderItem(attempt.targetFolder).FsPath();
}

bool CanRecord() { return fw::ItemRecords::Open().has_value(); }

void RollBack(const Attempt& attempt) {
  RemoveWorkingArchive(attempt);
  const fw::FolderItem target(attempt.targetFolder);
  const auto parent = target.Parent();
  if (!parent) return;
  const std::string folder = parent->NativePath();
  // The placed product leaves the target name before the installation set aside takes it again,
  // and is removed only then.
  std::optional<fw::MovedItem> placed;
  if (attempt.opened) {
    const auto outcome = fw::ZipHandler::Latest(fw::FolderItem(attempt.archivePath));
    // Only the item the unpacking placed: whatever bears its name now may be another.
    if (outcome && outcome->placedItem)
      placed = TakeOff(folder, target.Name(), fw::FolderItem(outcome->placed).Name(), fw::MadeFor::None,
                       *outcome->placedItem, std::nullopt);
  }
  if (attempt.setAside) fw::PutBackSetAside(folder, *attempt.setAside, target.Name());
  if (placed) fw::RemoveRecordedItem(folder, *placed);
}

void RemoveWorkingArchive(const Attempt& attempt) {
  if (!attempt.made) return;
  const fw::FolderItem archive(attempt.archivePath);
  for (int tries = 0;
       tries < kArchiveDeleteAttempts && fw::RegularFileIdentityAtPath(attempt.archivePath) == attempt.made; ++tries) {
    fw::BinaryStream::OpenToOwnerSame(archive, *attempt.made);
    fw::RemoveTree(archive.FsPath(), *attempt.made);
    ViewConst::Sleep(1);
    fw::YieldToOtherThreads();
  }
}

}  // namespace PayloadStep
