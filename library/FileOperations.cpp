#include "library/FileOperations.h"

#include <cerrno>

#include "framework/base/Ticks.h"
#include "framework/files/FolderItem.h"
#include "library/Globals.h"
#include "library/MessageTable.h"
#include "library/PathTexts.h"
#include "library/TextHelpers.h"

namespace ViewConst {
namespace {

constexpr int64_t kRowFileExists = 36;
constexpr int64_t kRowVolumeNotFound = 34;

// Something is at the item's path, a dangling alias included.
bool Occupied(const fw::FolderItem& item) { return item.Exists() || item.Alias(); }

// The copy of the item itself counts as done. The length rule counts only for a target this
// copy wrote: an item that was still there before it (the delete failed) proves nothing.
bool CopiedItem(const fw::FolderItem& source, const fw::FolderItem& target, bool lengthRule) {
  const bool leftOver = Occupied(target);
  if (source.CopyFileTo(target)) return true;
  return lengthRule && !leftOver && target.Exists() && !target.Directory() && target.Length() == source.Length();
}

}  // namespace

bool DirectoryExists(std::string path) {
  if (path.empty()) return false;
  DropTrailingPathSeparator(path);
  const auto item = GlobalsLm::MyGetFolderItem(path);
  return item && item->Directory() && item->Exists();
}

void DeleteFile(const std::string& path) {
  const auto item = GlobalsLm::MyGetFolderItem(path);
  if (item && Occupied(*item)) item->Delete();
}

void DeleteFolderOrApp(const std::string& path) {
  if (const auto item = GlobalsLm::MyGetFolderItem(path)) item->DeleteWithContents();
}

bool RenameFile(const std::string& source, const std::string& target) {
  if (NonCaseMatch(source, target)) return false;
  const auto from = GlobalsLm::MyGetFolderItem(source);
  if (!from || !Occupied(*from)) return false;
  const auto to = GlobalsLm::MyGetFolderItem(target);
  if (!to) return false;
  if (from->MoveFileTo(*to)) return true;
  // rename(2) replaces only an item of the same kind; a file or empty folder of the other
  // kind is deleted first, as a plain delete would, and only then.
  const int error = from->LastErrorCode();
  if (error != EISDIR && error != ENOTDIR) return false;
  if (!to->Delete()) return false;
  return from->MoveFileTo(*to);
}

void ForceDirectories(std::string path, bool showErrors) {
  DropTrailingPathSeparator(path);
  if (path.empty() || DirectoryExists(path)) return;
  GlobalsLm::gConflictType = 0;
  for (int64_t n = 2;; ++n) {
    const std::string level = DirectoryPathExtract(path, n);
    if (level.empty()) return;
    const auto item = GlobalsLm::MyGetFolderItem(level);
    if (!item) return;  // a relative path: nothing to create
    int64_t failedRow = 0;
    if (Occupied(*item)) {
      if (!item->Directory()) failedRow = kRowFileExists;
    } else if (!item->CreateAsFolder() && !item->Exists()) {
      failedRow = kRowVolumeNotFound;
    }
    if (failedRow != 0) {
      if (showErrors) {
        GlobalsLm::gErrorString = GlobalsLm::MyGetString(failedRow) + level;
        GlobalsLm::gConflictType = 999;
        GlobalsLm::PoseConflictDialog();
      }
      return;
    }
    fw::YieldToOtherThreads();
  }
}

bool CopyFolder(const std::string& source, const std::string& target) {
  const auto from = GlobalsLm::MyGetFolderItem(source);
  const auto to = GlobalsLm::MyGetFolderItem(target);
  if (!from || !to || !from->Exists()) return false;
  to->CreateAsFolder();
  if (!from->Directory()) return true;
  // Children are written inside the target folder or nowhere.
  if (!to->Directory()) return false;
  return from->CopyContentsInto(*to);
}

bool CopyFile(const std::string& source, const std::string& target) {
  const auto from = GlobalsLm::MyGetFolderItem(source);
  const auto to = GlobalsLm::MyGetFolderItem(target);
  if (!from || !to) return false;
  if (from->SameItemAs(*to)) return true;  // deleting the target would delete the source
  if (Occupied(*to)) to->Delete();
  if (!CopiedItem(*from, *to, true)) return false;
  // A folder counts as copied only without error, and then already holds its contents, which
  // CopyFolder would write a second time.
  if (from->Directory()) return true;
  return CopyFolder(source, target);
}

bool CopyFileB(const std::string& source, const std::string& target) {
  const auto from = GlobalsLm::MyGetFolderItem(source);
  const auto to = GlobalsLm::MyGetFolderItem(target);
  if (!from || !to) return false;
  if (from->SameItemAs(*to)) return true;
  if (Occupied(*to) && !to->Delete()) DeleteFolderOrApp(target);
  if (!CopiedItem(*from, *to, false)) return false;
  if (from->Directory()) return true;
  return CopyFolder(source, target);
}

void SetInvisible(const std::string& path) {
  const auto item = fw::GetFolderItem(path);
  if (item && item->Exists()) item->SetVisible(false);
}

void DataFileRead(const std::string& path, std::string& data) {
  data.clear();
  const auto item = GlobalsLm::MyGetFolderItem(path);
  if (!item || !item->Exists()) return;
  if (!item->ReadAll(data)) data.clear();
}

void Sleep(int64_t seconds) {
  const int64_t end = fw::Ticks() + 60 * seconds;
  while (fw::Ticks() < end) fw::PauseBriefly();
}

}  // namespace ViewConst
