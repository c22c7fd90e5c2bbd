/*
 * Maps the well-known folders to FolderItems and hands out unused names in the user's temporary
 * folder. Temporary makes any missing levels (0700) on every call. PrivateTemporary then checks
 * that folder. GetTemporaryFolderItem counts upward until a name is free.
 */
#include "framework/files/SpecialFolder.h"

#include <unistd.h>

#include <string>

#include "framework/files/UserFolders.h"

namespace fw {
namespace SpecialFolder {

FolderItem Applications() { return FolderItem("/Applications"); }

FolderItem System() { return FolderItem("/System"); }

FolderItem UserHome() { return FolderItem(UserHomeText()); }

FolderItem Temporary() {
  FolderItem temp = UserHome().Child(".cache/vornel/T");
  // Its result goes unchecked, so only PrivateTemporary tells whether the folder can be trusted.
  MakePrivateFolders(temp.FsPath());
  return temp;
}

std::optional<FolderItem> PrivateTemporary() {
  FolderItem temp = Temporary();
  if (!IsPrivateFolder(temp.FsPath())) return std::nullopt;
  return temp;
}

}  // namespace SpecialFolder

FolderItem GetTemporaryFolderItem() {
  // Kept across calls, so names run on, e.g. "item-4321-0" then "item-4321-1"; the process id
  // keeps different runs apart.
  static unsigned next = 0;
  const FolderItem folder = SpecialFolder::Temporary();
  const std::string stem = "item-" + std::to_string(::getpid()) + "-";
  for (;;) {
    FolderItem item = folder.Child(stem + std::to_string(next++));
    if (!item.Exists() && !item.Alias()) return item;
  }
}

}  // namespace fw
