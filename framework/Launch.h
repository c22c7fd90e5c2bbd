#pragma once
#include "framework/FolderItem.h"

namespace fw {

// Opens the item as the desktop would and returns at once, keeping no handle on what it
// started: an application bundle "X.app" starts its program "Contents/MacOS/X", an executable
// file starts itself, anything else goes to the desktop's default handler. A started program
// sees the same host root as this process. A missing item opens nothing.
void Launch(const FolderItem& item);

}  // namespace fw
