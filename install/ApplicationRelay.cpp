/*
 * Carries a bundle out of its destination and back in through a numbered private folder in the
 * user's temporary folder. The result reports whether the destination came back whole, stayed as
 * it was, or was lost while its copy was kept.
 */
#include "install/ApplicationRelay.h"

#include "framework/files/ExclusiveCreate.h"
#include "framework/files/SpecialFolder.h"
#include "library/FileOperations.h"
#include "library/PathTexts.h"
#include "library/TextHelpers.h"

namespace ApplicationRelay {
namespace {

constexpr int kRelayFolderNames = 100;

}  // namespace

bool Wanted(const std::string& destination) {
  // A position of 1 is the start of the text, while ".app" may stand anywhere after it.
  return ViewConst::Pos("/Applications", destination) == 1 && ViewConst::Pos(".app", destination) > 0;
}

Result Relay(std::string destination) {
  // "X.app/" names the bundle, not the folder that would hold its copy.
  ViewConst::DropTrailingPathSeparator(destination);
  const std::string name = ViewConst::ExtractFileName(destination);
  const auto temporary = fw::SpecialFolder::PrivateTemporary();
  if (name.empty() || !temporary || !ViewConst::DirectoryExists(destination)) return {};
  const auto folder = fw::ExclusiveCreate(temporary->NativePath(), fw::NewItemKind::PrivateFolder,
                                          fw::NumberedName("Relay", ""), kRelayFolderNames);
  if (!folder.path) return {};
  const std::string relayed = *folder.path + "/" + name;
  Result result;
  // When this first copy fails, the outcome stays Untouched and the destination is never removed,
  // yet the private folder is still deleted below.
  if (ViewConst::CopyFolder(destination, relayed)) {
    ViewConst::DeleteFolderOrApp(destination);
    ViewConst::Sleep(1);
    result.outcome = ViewConst::CopyFolder(relayed, destination) ? Outcome::Relayed : Outcome::Incomplete;
  }
  if (result.outcome == Outcome::Incomplete)
    result.keptFolder = *folder.path;
  else
    ViewConst::DeleteFolderOrApp(*folder.path);
  ViewConst::Sleep(1);
  return result;
}

}  // namespace ApplicationRelay
