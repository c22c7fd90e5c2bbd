#pragma once
#include <optional>
#include <string>

#include "framework/files/FolderItem.h"

// The permission and zip commands of the support library, each run as an argument list on a
// Shell of its own and waited for.
namespace ViewConst {

// chmod ugo+rwx on the item at an absolute path, not recursive; nothing for any other text.
// Its outcome is not read.
void AllUsersFullAccess(const std::string& path);
void AllUsersFullAccessOnMac(const std::optional<fw::FolderItem>& item);
// chmod u+rwx on the item at an absolute path, not recursive; nothing for any other text. What
// only makes an item deletable gives group and others nothing: a deletion that stops half way
// leaves nothing opened to other users. Its outcome is not read.
void OwnerFullAccess(const std::string& path);
// ditto -xk: expands the zip archive into the folder, which is created when missing. With
// deleteFirst an existing folder at that path is deleted first. True when the tool's exit
// status is 0; False without running anything when either path gives no item.
bool ZipFileToFolder(const std::string& zipPath, const std::string& folderPath, bool deleteFirst);

}  // namespace ViewConst
