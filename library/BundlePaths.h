#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "framework/files/FolderItem.h"

// Where an application bundle lies, derived from the path of its executable
// ("/A/Setup.app/Contents/MacOS/Setup").
namespace BundlePaths {

// The text before the last "/Contents" that is a whole folder of the executable's path
// (letter case ignored): "/A/Setup.app". A folder higher up that is merely named
// "Contents..." does not count, nor does the executable's own name. Empty when there is no
// such folder or nothing stands before it.
std::string BundleOf(std::string_view executablePath);

// The bundle's "Contents/Resources" folder; none when the executable lies in no bundle.
std::optional<fw::FolderItem> ResourcesFolderOf(const std::optional<fw::FolderItem>& executable);

}  // namespace BundlePaths
