#include <optional>
#include <string>

#include "framework/files/CanonicalPath.h"
#include "framework/files/SpecialFolder.h"
#include "framework/system/Shell.h"
#include "framework/ui/Application.h"
#include "framework/ui/Clipboard.h"
#include "framework/ui/Launch.h"
#include "framework/ui/MsgBox.h"
#include "install/PartJoin.h"
#include "install/SplitSetup.h"
#include "library/ApplicationPath.h"
#include "library/BundlePaths.h"
#include "library/Globals.h"
#include "library/PathTexts.h"
#include "library/TextHelpers.h"
#include "library/YesNoQuestion.h"
#include "window/MorvexWindow.h"

namespace {

std::string ExecutablePath() {
  const fw::Application* app = fw::TheApplication();
  return ViewConst::MyAbsolutePath(app != nullptr ? app->ExecutableFile() : std::nullopt);
}

std::string TemporaryFolderPath() { return ViewConst::MyAbsolutePath(fw::SpecialFolder::Temporary()); }

}  // namespace

bool MorvexWindow::RunningRelocatedInstaller() {
  // Both sides with symbolic links resolved, so that a link to the temporary folder (or a
  // temporary folder reached through one) is still recognised.
  const std::string temporary = fw::CanonicalPathText(TemporaryFolderPath());
  const std::string application = fw::CanonicalPathText(ViewConst::GetApplicationPath());
  return ViewConst::Pos(temporary, application) > 0;
}

bool MorvexWindow::RunningAsRelocatedCopy() {
  return SplitSetup::IsRelocatedCopy(ExecutablePath(), TemporaryFolderPath());
}

std::optional<std::string> MorvexWindow::RelocatedSourceFolder() {
  return SplitSetup::ReadHandOver(ViewConst::GetApplicationPath());
}

void MorvexWindow::RemoveRelocatedCopy() { SplitSetup::RemoveCopy(ExecutablePath(), TemporaryFolderPath()); }

bool MorvexWindow::RelocateInstaller(const std::string& firstPartPath) {
  fw::Clipboard clipboard;
  if (RunningRelocatedInstaller() || !ViewConst::FileExists(firstPartPath)) return false;

  const std::string bundlePath = BundlePaths::BundleOf(ExecutablePath());
  fRelocationUndertaken = true;
  // A clipboard store other users may write is not used: nothing is copied either.
  const bool handedOver = clipboard.SetText(ViewConst::ExtractFilePath(bundlePath));
  const int64_t number = ViewConst::gRandom->InRange(SplitSetup::kLowestNumber, SplitSetup::kHighestNumber);
  const auto relocation =
      handedOver ? SplitSetup::Relocate(bundlePath, TemporaryFolderPath(), number) : SplitSetup::Relocation{};
  const bool started = relocation.copied && fw::Launch(fw::FolderItem(relocation.copyPath));
  if (relocation.copied && !started) SplitSetup::Withdraw(relocation);
  // Nothing is installed by this process, and the copy that would have is not there or cannot start.
  if (!started) fw::MsgBox(CustomLabel("Installation Failed", Label(13)));
  return true;
}

namespace {

// The joining behind both methods. A failure shows here; the payload step goes on as after a
// failed copy of the archive. `sweep` says whether the caller holds the target's lock.
void JoinParts(MorvexWindow& window, const std::string& firstPartPath, const std::string& archivePath,
               bool removeOldArchiveFirst, fw::Sweep sweep) {
  fw::Application* app = fw::TheApplication();
  if (app != nullptr) app->SetMouseCursor(fw::Cursors::Wait);
  // The source folder comes from the hand-over file beside this copy, not from the clipboard.
  const std::string sourceFolder = SplitSetup::ReadHandOver(ViewConst::GetApplicationPath()).value_or("");
  const bool fromDisc = window.SourceFolderIsCD(sourceFolder);
  PartJoin::Steps steps;
  steps.partWritten = [&window, fromDisc] {
    if (fromDisc) window.EjectCD();
  };
  steps.nextDiscReady = [&window](int64_t) {
    return GlobalsLm::YesNoDlg(window.CustomLabel(
        "Insert next CD.  When you see the CD icon, click YES to continue or NO to quit.", window.Label(16)));
  };
  const PartJoin::Outcome outcome =
      PartJoin::Join(firstPartPath, sourceFolder, archivePath, removeOldArchiveFirst, steps, sweep);
  if (app != nullptr) app->SetMouseCursor(std::nullopt);
  switch (outcome) {
    case PartJoin::Outcome::Joined: break;
    case PartJoin::Outcome::Declined: fw::Quit(0); break;
    case PartJoin::Outcome::Failed: fw::MsgBox(window.CustomLabel("Installation Failed", window.Label(13))); break;
  }
}

}  // namespace

void MorvexWindow::CombineSplitSetup(const std::string& firstPartPath, const std::string& archivePath) {
  // The payload step joins while the run holds the target's lock.
  JoinParts(*this, firstPartPath, archivePath, true, fw::Sweep::UnderTargetLock);
}

void MorvexWindow::CombineSplitSetupX(const std::string& firstPartPath, const std::string& archivePath) {
  // No caller claims the target's lock for it.
  JoinParts(*this, firstPartPath, archivePath, false, fw::Sweep::Unlocked);
}

void MorvexWindow::EjectCD() {
  fw::Shell shell;
  shell.Execute({"/usr/bin/drutil", "tray", "eject", "-drive", "internal"});
}

bool MorvexWindow::SourceFolderIsCD(const std::string& folderPath) {
  // No folder is no disc: there is nothing to eject.
  if (folderPath.empty()) return false;
  const std::string applications = ViewConst::MyAbsolutePath(ViewConst::GetApplicationFolder());
  const size_t slash = applications.find('/');
  const std::string volumePrefix = slash == std::string::npos ? std::string() : applications.substr(0, slash);
  return ViewConst::Pos(volumePrefix, folderPath) != 1;
}
