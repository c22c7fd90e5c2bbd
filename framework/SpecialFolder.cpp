/*
 * Gives fixed system folders and the user's home as FolderItems; Temporary first creates its
 * private folder chain below home.
 */
#include "framework/SpecialFolder.h"

#include "framework/UserFolders.h"

namespace fw::SpecialFolder {

FolderItem Applications() { return FolderItem("/Applications"); }

FolderItem System() { return FolderItem("/System"); }

FolderItem UserHome() { return FolderItem(UserHomeText()); }

FolderItem Temporary() {
  FolderItem temp = UserHome().Child(".cache/vornel/T");
  MakePrivateFolders(temp.FsPath());
  return temp;
}

}  // namespace fw::SpecialFolder
