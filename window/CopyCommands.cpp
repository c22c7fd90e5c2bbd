/*
 * Runs the stored copy commands through CopyCommandPasses: before the install, and after it into
 * the target folder when any commands exist, showing each failure in a message box.
 */
#include "framework/files/SpecialFolder.h"
#include "framework/ui/MsgBox.h"
#include "install/CopyCommandPasses.h"
#include "window/MorvexWindow.h"

void MorvexWindow::PreInstallCopy() { CopyCommandPasses::RunPreInstall(fPostCopy); }

void MorvexWindow::PostInstallCopy() {
  if (fPostCopy.empty()) return;
  CopyCommandPasses::RunPostInstall(fPostCopy, fTargetFolder, fw::SpecialFolder::UserHome().NativePath(),
                                    [](const std::string& message) { fw::MsgBox(message); });
}
