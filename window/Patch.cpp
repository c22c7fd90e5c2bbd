/*
 * Applies a staged patch to the installed folder: ApplyInstallationPatch checks and hides the
 * staging folder, then ApplyPatchFolder has PatchStaging apply its items, with each message shown
 * in a box, before the staging folder is removed.
 */
#include "framework/ui/MsgBox.h"
#include "install/PatchStaging.h"
#include "library/FileOperations.h"
#include "library/Globals.h"
#include "library/PathTexts.h"
#include "window/MorvexWindow.h"

void MorvexWindow::ApplyInstallationPatch() {
  if (!ViewConst::DirectoryExists(fTargetFolder)) {
    fw::MsgBox("Patch Not Found" + ViewConst::gLineBreak + ViewConst::gLineBreak +
               "Patch folder not created at specified location.");
    return;
  }
  ViewConst::SetInvisible(fTargetFolder);
  const auto staging = GlobalsLm::MyGetFolderItem(fTargetFolder);
  // With no folder item, the staging folder stays and nothing is applied.
  if (!staging) return;
  ApplyPatchFolder(*staging, "", PatchStaging::InstalledFolderPath(fTargetFolder));
  PatchStaging::RemoveStagingFolder(fTargetFolder);
}

void MorvexWindow::ApplyPatchFolder(const fw::FolderItem& folder, const std::string& fromRoot,
                                    const std::string& toRoot) {
  PatchStaging::ApplyFolder(folder, fromRoot, toRoot, [](const std::string& message) { fw::MsgBox(message); });
}
