#include "install/PayloadStep.h"

#include <algorithm>

#include "framework/ExclusiveCreate.h"
#include "framework/FileTree.h"
#include "framework/Leftovers.h"
#include "framework/SystemQueries.h"
#include "framework/Ticks.h"
#include "framework/ZipHandler.h"
#include "library/BundlePaths.h"
#include "library/FileOperations.h"
#include "library/PathTexts.h"
#include "library/ShellCommands.h"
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
  auto found = fw::RecordedItems(folder, SetAsideNames(targetName), kHiddenNames);
  std::erase_if(found, [](const auto& item) { return item.madeFor != fw::MadeFor::SetAside; });
  return found;
}

// Something stands at the item's path, a link whose original is gone included.
bool Occupied(const fw::FolderItem& item) { return item.Exists() || item.Alias(); }

// Takes the item `name` beside the target off its name, while it is the item of `identity`, and
// removes it, so that a removal cut short never leaves a part of it under a name a run trusts.
void Remove(const std::string& folder, const std::string& targetName, const std::string& name,
            const fw::FileIdentity& identity) {
  const auto off =
      fw::MoveAndRecord(folder, name, identity, RemovalNames(targetName), kHiddenNames, fw::MadeFor::Removal);
  if (off) fw::RemoveRecordedItem(folder, *off);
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

bool IsItemName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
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

std::optional<fw::RecordedItem> SetAside(const std::string& targetFolder) {
  const fw::FolderItem target(targetFolder);
  const auto parent = target.Parent();
  if (!parent) return std::nullopt;
  return fw::MoveAndRecord(parent->NativePath(), target.Name(), std::nullopt, SetAsideNames(target.Name()),
                           kHiddenNames, fw::MadeFor::SetAside);
}

void RecoverSetAside(const std::string& targetFolder) {
  const fw::FolderItem target(targetFolder);
  const auto parent = target.Parent();
  if (!parent) return;
  const std::string folder = parent->NativePath();
  // What a removal left when its run was killed.
  for (const auto& left : fw::RecordedItems(folder, RemovalNames(target.Name()), kHiddenNames))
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
  auto found = RecordedSetAsides(folder, target.Name());
  // This run's own, should its record have failed.
  if (attempt.setAside && std::none_of(found.begin(), found.end(),
                                       [&](const auto& item) { return item.identity == attempt.setAside->identity; }))
    found.push_back(*attempt.setAside);
  for (const auto& setAside : found) Remove(folder, target.Name(), setAside.name, setAside.identity.item);
}

bool NoteArchiveMade(Attempt& attempt) {
  attempt.made = fw::BinaryStream::IdentityOf(fw::FolderItem(attempt.archivePath));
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

void RollBack(const Attempt& attempt) {
  RemoveWorkingArchive(attempt);
  const fw::FolderItem target(attempt.targetFolder);
  const auto parent = target.Parent();
  if (!parent) return;
  const std::string folder = parent->NativePath();
  // The placed product leaves the target name before the installation set aside takes it again,
  // and is removed only then.
  std::optional<fw::RecordedItem> placed;
  if (attempt.opened) {
    const auto outcome = fw::ZipHandler::Latest(fw::FolderItem(attempt.archivePath));
    // Only the item the unpacking placed: whatever bears its name now may be another.
    if (outcome && outcome->placedItem)
      placed = fw::MoveAndRecord(folder, fw::FolderItem(outcome->placed).Name(), outcome->placedItem,
                                 RemovalNames(target.Name()), kHiddenNames, fw::MadeFor::Removal);
  }
  if (attempt.setAside) fw::PutBackSetAside(folder, *attempt.setAside, target.Name());
  if (placed) fw::RemoveRecordedItem(folder, *placed);
}

void RemoveWorkingArchive(const Attempt& attempt) {
  if (!attempt.made) return;
  const fw::FolderItem archive(attempt.archivePath);
  for (int tries = 0; tries < kArchiveDeleteAttempts && fw::BinaryStream::IdentityOf(archive) == attempt.made;
       ++tries) {
    ViewConst::OwnerFullAccess(attempt.archivePath);
    fw::RemoveTree(archive.FsPath(), *attempt.made);
    ViewConst::Sleep(1);
    fw::YieldToOtherThreads();
  }
}

}  // namespace PayloadStep
