#pragma once
#include <string>

namespace AdministratorProbe {

// Whether the user may add items to the folder `folderPath` (a path text): an empty probe file is
// created there under a free name ("X.txt", then "X-1.txt", ...) and deleted again. Nothing that
// already lies in the folder is touched. False when the probe cannot be made or removed.
bool FolderTakesNewItems(const std::string& folderPath);

}  // namespace AdministratorProbe
