#include "install/PayloadStep.h"

#include "framework/ExclusiveCreate.h"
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
// Far more than a folder ever holds of one product's; the bound only keeps a loop finite.
constexpr int kSetAsideNames = 1000;

std::string SetAsideStem(const std::string& targetName) { return "." + targetName + kSetAsideSuffix; }

// The set-aside installations of the target folder, in name order, as path texts.
std::vector<std::string> SetAsideFolders(const fw::FolderItem& target) {
  std::vector<std::string> found;
  const auto parent = target.Parent();
  if (!parent) return found;
  for (const std::string& name : parent->ChildNames()) {
    if (IsSetAsideName(name, target.Name())) found.push_back(parent->Child(name).NativePath());
  }
  return found;
}

// Something stands at the item's path, a link whose original is gone included.
bool Occupied(const fw::FolderItem& item) { return item.Exists() || item.Alias(); }

// Moves the set-aside installation back under the target name, only while that name is free.
bool PutBack(const std::string& setAside, const fw::FolderItem& target) {
  const auto parent = target.Parent();
  if (!parent) return false;
  const std::string name = target.Name();
  return fw::ExclusiveMove(
             fw::FolderItem(setAside).FsPath(), parent->FsPath(), [&name](int) { return name; }, 1)
      .name.has_value();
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

bool IsSetAsideName(const std::string& itemName, const std::string& targetName) {
  const std::string stem = SetAsideStem(targetName);
  if (!itemName.starts_with(stem)) return false;
  const std::string_view number = std::string_view(itemName).substr(stem.size());
  if (number.empty()) return true;
  return number.size() > 1 && number.front() == '-' &&
         number.find_first_not_of("0123456789", 1) == std::string_view::npos;
}

std::optional<std::string> SetAside(const std::string& targetFolder) {
  const fw::FolderItem target(targetFolder);
  const auto parent = target.Parent();
  if (!parent) return std::nullopt;
  const auto moved = fw::ExclusiveMove(target.FsPath(), parent->FsPath(),
                                       fw::NumberedName(SetAsideStem(target.Name()), ""), kSetAsideNames);
  if (!moved.name) return std::nullopt;
  return parent->Child(*moved.name).NativePath();
}

void RecoverSetAside(const std::string& targetFolder) {
  const fw::FolderItem target(targetFolder);
  if (Occupied(target)) return;
  const auto found = SetAsideFolders(target);
  if (!found.empty()) PutBack(found.front(), target);
}

void RemoveSetAside(const std::string& targetFolder) {
  for (const std::string& folder : SetAsideFolders(fw::FolderItem(targetFolder))) ViewConst::DeleteFolderOrApp(folder);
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
  RemoveWorkingArchive(attempt.archivePath);
  if (attempt.opened) {
    const auto outcome = fw::ZipHandler::Latest(fw::FolderItem(attempt.archivePath));
    if (outcome && !outcome->placed.empty()) ViewConst::DeleteFolderOrApp(outcome->placed);
  }
  if (attempt.setAside) PutBack(*attempt.setAside, fw::FolderItem(attempt.targetFolder));
}

void RemoveWorkingArchive(const std::string& archivePath) {
  for (int attempt = 0; attempt < kArchiveDeleteAttempts && ViewConst::FileExists(archivePath); ++attempt) {
    ViewConst::OwnerFullAccess(archivePath);
    ViewConst::DeleteFile(archivePath);
    ViewConst::Sleep(1);
    fw::YieldToOtherThreads();
  }
}

}  // namespace PayloadStep
