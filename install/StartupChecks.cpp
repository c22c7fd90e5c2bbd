#include <string>

#include "framework/ExclusiveCreate.h"
#include "framework/FolderItem.h"
#include "framework/MsgBox.h"
#include "install/MinimumSystem.h"
#include "library/Globals.h"
#include "library/PathTexts.h"
#include "window/MorvexWindow.h"

namespace {

// Names tried for the probe: "X.txt", then numbered ones when something already lies there,
// so that the check never touches an item it did not make.
constexpr int kProbeNames = 1000;

}  // namespace

bool MorvexWindow::CheckAdminAccount() {
  // The probe always lies inside the Applications folder: a missing folder makes the check
  // fail instead of probing next to where the folder should be.
  const std::string folderPath = ViewConst::MyAbsolutePath(ViewConst::GetApplicationFolder());
  if (!GlobalsLm::MyGetFolderItem(folderPath)) return false;  // no item: no probe, no message

  const auto probePath =
      fw::ExclusiveCreate(folderPath, fw::NewItemKind::File, fw::NumberedName("X", ".txt"), kProbeNames).path;
  if (probePath) {
    const fw::FolderItem probe(*probePath);
    if (probe.Exists() && probe.Delete()) return true;
  }
  fw::MsgBox("Cannot Install" + ViewConst::gLineBreak + ViewConst::gLineBreak +
             "An Administrator account is required to run this installer.");
  return false;
}

bool MorvexWindow::CheckMinOSorRAM() {
  const auto unmet = MinimumSystem::UnmetRequirements(fMinOS, fMinRAM, MinimumSystem::QueryMachine());
  for (const auto message : unmet) fw::MsgBox(std::string(message));
  return unmet.empty();
}
