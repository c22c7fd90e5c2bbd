#include "choices/PickInstall.h"
#include "framework/ui/Application.h"
#include "framework/ui/Desktop.h"
#include "framework/ui/MsgBox.h"
#include "install/NotesWindow.h"
#include "library/Globals.h"
#include "window/MorvexWindow.h"

namespace {

// After an expansion: its failure message, or the merge of its temporary folder.
void FinishPlacement(bool expanded, std::optional<PickInstall::Destination>& place, const std::string& failure) {
  if (!expanded) {
    fw::MsgBox(failure);
    return;
  }
  if (!place->IntoTemporaryFolder()) return;
  for (const std::string& destination : place->Merge()) fw::MsgBox("Failed to create " + destination);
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
  // Opened once: every archive goes into the folder the payload step left, or nowhere.
  const auto installation = PickInstall::OpenInstallation(fTargetFolder, fTargetItem);

  if (!choice.empty()) {
    // A choice text that names no entry has no archive to expand.
    const auto entry = PickInstall::ChosenEntry(fInstallChoices, choice);
    auto place = entry && installation ? PickInstall::Place(*installation, entry->target, "_Choice") : std::nullopt;
    const bool expanded = place && place->Expand(PickInstall::BundledArchive(resources, entry->archive), false);
    FinishPlacement(expanded, place, "Install failed for selected choice");
  }
  // A quit in any message or wait ends the expansion there: nothing further is placed or opened.
  if (fw::QuitRequested()) return;

  if (!options.empty()) {
    for (const auto& entry : PickInstall::PickedOptions(fInstallOptions, options)) {
      auto place = installation ? PickInstall::Place(*installation, entry.target, "_Option") : std::nullopt;
      bool expanded = false;
      if (!place) {
        // Nothing is downloaded for a folder it may not go to.
      } else if (PickInstall::IsDownload(entry.archive)) {
        showProgress(CustomLabel("Installing Options", Label(22)) + " " + entry.caption);
        expanded = DownloadURL(entry.archive, PickInstall::DownloadName(entry.archive), *place);
        showProgress(pleaseWait);
      } else {
        expanded = place->Expand(PickInstall::BundledArchive(resources, entry.archive), false);
      }
      FinishPlacement(expanded, place, "Install failed for option " + entry.caption);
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
