#include "choices/PickInstall.h"
#include "framework/Application.h"
#include "framework/Desktop.h"
#include "framework/MsgBox.h"
#include "install/NotesWindow.h"
#include "library/Globals.h"
#include "library/ShellCommands.h"
#include "window/MorvexWindow.h"

namespace {

// After an expansion: its failure message, or the merge of its temporary folder.
void FinishPlacement(bool expanded, const PickInstall::Placement& place, const std::string& targetFolder,
                     const std::string& failure) {
  if (!expanded) {
    fw::MsgBox(failure);
    return;
  }
  if (!place.IntoTemporaryFolder()) return;
  for (const std::string& destination : PickInstall::Merge(place.expansionFolder, place.mergeFolder, targetFolder))
    fw::MsgBox("Failed to create " + destination);
}

}  // namespace

void MorvexWindow::ExpandChoiceAndOptions(const std::string& choice, const std::string& options) {
  if (fTargetFolder.empty()) return;
  const auto* app = fw::TheApplication();
  const std::string resources = PickInstall::ResourcesPath(app != nullptr ? app->ExecutableFile() : std::nullopt);
  const std::string pleaseWait = CustomLabel("Please Wait", Label(21));
  const auto showProgress = [this](const std::string& text) {
    MessageLabel().SetText(text);
    Refresh();
  };
  if (!choice.empty() || !options.empty()) {
    MyProcessToTop();
    showProgress(pleaseWait);
  }

  if (!choice.empty()) {
    // A choice text that names no entry has no archive to expand.
    const auto entry = PickInstall::ChosenEntry(fInstallChoices, choice);
    const auto place = entry ? PickInstall::Place(fTargetFolder, entry->target, "_Choice") : PickInstall::Placement{};
    const bool expanded =
        entry && PickInstall::StaysInInstallation(place, fTargetFolder) &&
        ViewConst::ZipFileToFolder(PickInstall::BundledArchive(resources, entry->archive), place.expansionFolder, true);
    FinishPlacement(expanded, place, fTargetFolder, "Install failed for selected choice");
  }
  // A quit in any message or wait ends the expansion there: nothing further is placed or opened.
  if (fw::QuitRequested()) return;

  if (!options.empty()) {
    for (const auto& entry : PickInstall::PickedOptions(fInstallOptions, options)) {
      const auto place = PickInstall::Place(fTargetFolder, entry.target, "_Option");
      bool expanded = false;
      if (!PickInstall::StaysInInstallation(place, fTargetFolder)) {
        // Nothing is downloaded for a folder it may not go to.
      } else if (PickInstall::IsDownload(entry.archive)) {
        showProgress(CustomLabel("Installing Options", Label(22)) + " " + entry.caption);
        expanded = DownloadURL(entry.archive, PickInstall::DownloadName(entry.archive), place.expansionFolder,
                               place.IntoTemporaryFolder());
        showProgress(pleaseWait);
      } else {
        expanded = ViewConst::ZipFileToFolder(PickInstall::BundledArchive(resources, entry.archive),
                                              place.expansionFolder, true);
      }
      FinishPlacement(expanded, place, fTargetFolder, "Install failed for option " + entry.caption);
      if (fw::QuitRequested()) return;
    }
  }

  if (!fPostInstallNotes.empty()) {
    MyProcessToTop();
    ShowNotesToRead(fPostInstallNotes, CustomLabel("Release Notes", Label(26)), CustomLabel("OK", Label(4)));
    if (fw::QuitRequested()) return;
  }
  if (!fCompletionURL.empty()) fw::ShowURL(fCompletionURL);
}
