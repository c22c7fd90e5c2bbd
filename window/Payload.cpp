#include <algorithm>
#include <optional>
#include <string>

#include "framework/base/PathNames.h"
#include "framework/base/Ticks.h"
#include "framework/files/FileIdentity.h"
#include "framework/files/TargetLock.h"
#include "framework/files/ZipHandler.h"
#include "framework/ui/Application.h"
#include "framework/ui/Launch.h"
#include "framework/ui/MsgBox.h"
#include "install/PayloadStep.h"
#include "library/ApplicationPath.h"
#include "library/FileOperations.h"
#include "library/Globals.h"
#include "library/PathTexts.h"
#include "library/YesNoDialog.h"
#include "window/MorvexWindow.h"

namespace {

constexpr char kInstallationFailed[] = "Installation Failed";

// The replacement question, each text the setup's label or else the dialog's own; true when the
// user lets the folder go.
bool ReplacementAccepted(const MorvexWindow& main, const std::string& folder) {
  YesNoDialog dialog;
  dialog.SetTitle(main.CustomLabel(dialog.Title(), main.Label(10)));
  dialog.ConfirmLabel1().SetText(main.CustomLabel(dialog.ConfirmLabel1().Text(), main.Label(11)));
  dialog.ConfirmLabel2().SetText(main.CustomLabel(dialog.ConfirmLabel2().Text(), main.Label(12)));
  dialog.ConfirmLabel3().SetText(folder);
  dialog.CancelBtn().SetCaption(main.CustomLabel(dialog.CancelBtn().Caption(), main.Label(3)));
  dialog.OKBtn().SetCaption(main.CustomLabel(dialog.OKBtn().Caption(), main.Label(4)));
  dialog.ShowModal();
  return dialog.fBtnName == "OKBtn";
}

void ShowInstallationFailed(const MorvexWindow& main) {
  fw::MsgBox(main.CustomLabel(kInstallationFailed, main.Label(13)));
}

void ShowInstallAborted() {
  const std::string& lineBreak = ViewConst::gLineBreak;
  fw::MsgBox("Install Aborted" + lineBreak + lineBreak +
             "Unable to delete existing installed folder.  Reboot the computer and try again or manually delete the "
             "previously installed application folder.");
}

// Clears the way for the payload: an old patch staging folder is deleted; an existing target
// folder (after the question when the setup asks for it) is set aside, to be removed only once
// the new product is whole. False when the step stops.
bool ClearDestination(MorvexWindow& main, std::optional<fw::MovedItem>& setAside) {
  std::string& folder = main.fTargetFolder;
  if (main.fInstallationPatch) {
    folder += "Patch";
    if (ViewConst::DirectoryExists(folder)) {
      main.ShowInstallinProgress();
      ViewConst::DeleteFolderOrApp(folder);
    }
  }
  if (!ViewConst::DirectoryExists(folder)) return true;
  if (main.fPromptToReplace && !ReplacementAccepted(main, folder)) return false;
  if (main.fInstallationPatch) {
    // A staging folder is the installer's own leftover, not an installation.
    ViewConst::DeleteFolderOrApp(folder);
  } else {
    setAside = PayloadStep::SetAside(folder);
  }
  main.ShowInstallinProgress();
  fw::Application::DoEvents(1);
  if (main.fInstallationPatch) {
    ViewConst::Sleep(1);
    if (ViewConst::DirectoryExists(folder)) ViewConst::Sleep(3);
    if (!ViewConst::DirectoryExists(folder)) return true;
  } else if (setAside) {
    return true;
  }
  ShowInstallAborted();
  return false;
}

// Makes the working archive, restores it and has it unpacked under the target name. False when
// any of that fails (the user has been told) or a quit was asked for.
bool InstallPayload(MorvexWindow& main, const PayloadStep::Sources& sources, PayloadStep::Attempt& attempt) {
  const std::string& archivePath = attempt.archivePath;
  main.ShowInstallinProgress();
  if (ViewConst::FileExists(archivePath)) ViewConst::DeleteFile(archivePath);
  const bool split = ViewConst::FileExists(sources.firstPartPath);
  bool copied = true;
  if (split) {
    main.CombineSplitSetup(sources.firstPartPath, archivePath);
  } else {
    copied = ViewConst::CopyFile(sources.data2Path, archivePath);
  }
  // From here on the run's working archive is the file the copy or the join made, whole or not.
  const bool noted = PayloadStep::NoteArchiveMade(attempt);
  // No further disc ends the installation; a failed join has said so itself.
  if (split && (fw::QuitRequested() || !noted)) return false;
  if (!copied || !noted || !PayloadStep::RestoreArchive(attempt)) {
    ShowInstallationFailed(main);
    return false;
  }
  const auto archive = GlobalsLm::MyGetFolderItem(archivePath);
  if (!archive) return false;
  // The run holds the target's lock (fTargetLock) until it ends.
  fw::Launch(*archive, attempt.made, fw::Sweep::UnderTargetLock);
  attempt.opened = true;
  main.ZipFileProcess(archivePath, *archive);
  if (fw::QuitRequested()) return false;
  if (PayloadStep::StandsComplete(attempt)) return true;
  ShowInstallationFailed(main);
  return false;
}

// The one way the step ends once the payload is on its way and a part of it fails or a quit
// is asked for: nothing of the run stays, the installation that stood there is back, and
// with no target folder nothing further is installed into it (no patch, post-install
// commands, execute-after program, choices or options).
void StopPayload(MorvexWindow& main, const PayloadStep::Attempt& attempt) {
  PayloadStep::RollBack(attempt);
  main.fTargetFolder = "";
}

}  // namespace

void MorvexWindow::ExpandFolder() {
  InfoBtn().SetVisible(false);
  fTargetItem.reset();
  const auto sources = PayloadStep::Locate(fw::Application::ExecutableFile(), fExecuteAfterName);
  if (RelocateInstaller(sources.firstPartPath)) return;

  const std::string name = fTargetFolder;
  // The step deletes "<folder>/<name>", which for a name of no single item is the folder that holds
  // the target, or its parent.
  if (!fw::IsSingleItemName(name)) {
    // Nothing is installed, so nothing follows: no choices, no release notes.
    fTargetFolder = "";
    ShowInstallationFailed(*this);
    return;
  }
  PreInstallCopy();
  std::string base;
  if (fApplicationFolder) {
    base = ViewConst::MyAbsolutePath(ViewConst::GetApplicationFolder());
  } else {
    const std::string picked = SelectTargetFolder(ViewConst::GetApplicationPath(), true);
    if (picked.empty()) {
      fTargetFolder = "";
      return;
    }
    base = picked + ViewConst::GetPathSeparator();
  }
  // Another run of the user's on this target (or a lock or records folder others may enter) leaves
  // it untouched. This process's own earlier lock goes first: a second one on the file is refused.
  fTargetLock.reset();
  fTargetLock = fw::TargetLock::Take(base, name);
  if (!fTargetLock || !PayloadStep::CanRecord()) {
    fTargetLock.reset();
    fTargetFolder = "";
    ShowInstallationFailed(*this);
    return;
  }
  // Kept to the end of the step: it holds the record of the installation it sets aside, which no sweep
  // of the records (this run's or another's) may drop while another user has it away from its name.
  PayloadStep::Attempt attempt;
  attempt.archivePath = base + name + ".zip";
  fTargetFolder = base + name;
  PayloadStep::RecoverSetAside(fTargetFolder);
  if (fInstallationPatch && !ViewConst::DirectoryExists(fTargetFolder)) {
    fw::MsgBox(CustomLabel("Patch Failed.  No installation folder exists.", Label(18)));
    return;
  }
  if (!ClearDestination(*this, attempt.setAside)) {
    // The choices and options still go into the folder that stayed there.
    fTargetItem = fw::IdentityAtPath(fTargetFolder);
    return;
  }
  attempt.targetFolder = fTargetFolder;
  if (!InstallPayload(*this, sources, attempt)) {
    StopPayload(*this, attempt);
    return;
  }
  if (const auto unpacked = fw::ZipHandler::Latest(fw::FolderItem(attempt.archivePath)))
    fTargetItem = unpacked->placedItem;
  PayloadStep::RemoveSetAside(attempt);
  if (fInstallationPatch) ApplyInstallationPatch();
  PostInstallCopy();
  ZipFileDelete(attempt, sources.executeAfter);
  std::optional<fw::FolderItem> program = sources.executeAfter;
  if (!fExecuteAfterName.empty() && SpecialPath(fExecuteAfterName) && ViewConst::FileExists(fExecuteAfterName))
    program = GlobalsLm::MyGetFolderItem(fExecuteAfterName);
  if (program) fw::Launch(*program);
}

void MorvexWindow::ShowInstallinProgress() {
  MessageLabel().SetText(CustomLabel("Install in Progress...", Label(19)));
  SetFocus();
  MessageLabel().Refresh();
  Refresh();
}

void MorvexWindow::ZipFileProcess(const std::string&, const fw::FolderItem& archive) {
  const int64_t duration =
      PayloadStep::UnpackingTicks(static_cast<uint64_t>(archive.Length()), PayloadStep::SlowSystem());
  ProgressBar1().SetMaximum(duration);
  ProgressBar1().SetVisible(true);
  const int64_t start = fw::Ticks();
  // At least the estimate; past it, for as long as the unpacking runs, with the bar full, so that
  // nothing after this works on a half-unpacked tree.
  do {
    ProgressBar1().SetValue(std::min(fw::Ticks() - start, duration));
    ProgressBar1().Refresh();
    fw::Application::DoEvents(10);
    fw::YieldToOtherThreads();
  } while (start + duration >= fw::Ticks() || PayloadStep::UnpackingOf(archive) == PayloadStep::Unpacking::Running);
}

void MorvexWindow::ZipFileDelete(const PayloadStep::Attempt& attempt, const std::optional<fw::FolderItem>& program) {
  if (program) fw::Launch(*program);
  PayloadStep::RemoveWorkingArchive(attempt);
}
