#include <string>

#include "framework/ui/MsgBox.h"
#include "install/AdministratorProbe.h"
#include "install/MinimumSystem.h"
#include "library/Globals.h"
#include "library/PathTexts.h"
#include "window/MorvexWindow.h"

bool MorvexWindow::CheckAdminAccount() {
  // The probe always lies inside the Applications folder: a missing folder makes the check
  // fail instead of probing next to where the folder should be.
  const std::string folderPath = ViewConst::MyAbsolutePath(ViewConst::GetApplicationFolder());
  if (!GlobalsLm::MyGetFolderItem(folderPath)) return false;  // no item: no probe, no message

  if (AdministratorProbe::FolderTakesNewItems(folderPath)) return true;
  fw::MsgBox("Cannot Install" + ViewConst::gLineBreak + ViewConst::gLineBreak +
             "An Administrator account is required to run this installer.");
  return false;
}

bool MorvexWindow::CheckMinOSorRAM() {
  const auto unmet = MinimumSystem::UnmetRequirements(fMinOS, fMinRAM, MinimumSystem::QueryMachine());
  for (const auto message : unmet) fw::MsgBox(std::string(message));
  return unmet.empty();
}
