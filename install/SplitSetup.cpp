#include "install/SplitSetup.h"

#include <string_view>

#include "framework/files/CanonicalPath.h"
#include "framework/files/ExclusiveCreate.h"
#include "framework/files/UserFolders.h"
#include "framework/ui/Launch.h"
#include "install/PartJoin.h"
#include "library/BundlePaths.h"
#include "library/FileOperations.h"
#include "library/PathTexts.h"

namespace SplitSetup {
namespace {

bool IsFolderNumber(std::string_view name) {
  if (name.size() != 4 || name.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const int64_t number = std::stoll(std::string(name));
  return number >= kLowestNumber && number <= kHighestNumber;
}

// `folder` (ending in "/") is a numbered folder right inside `temporaryFolder`.
bool IsNumberedFolderOf(const std::string& folder, std::string temporaryFolder) {
  std::string parent = fw::CanonicalPathText(folder);
  ViewConst::DropTrailingPathSeparator(parent);
  const std::string name = ViewConst::ExtractFileName(parent);
  parent = ViewConst::ExtractFilePath(parent);
  temporaryFolder = fw::CanonicalPathText(temporaryFolder);
  if (temporaryFolder.empty() || temporaryFolder.back() != '/') temporaryFolder += '/';
  return IsFolderNumber(name) && parent == temporaryFolder;
}

bool IsPrivateFolder(const std::string& path) {
  const auto folder = GlobalsLm::MyGetFolderItem(path);
  return folder && fw::IsPrivateFolder(folder->FsPath());
}

// Whether this call made the folder `number` of the temporary folder (0700); when it did not,
// the one there, if any, is used.
bool MadeNumberedFolder(const std::string& temporaryFolder, const std::string& number) {
  return fw::ExclusiveCreate(temporaryFolder, fw::NewItemKind::PrivateFolder, fw::OnlyName(number), 1).path.has_value();
}

// Removes what a relocation made in `numberedFolder`: the folder when it made it, else its copy and
// the hand-over when it wrote one. A folder that was there may hold an earlier copy, kept because
// something opened from it still runs: only this relocation's items go.
void RemoveWhatItMade(const std::string& numberedFolder, const std::string& copyPath, bool madeFolder,
                      bool handedOver) {
  if (madeFolder) {
    ViewConst::DeleteFolderOrApp(numberedFolder);
    return;
  }
  ViewConst::DeleteFolderOrApp(copyPath);
  if (handedOver) ViewConst::DeleteFile(numberedFolder + "/" + kHandOverName);
}

}  // namespace

Relocation Relocate(const std::string& bundlePath, const std::string& temporaryFolder, int64_t number) {
  const std::string sourceFolder = ViewConst::ExtractFilePath(bundlePath);
  const std::string bundleName = ViewConst::ExtractFileName(bundlePath);
  const std::string numberedFolder = temporaryFolder + std::to_string(number);
  Relocation relocation{numberedFolder + "/" + bundleName, false, false};
  // Without a bundle name the copy's path would be the numbered folder itself.
  if (!PartJoin::IsSourceFolder(sourceFolder) || bundleName.empty()) return relocation;
  if (!IsPrivateFolder(temporaryFolder)) return relocation;
  relocation.madeFolder = MadeNumberedFolder(temporaryFolder, std::to_string(number));
  if (!IsPrivateFolder(numberedFolder)) return relocation;

  ViewConst::DeleteFolderOrApp(relocation.copyPath);
  const std::string handOverPath = numberedFolder + "/" + kHandOverName;
  const auto handOver = GlobalsLm::MyGetFolderItem(handOverPath);
  const bool handedOver = handOver && handOver->WritePrivateFile(sourceFolder);
  relocation.copied = handedOver && ViewConst::CopyFile(bundlePath, relocation.copyPath);
  // A part of a bundle copy is of no use to anyone.
  if (!relocation.copied) RemoveWhatItMade(numberedFolder, relocation.copyPath, relocation.madeFolder, handedOver);
  return relocation;
}

void Withdraw(const Relocation& relocation) {
  std::string numberedFolder = ViewConst::ExtractFilePath(relocation.copyPath);
  ViewConst::DropTrailingPathSeparator(numberedFolder);
  RemoveWhatItMade(numberedFolder, relocation.copyPath, relocation.madeFolder, true);
}

std::optional<std::string> ReadHandOver(const std::string& numberedFolder) {
  std::string folder = numberedFolder;
  ViewConst::DropTrailingPathSeparator(folder);
  const auto item = GlobalsLm::MyGetFolderItem(numberedFolder + kHandOverName);
  if (!item || !IsPrivateFolder(folder) || !IsPrivateFolder(ViewConst::ExtractFilePath(folder))) return std::nullopt;
  auto sourceFolder = fw::ReadPrivateFile(item->FsPath());
  if (!sourceFolder || !PartJoin::IsSourceFolder(*sourceFolder)) return std::nullopt;
  return sourceFolder;
}

bool IsRelocatedCopy(const std::string& executablePath, const std::string& temporaryFolder) {
  const std::string bundle = BundlePaths::BundleOf(executablePath);
  const std::string folder = ViewConst::ExtractFilePath(bundle);
  if (bundle.empty() || !IsNumberedFolderOf(folder, temporaryFolder)) return false;
  const auto handOver = GlobalsLm::MyGetFolderItem(folder + kHandOverName);
  const auto resources = BundlePaths::ResourcesFolderOf(GlobalsLm::MyGetFolderItem(executablePath));
  return handOver && (handOver->Exists() || handOver->Alias()) && resources &&
         resources->Child(kFirstPartName).Exists();
}

void RemoveCopy(const std::string& executablePath, const std::string& temporaryFolder) {
  std::string folder = ViewConst::ExtractFilePath(BundlePaths::BundleOf(executablePath));
  if (!IsRelocatedCopy(executablePath, temporaryFolder) || !ReadHandOver(folder)) return;
  ViewConst::DropTrailingPathSeparator(folder);
  const auto item = GlobalsLm::MyGetFolderItem(folder);
  if (item && !fw::OpenedFromStillInUse(*item)) ViewConst::DeleteFolderOrApp(folder);
}

}  // namespace SplitSetup
