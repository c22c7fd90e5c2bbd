#include "library/BundlePaths.h"

#include "library/PathTexts.h"
#include "library/TextHelpers.h"

namespace BundlePaths {

std::string BundleOf(std::string_view executablePath) {
  size_t end = executablePath.size();
  while (end > 0) {
    const size_t slash = executablePath.rfind('/', end - 1);
    if (slash == std::string_view::npos) break;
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
