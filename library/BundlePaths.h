#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "framework/FolderItem.h"

// Where an application bundle lies, derived from the path of its executable
// ("/A/Setup.app/Contents/MacOS/Setup").
namespace BundlePaths {

// The text before the last "/Contents" that is a whole path component (letter case
// ignored): "/A/Setup.app". A folder higher up that is merely named "Contents..." does not
// count. Empty when there is no such component or nothing stands before it.
std::string BundleOf(std::string_view executablePath);

// The bundle's "Contents/Resources" folder; none when the executable lies in no bundle.
std::optional<fw::FolderItem> ResourcesFolderOf(const std::optional<fw::FolderItem>& executable);

}  // namespace BundlePaths
