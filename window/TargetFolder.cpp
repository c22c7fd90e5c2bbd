/*
 * Asks the user for an install location in a folder dialog whose texts come from the setup's
 * labels where set. TargetFolderChoice turns the dialog's result into the folder returned, and a
 * box reports an unwritable choice.
 */
#include "framework/ui/MsgBox.h"
#include "framework/ui/SelectFolderDialog.h"
#include "install/TargetFolderChoice.h"
#include "library/PathTexts.h"
#include "window/MorvexWindow.h"

std::string MorvexWindow::SelectTargetFolder(const std::string& startFolder, bool emptyOnCancel) {
  // A relocated copy lies in the temporary folder; the user started the installer from the
  // folder its hand-over names.
  const std::string start = RunningAsRelocatedCopy() ? RelocatedSourceFolder().value_or("") : startFolder;
  fw::SelectFolderDialog dialog;
  // "Select" is the caption that stays when the setup gives no label 15 at the step below.
  dialog.SetActionButtonCaption("Select");
  dialog.SetTitle(CustomLabel(dialog.Title(), Label(14)));
  dialog.SetActionButtonCaption(CustomLabel(dialog.ActionButtonCaption(), Label(15)));
  dialog.SetCancelButtonCaption(CustomLabel(dialog.CancelButtonCaption(), Label(3)));
  dialog.SetInitialDirectory(GlobalsLm::MyGetFolderItem(start));
  const auto outcome = TargetFolderChoice::FromDialog(dialog.ShowModal(), start, emptyOnCancel);
  if (outcome.unwritable) fw::MsgBox(CustomLabel("Cannot write to selected location.", Label(0)));
  return outcome.folder;
}
