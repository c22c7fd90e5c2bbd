#include "install/ApplicationRelay.h"

#include "framework/ExclusiveCreate.h"
#include "framework/SpecialFolder.h"
#include "library/FileOperations.h"
#include "library/PathTexts.h"
#include "library/TextHelpers.h"

namespace ApplicationRelay {
namespace {

constexpr int kRelayFolderNames = 100;

}  // namespace

bool Wanted(const std::string& destination) {
  return ViewConst::Pos("/Applications", destination) == 1 && ViewConst::Pos(".app", destination) > 0;
}

Outcome Relay(std::string destination) {
  // "X.app/" names the bundle, not the folder that would hold its copy.
  ViewConst::DropTrailingPathSeparator(destination);
  const std::string name = ViewConst::ExtractFileName(destination);
  if (name.empty() || !ViewConst::DirectoryExists(destination)) return Outcome::Untouched;
  const auto folder = fw::ExclusiveCreate(fw::SpecialFolder::Temporary().NativePath(), fw::NewItemKind::PrivateFolder,
                                          fw::NumberedName("Relay", ""), kRelayFolderNames);
  if (!folder.path) return Outcome::Untouched;
  const std::string relayed = *folder.path + "/" + name;
  Outcome outcome = Outcome::Untouched;
  if (ViewConst::CopyFolder(destination, relayed)) {
    ViewConst::DeleteFolderOrApp(destination);
    ViewConst::Sleep(1);
    outcome = ViewConst::CopyFolder(relayed, destination) ? Outcome::Relayed : Outcome::Incomplete;
  }
  ViewConst::DeleteFolderOrApp(*folder.path);
  ViewConst::Sleep(1);
  return outcome;
}

}  // namespace ApplicationRelay
