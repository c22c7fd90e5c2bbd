#include "choices/PickInstall.h"

#include <algorithm>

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

// A real folder (not an alias) that holds something: what a plain move cannot replace.
bool IsFolderWithContents(const std::string& path) {
  const auto item = GlobalsLm::MyGetFolderItem(path);
  return item && !item->Alias() && item->Directory() && item->Count() > 0;
}

void MoveInto(const std::string& fromFolder, const std::string& intoFolder, std::vector<std::string>& failed) {
  const auto from = GlobalsLm::MyGetFolderItem(fromFolder);
  if (!from) return;
  auto names = from->ChildNames();
  // Last to first, as the folder lists them.
  std::reverse(names.begin(), names.end());
  for (const std::string& name : names) {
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

}  // namespace

std::vector<std::string> Merge(const std::string& temporaryFolder, const std::string& mergeFolder) {
  std::vector<std::string> failed;
  MoveInto(temporaryFolder, mergeFolder, failed);
  ViewConst::DeleteFolderOrApp(temporaryFolder);
  return failed;
}

bool StoreDownloadedArchive(const std::string& archiveBytes, const std::string& archivePath) {
  if (ViewConst::FileExists(archivePath)) ViewConst::DeleteFile(archivePath);
  const auto archive = GlobalsLm::MyGetFolderItem(archivePath);
  if (!archive || archive->Directory()) return false;
  if (archive->WritePrivateFile(archiveBytes)) return true;
  archive->Delete();
  return false;
}

DownloadOutcome StoreAndExpand(const std::string& archiveBytes, const std::string& zipName,
                               const std::string& targetPath) {
  const std::string archivePath = ViewConst::MyExtractFilePath(targetPath) + "/" + zipName;
  if (!StoreDownloadedArchive(archiveBytes, archivePath)) return DownloadOutcome::NotStored;
  const bool expanded = ViewConst::ZipFileToFolder(archivePath, targetPath, false);
  ViewConst::DeleteFile(archivePath);
  return expanded ? DownloadOutcome::Expanded : DownloadOutcome::NotExpanded;
}

}  // namespace PickInstall
