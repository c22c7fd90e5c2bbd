/*
 * Runs chmod and ditto through fw::Shell with argument lists, first turning each path text into an
 * item with MyGetFolderItem so that a text that gives no item runs nothing.
 */
#include "library/ShellCommands.h"

#include "framework/system/Shell.h"
#include "library/FileOperations.h"
#include "library/PathTexts.h"

namespace ViewConst {

namespace {
void Chmod(const char* mode, const std::optional<fw::FolderItem>& item) {
  if (!item) return;
  fw::Shell shell;
  shell.Execute({"chmod", mode, item->NativePath()});
}
}  // namespace

void AllUsersFullAccess(const std::string& path) { AllUsersFullAccessOnMac(GlobalsLm::MyGetFolderItem(path)); }

void AllUsersFullAccessOnMac(const std::optional<fw::FolderItem>& item) { Chmod("ugo+rwx", item); }

void OwnerFullAccess(const std::string& path) { Chmod("u+rwx", GlobalsLm::MyGetFolderItem(path)); }

bool ZipFileToFolder(const std::string& zipPath, const std::string& folderPath, bool deleteFirst) {
  // The folder is deleted before either path is resolved, so with deleteFirst a zipPath that gives
  // no item still leaves the folder deleted and the call returns false.
  if (deleteFirst && DirectoryExists(folderPath)) DeleteFolderOrApp(folderPath);
  const auto folder = GlobalsLm::MyGetFolderItem(folderPath);
  const auto archive = GlobalsLm::MyGetFolderItem(zipPath);
  if (!folder || !archive) return false;
  fw::Shell shell;
  shell.Execute({"ditto", "-xk", archive->NativePath(), folder->NativePath()});
  return shell.ErrorCode() == 0;
}

}  // namespace ViewConst
