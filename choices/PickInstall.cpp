#include "choices/PickInstall.h"

#include <algorithm>

#include "framework/files/ExclusiveCreate.h"
#include "framework/files/SpecialFolder.h"
#include "library/BundlePaths.h"
#include "library/FileOperations.h"
#include "library/PathTexts.h"
#include "library/TextHelpers.h"

namespace PickInstall {

std::optional<Installation> OpenInstallation(const std::string& targetFolder,
                                             const std::optional<fw::FileIdentity>& left) {
  const size_t slash = targetFolder.rfind('/');
  // A bare folder name (a relocated copy's) names no folder of this run.
  if (!left || slash == std::string::npos) return std::nullopt;
  const std::string name = targetFolder.substr(slash + 1);
  auto holding = fw::HeldFolder::Open(slash == 0 ? "/" : targetFolder.substr(0, slash));
  auto target = holding ? holding->ChildSame(name, *left) : std::nullopt;
  if (!target) return std::nullopt;
  return Installation{targetFolder, name, std::move(*holding), std::move(*target)};
}

Destination::Destination(std::string expansionFolder, fw::HeldFolder holding, std::string name)
    : expansionFolder_(std::move(expansionFolder)), holding_(std::move(holding)), name_(std::move(name)) {}

std::optional<Destination> Place(const Installation& installation, const std::string& target, std::string_view suffix) {
  std::optional<fw::HeldFolder> holding;
  std::optional<fw::HeldFolder> merge;
  std::string name;
  std::string mergeFolder = installation.path + "/" + target;
  if (ViewConst::NonCaseMatch(target, installation.name)) {
    holding = installation.holding.Again();
    merge = installation.target.Again();
    name = installation.name;
    mergeFolder = installation.path;
  } else if ((merge = installation.target.Below(target))) {
    // Beside the existing folder, in the folder that holds it.
    const size_t slash = target.rfind('/');
    holding =
        slash == std::string::npos ? installation.target.Again() : installation.target.Below(target.substr(0, slash));
    name = target.substr(slash == std::string::npos ? 0 : slash + 1);
  } else if (installation.target.CanMakeBelow(target)) {
    auto into = installation.target.Again();
    if (!into) return std::nullopt;
    return Destination(mergeFolder, std::move(*into), target);
  }
  if (!holding || !merge) return std::nullopt;
  Destination destination(mergeFolder + std::string(suffix), std::move(*holding), name + std::string(suffix));
  destination.mergeFolder_ = mergeFolder;
  destination.merge_ = std::move(merge);
  return destination;
}

bool Destination::Expand(const std::string& archivePath, bool intoLeftover) {
  const auto archive = GlobalsLm::MyGetFolderItem(archivePath);
  // Without an archive, no folder is made.
  if (!archive || !archive->Exists() || archive->Directory()) return false;
  if (!IntoTemporaryFolder()) {
    const auto folder = holding_.MakeBelow(name_);
    return folder && folder->Expand(*archive);
  }
  // The install run holds the target's lock until the choices and options are done.
  if (intoLeftover) {
    temporary_ = fw::OwnFolder::TakeOver(holding_, name_, fw::MadeFor::Temporary, fw::Sweep::UnderTargetLock);
  } else {
    fw::OwnFolder::RemoveLeftover(holding_, name_, fw::MadeFor::Temporary, fw::Sweep::UnderTargetLock);
  }
  if (!temporary_) temporary_ = fw::OwnFolder::Make(holding_, name_, fw::MadeFor::Temporary);
  return temporary_ && temporary_->Folder().Expand(*archive);
}

std::vector<std::string> Destination::Merge() {
  if (!temporary_ || !merge_) return {};
  auto [met, failed] = temporary_->Folder().MoveContentsInto(*merge_);
  // A listing can miss items (a file system may serve a stale one): whatever is still there that
  // the merge never met did not arrive either.
  const auto left = temporary_->Folder().ChildNames();
  if (left) {
    const std::vector<std::string> seen = met.value_or(std::vector<std::string>{});
    for (const std::string& name : *left)
      if (std::find(seen.begin(), seen.end(), name) == seen.end()) failed.push_back(merge_->Shown() + "/" + name);
    temporary_->Remove();
  } else if (met) {
    // Nothing tells what stayed behind: the temporary folder keeps it, and the merge is reported as
    // not whole (as it already is when its own listing failed).
    failed.push_back(merge_->Shown());
  }
  temporary_.reset();
  return failed;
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

}  // namespace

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

DownloadOutcome StoreAndExpand(const std::string& archiveBytes, const std::string& zipName, Destination& destination) {
  const auto archivePath = StoreDownloadedArchive(archiveBytes, zipName);
  if (!archivePath) return DownloadOutcome::NotStored;
  const bool expanded = destination.Expand(*archivePath, true);
  ViewConst::DeleteFile(*archivePath);
  return expanded ? DownloadOutcome::Expanded : DownloadOutcome::NotExpanded;
}

}  // namespace PickInstall
