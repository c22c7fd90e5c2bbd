#include <array>
#include <string>
#include <string_view>

#include "framework/Clipboard.h"
#include "framework/SpecialFolder.h"
#include "library/ApplicationPath.h"
#include "library/PrefixText.h"
#include "window/MorvexWindow.h"

namespace {

enum class Place { UserHome, TargetFolder, None, ApplicationFolder };

struct PrefixRow {
  std::string_view prefix;
  Place place;
};

// Tested in this order, each on the path as the rows before left it.
constexpr std::array<PrefixRow, 4> kPrefixes{{
    {"UserAccount/", Place::UserHome},
    {"InstallFolder/", Place::TargetFolder},
    {"FixedPath/", Place::None},
    {"SetupFolder/", Place::ApplicationFolder},
}};

}  // namespace

bool MorvexWindow::SpecialPath(std::string& path) {
  fw::Clipboard clipboard;
  bool result = false;
  for (const auto& row : kPrefixes) {
    const auto found = TextAfterPrefix(row.prefix, path);
    if (!found) continue;
    const std::string rest = *found;
    // The program that is opened next reads where the installer lies, whatever the prefix.
    const std::string applicationPath = ViewConst::GetApplicationPath();
    clipboard.SetText(applicationPath + rest);
    switch (row.place) {
      case Place::UserHome: path = fw::SpecialFolder::UserHome().NativePath() + "/" + rest; break;
      case Place::TargetFolder: path = fTargetFolder + "/" + rest; break;
      case Place::None: path = rest; break;
      case Place::ApplicationFolder: path = applicationPath + rest; break;
    }
    result = true;
  }
  return result;
}
