/*
 * Derives a bundle's path from its executable's path by scanning folder names from the end for
 * "Contents". It then reaches the bundle's Resources folder through that path.
 */
#include "library/BundlePaths.h"

#include "library/PathTexts.h"
#include "library/TextHelpers.h"

namespace BundlePaths {

std::string BundleOf(std::string_view executablePath) {
  // The executable's own name is no folder of the bundle, even when it is "Contents".
  const size_t nameStart = executablePath.rfind('/');
  // A path without a slash has no folders, so the scan is skipped.
  size_t end = nameStart == std::string_view::npos ? 0 : nameStart;
  while (end > 0) {
    const size_t slash = executablePath.rfind('/', end - 1);
    if (slash == std::string_view::npos) break;
    // For "/A/Setup.app/Contents/MacOS/Setup", "MacOS" fails, then "Contents" matches and
    // "/A/Setup.app" is returned.
    if (ViewConst::NonCaseMatch(executablePath.substr(slash + 1, end - slash - 1), "Contents"))
      return std::string(executablePath.substr(0, slash));
    end = slash;
  }
  return std::string();
}

std::optional<fw::FolderItem> ResourcesFolderOf(const std::optional<fw::FolderItem>& executable) {
  const std::string bundle = BundleOf(ViewConst::MyAbsolutePath(executable));
  const auto bundleItem = GlobalsLm::MyGetFolderItem(bundle);
  if (!bundleItem) return std::nullopt;
  return bundleItem->Child("Contents").Child("Resources");
}

}  // namespace BundlePaths
