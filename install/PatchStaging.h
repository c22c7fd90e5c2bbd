#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "framework/files/FolderItem.h"

// A patch unpacks into a staging folder that mirrors the installed folder: each file in it
// replaces or adds the file at the same place, and an item whose name holds the delete marker
// "*Delete*" removes the installed item of its name without the marker instead.
namespace PatchStaging {

// An item's name with the marker's first occurrence (any letter case) taken out.
struct InstalledName {
  std::string name;
  bool marked = false;
};
InstalledName NameWithoutMarker(std::string_view name);

// The installed folder a staging folder ("<installed>Patch") is applied to.
std::string InstalledFolderPath(std::string_view stagingPath);

// Shows one message and returns once the user has seen it.
using Report = std::function<void(const std::string& message)>;

// Applies the items of `folder`, a folder of the staging tree at `relativePath` below the
// staging folder ("" for the staging folder itself), to the installed folder `destination`
// (no trailing "/"), sub-folders first where they stand in the item order. A file that cannot
// be copied goes to `report`, and the walk goes on.
void ApplyFolder(const fw::FolderItem& folder, const std::string& relativePath, const std::string& destination,
                 const Report& report);

// Removes the staging folder, trying at most a few times, two seconds apart, the first after
// the first wait; a folder that resists is left where it is.
void RemoveStagingFolder(const std::string& stagingPath);

}  // namespace PatchStaging
