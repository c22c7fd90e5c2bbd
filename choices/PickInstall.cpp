#include "choices/PickInstall.h"

#include <algorithm>

#include "framework/CanonicalPath.h"
#include "framework/ExclusiveCreate.h"
#include "framework/SpecialFolder.h"
#include "library/BundlePaths.h"
#include "library/FileOperations.h"
#include "library/PathTexts.h"
#include "library/ShellCommands.h"
#include "library/TextHelpers.h"

namespace PickInstall {

Placement Place(const std::string& targetFolder, const std::string& target, std::string_view suffix) {
  if (ViewConst::NonCaseMatch(target, ViewConst::ExtractFileName(targetFolder)))
    return {targetFolder + std::string(suffix), targetFolder};
  const std::string folder = targetFolder + "/" + target;
  if (ViewConst::DirectoryExists(folder)) return {folder + std::string(suffix), folder};
  return {folder, ""};
}

std::string ResourcesPath(const std::optional<fw::FolderItem>& executable) {
  const auto resources = BundlePaths::ResourcesFolderOf(executable);
  return resources ? resources->NativePath() + "/" : std::string();
}

std::string BundledArchive(const std::string& resourcesPath, const std::string& archiveField) {
  return resourcesPath + ViewConst::ExtractFileName(archiveField);
}

std::optional<PickLists::Entry> ChosenEntry(std::string_view choices, std::string_view choice) {
  std::optional<PickLists::Entry> chosen;
  for (auto& entry : PickLists::Entries(choices))
    if (ViewConst::NonCaseMatch(entry.caption, choice)) chosen = std::move(entry);
  return chosen;
}

std::vector<PickLists::Entry> PickedOptions(std::string_view options, std::string_view picked) {
  auto entries = PickLists::Entries(options);
  std::erase_if(entries,
                [picked](const PickLists::Entry& e) { return ViewConst::FindField(picked, ",", e.caption) == 0; });
  return entries;
}

bool IsDownload(std::string_view archiveField) { return ViewConst::Pos("http", archiveField) == 1; }

std::string DownloadName(std::string_view url) { return ViewConst::ExtractFileName(url); }

namespace {

// Names tried for a downloaded archive in the temporary folder.
constexpr int kDownloadNames = 1000;

// A real folder (not an alias) that holds something: what a plain move cannot replace.
bool IsFolderWithContents(const std::string& path) {
  const auto item = GlobalsLm::MyGetFolderItem(path);
  return item && !item->Alias() && item->Directory() && item->Count() > 0;
}

// The folder's item names, last to first, as the folder lists them.
std::vector<std::string> NamesLastToFirst(const std::string& folder) {
  const auto item = GlobalsLm::MyGetFolderItem(folder);
  if (!item) return {};
  auto names = item->ChildNames();
  std::reverse(names.begin(), names.end());
  return names;
}

void MoveInto(const std::string& fromFolder, const std::string& intoFolder, std::vector<std::string>& failed) {
  for (const std::string& name : NamesLastToFirst(fromFolder)) {
    const std::string source = fromFolder + "/" + name;
    const std::string destination = intoFolder + "/" + name;
    const auto sourceItem = GlobalsLm::MyGetFolderItem(source);
    if (sourceItem && !sourceItem->Alias() && sourceItem->Directory() && IsFolderWithContents(destination)) {
      MoveInto(source, destination, failed);
    } else if (!ViewConst::RenameFile(source, destination)) {
      failed.push_back(destination);
    }
  }
}

// Whether the real path of `folder` is that of `targetFolder` or lies below it.
bool LiesInside(const std::string& folder, const std::string& targetFolder) {
  std::string real = fw::CanonicalPathText(folder);
  std::string target = fw::CanonicalPathText(targetFolder);
  ViewConst::DropTrailingPathSeparator(real);
  ViewConst::DropTrailingPathSeparator(target);
  return !target.empty() && (real == target || real.starts_with(target + "/"));
}

}  // namespace

bool StaysInInstallation(const Placement& place, const std::string& targetFolder) {
  if (place.mergeFolder == targetFolder) return true;
  return LiesInside(place.expansionFolder, targetFolder);
}

std::vector<std::string> Merge(const std::string& temporaryFolder, const std::string& mergeFolder,
                               const std::string& targetFolder) {
  std::vector<std::string> failed;
  if (LiesInside(mergeFolder, targetFolder)) {
    MoveInto(temporaryFolder, mergeFolder, failed);
  } else {
    for (const std::string& name : NamesLastToFirst(temporaryFolder)) failed.push_back(mergeFolder + "/" + name);
  }
  ViewConst::DeleteFolderOrApp(temporaryFolder);
  return failed;
}

std::optional<std::string> StoreDownloadedArchive(const std::string& archiveBytes, const std::string& zipName) {
  // In a folder others may write, another user could swap the archive before it is expanded.
  const auto temporary = fw::SpecialFolder::PrivateTemporary();
  if (zipName.empty() || !temporary) return std::nullopt;
  const auto created = fw::ExclusiveCreate(
      temporary->NativePath(), fw::NewItemKind::File,
      fw::NumberedName(ViewConst::ChangeFileExt(zipName, ""), ViewConst::ExtractFileExt(zipName)), kDownloadNames);
  if (!created.path) return std::nullopt;
  const fw::FolderItem archive(*created.path);
  if (archive.WritePrivateFile(archiveBytes)) return created.path;
  archive.Delete();
  return std::nullopt;
}

DownloadOutcome StoreAndExpand(const std::string& archiveBytes, const std::string& zipName,
                               const std::string& targetPath) {
  const auto archivePath = StoreDownloadedArchive(archiveBytes, zipName);
  if (!archivePath) return DownloadOutcome::NotStored;
  const bool expanded = ViewConst::ZipFileToFolder(*archivePath, targetPath, false);
  ViewConst::DeleteFile(*archivePath);
  return expanded ? DownloadOutcome::Expanded : DownloadOutcome::NotExpanded;
}

}  // namespace PickInstall
