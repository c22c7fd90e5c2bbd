#pragma once
#include <optional>

#include "framework/files/FolderItem.h"

namespace fw {

// The system's well-known folders, as path texts in the installer's view.
namespace SpecialFolder {
FolderItem Applications();  // "/Applications"
FolderItem System();        // "/System"
FolderItem UserHome();      // the user's home folder
// The user's private temporary folder (mode 0700), created on first use.
FolderItem Temporary();
// The temporary folder when it is the user's alone (fw::IsPrivateFolder), the one state in which
// anything may be put there or read back from it; none otherwise.
std::optional<FolderItem> PrivateTemporary();
}  // namespace SpecialFolder

// A new item in the user's temporary folder, under a name no item there has now. Nothing is
// created: the item serves as a base for relative references, which then find nothing.
FolderItem GetTemporaryFolderItem();

}  // namespace fw
