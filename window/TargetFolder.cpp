#include "framework/MsgBox.h"
#include "framework/SelectFolderDialog.h"
#include "install/TargetFolderChoice.h"
#include "library/PathTexts.h"
#include "window/MorvexWindow.h"

std::string MorvexWindow::SelectTargetFolder(const std::string& startFolder, bool emptyOnCancel) {
  fw::SelectFolderDialog dialog;
  dialog.SetActionButtonCaption("Select");
  dialog.SetTitle(CustomLabel(dialog.Title(), Label(14)));
  dialog.SetActionButtonCaption(CustomLabel(dialog.ActionButtonCaption(), Label(15)));
  dialog.SetCancelButtonCaption(CustomLabel(dialog.CancelButtonCaption(), Label(3)));
  dialog.SetInitialDirectory(GlobalsLm::MyGetFolderItem(startFolder));
  const auto outcome = TargetFolderChoice::FromDialog(dialog.ShowModal(), startFolder, emptyOnCancel);
  if (outcome.unwritable) fw::MsgBox(CustomLabel("Cannot write to selected location.", Label(0)));
  return outcome.folder;
}
