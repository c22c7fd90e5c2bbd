#include "install/PathPrefixes.h"

#include <array>
#include <string_view>

#include "library/PrefixText.h"

namespace PathPrefixes {
namespace {

struct Row {
  std::string_view prefix;
  std::optional<Place> place;  // none: the rest is the path itself
};

constexpr std::string_view kUserAccount = "UserAccount/";

constexpr std::array<Row, 4> kRows{{
    {kUserAccount, Place::UserHome},
    {"InstallFolder/", Place::TargetFolder},
    {"FixedPath/", std::nullopt},
    {"SetupFolder/", Place::ApplicationFolder},
}};

// A place's path joined to the rest of a prefixed path.
std::string InFolder(const std::string& folder, const std::string& rest) { return folder + "/" + rest; }

}  // namespace

std::optional<std::string> Resolve(std::string& path, const std::function<std::string(Place)>& locate) {
  std::optional<std::string> clipboardText;
  for (const auto& row : kRows) {
    const auto rest = TextAfterPrefix(row.prefix, path);
    if (!rest) continue;
    // The program that is opened next reads where the installer lies, whatever the prefix.
    const std::string applicationPath = locate(Place::ApplicationFolder);
    clipboardText = applicationPath + *rest;
    if (!row.place) {
      path = *rest;
    } else if (*row.place == Place::ApplicationFolder) {
      path = applicationPath + *rest;
    } else {
      path = InFolder(locate(*row.place), *rest);
    }
  }
  return clipboardText;
}

std::string ResolveUserAccount(const std::string& path, const std::string& userHome) {
  const auto rest = TextAfterPrefix(kUserAccount, path);
  return rest ? InFolder(userHome, *rest) : path;
}

}  // namespace PathPrefixes
