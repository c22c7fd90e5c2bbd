/*
 * Applies a patch's staging tree to the installed folder. ApplyFolder walks each folder's items by
 * index, takes the delete marker out of each name, descends into sub-folders that are not aliases,
 * and removes installed folders whose staging twin is marked. Files go to ApplyFile, which deletes
 * the installed file and copies the staging one in unless it is marked. RemoveStagingFolder then
 * deletes the staging folder with retries.
 */
#include "install/PatchStaging.h"

#include "framework/base/PathNames.h"
#include "framework/base/Ticks.h"
#include "library/FileOperations.h"
#include "library/PathTexts.h"
#include "library/ShellCommands.h"
#include "library/TextHelpers.h"
#include "library/Utf8.h"

namespace PatchStaging {
namespace {

constexpr std::string_view kDeleteMarker = "*Delete*";
constexpr std::string_view kStagingSuffix = "Patch";
constexpr int kRemovalTries = 5;
constexpr int64_t kSecondsBetweenRemovals = 2;

void ApplyFile(const fw::FolderItem& item, const InstalledName& installed, const std::string& source,
               const std::string& target, const Report& report) {
  // Names starting with "." and invisible items change nothing on the installed side.
  if (installed.name.starts_with('.') || !item.Visible()) return;
  // An existing target is deleted in both cases; for a marked item that deletion is all, otherwise
  // the copy follows.
  if (ViewConst::FileExists(target)) {
    ViewConst::DeleteFile(target);
  } else if (!installed.marked) {
    // The folder tested is the one that holds a bundle, so no bundle folder is made up here.
    const std::string parent = ViewConst::MyExtractFilePath(target);
    if (!ViewConst::DirectoryExists(parent)) ViewConst::ForceDirectories(parent, false);
  }
  if (!installed.marked && !ViewConst::CopyFileB(source, target)) report("Patch Failed: " + target);
}

}  // namespace

InstalledName NameWithoutMarker(std::string_view name) {
  const int64_t position = ViewConst::Pos(kDeleteMarker, name);
  // Pos counts from 1 and gives 0 for no marker, so the name passes unchanged.
  if (position == 0) return {std::string(name), false};
  // The match ignores letter case, so it is cut by characters, not by the marker's bytes.
  const size_t begin = utf8::ByteOffset(name, static_cast<size_t>(position - 1));
  // Example: in "a*delete*b" the marker starts at character 2, byte offset 1; end is 1 plus the
  // bytes of 8 characters, 9, giving "ab".
  const size_t end = begin + utf8::ByteOffset(name.substr(begin), utf8::Length(kDeleteMarker));
  return {std::string(name.substr(0, begin)) + std::string(name.substr(end)), true};
}

std::string InstalledFolderPath(std::string_view stagingPath) {
  const size_t length = utf8::Length(stagingPath);
  // Only the length is cut: "/Apps/ToolPatch" loses its last 5 characters to give "/Apps/Tool",
  // and 5 characters or fewer give an empty text.
  const size_t keep = length > utf8::Length(kStagingSuffix) ? length - utf8::Length(kStagingSuffix) : 0;
  return std::string(stagingPath.substr(0, utf8::ByteOffset(stagingPath, keep)));
}

void ApplyFolder(const fw::FolderItem& folder, const std::string& relativePath, const std::string& destination,
                 const Report& report) {
  const std::string base = ViewConst::MyAbsolutePath(folder);
  const int64_t count = folder.Count();
  // Items are numbered from 1; a missing item is skipped, but the loop still yields.
  for (int64_t i = 1; i <= count; ++i) {
    const auto item = folder.TrueItem(i);
    if (item) {
      const InstalledName installed = NameWithoutMarker(item->Name());
      const std::string relative = relativePath.empty() ? installed.name : relativePath + "/" + installed.name;
      if (!fw::IsSingleItemName(installed.name)) {
        // "*Delete*" alone, or "..*Delete*", would name the installed folder or its parent.
      } else if (item->Directory() && !item->Alias()) {
        const std::string installedFolder = destination + "/" + relative;
        if (!installed.marked)
          ApplyFolder(*item, relative, destination, report);
        else if (ViewConst::DirectoryExists(installedFolder))
          ViewConst::DeleteFolderOrApp(installedFolder);
      } else {
        ApplyFile(*item, installed, base + installed.name, destination + "/" + relative, report);
      }
    }
    fw::YieldToOtherThreads();
  }
}

void RemoveStagingFolder(const std::string& stagingPath) {
  for (int tries = 0; tries < kRemovalTries && ViewConst::DirectoryExists(stagingPath); ++tries) {
    ViewConst::Sleep(kSecondsBetweenRemovals);
    ViewConst::OwnerFullAccess(stagingPath);
    ViewConst::DeleteFolderOrApp(stagingPath);
    fw::YieldToOtherThreads();
  }
}

}  // namespace PatchStaging
