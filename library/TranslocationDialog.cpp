/*
 * Builds the Gatekeeper translocation dialog, which asks for an application path and an
 * administrator password. Its OK and Cancel handlers record the pressed button's control name and
 * hide the window. RunTranslocationDialog shows the dialog modally and, after OK, passes the typed
 * path to a sudo xattr command, feeding the password on standard input. It then quits the
 * application in every case.
 */
#include "library/TranslocationDialog.h"

#include "framework/system/Shell.h"
#include "framework/ui/Application.h"

namespace {

const char kExplanation[] =
    "Gatekeeper is blocking this application due to the process in which it was downloaded to your computer, because "
    "it was launched from within the Downloads folder or because of a GateKeeper OS bug.  \r\rTo correct the issue, "
    "first click Cancel and move this app to the Applications folder.  If this dialog is presented again, carefully "
    "enter the exact path to the Application including the suffix .app and your Admin account password below, then "
    "click OK.";

}  // namespace

TGatekeeperTranslocationDlg::TGatekeeperTranslocationDlg() {
  Layout();
  CreateControls();
}

void TGatekeeperTranslocationDlg::Layout() {
  SetSize(600, 237);
  SetTitle("Gatekeeper Translocation Issue");
  SetHasCloseButton(false);
}

void TGatekeeperTranslocationDlg::CreateControls() { _CreateControls0(); }

void TGatekeeperTranslocationDlg::_CreateControls0() {
  auto& label1 = AddControl<fw::Label>("Label1");
  label1.SetBounds(20, 19, 560, 127);
  label1.SetText(kExplanation);
  label1.SetMultiline(true);
  label1.SetTextColor(0, 0, 0);
  label1.SetTabIndex(0);

  auto& label2 = AddControl<fw::Label>("Label2");
  label2.SetBounds(20, 164, 100, 20);
  label2.SetText("Application Path:");
  label2.SetTabIndex(1);

  auto& label3 = AddControl<fw::Label>("Label3");
  label3.SetBounds(20, 196, 100, 20);
  label3.SetText("Admin Password:");
  label3.SetTabIndex(2);

  auto& appPath = AddControl<fw::TextField>("AppPathEdit");
  appPath.SetBounds(139, 163, 441, 22);
  // The hint is only a placeholder; an empty field gives an empty path to the command.
  appPath.SetHint("/Applications/AppFolder/AppName.app");
  appPath.SetTabIndex(3);

  // Masked: a password is never shown in the clear.
  auto& password = AddControl<fw::TextField>("AdminPasswordEdit");
  password.SetBounds(139, 195, 147, 22);
  password.SetMasked(true);
  password.SetTabIndex(4);

  auto& cancel = AddControl<fw::PushButton>("CancelBtn");
  cancel.SetBounds(408, 196, 80, 20);
  cancel.SetCaption("Cancel");
  cancel.SetCancel(true);
  cancel.SetTabIndex(5);
  cancel.Action = [this, &cancel] { CancelBtn_Action(cancel); };

  // The default button only: Escape presses Cancel, never OK.
  auto& ok = AddControl<fw::PushButton>("OKBtn");
  ok.SetBounds(500, 196, 80, 20);
  ok.SetCaption("OK");
  ok.SetDefault(true);
  ok.SetTabIndex(6);
  ok.Action = [this, &ok] { OKBtn_Action(ok); };
}

// The handler is identical to OKBtn_Action; only the recorded control name tells the two buttons
// apart.
void TGatekeeperTranslocationDlg::CancelBtn_Action(fw::PushButton& sender) {
  fBtnName = sender.Name();
  Hide();
}

void TGatekeeperTranslocationDlg::OKBtn_Action(fw::PushButton& sender) {
  fBtnName = sender.Name();
  Hide();
}

namespace ViewConst {

void RunTranslocationDialog() {
  TGatekeeperTranslocationDlg dialog;
  dialog.ShowModal();
  // The comparison uses the control name, not the caption "OK"; ShowModal has returned because a
  // handler hid the window.
  if (dialog.fBtnName == "OKBtn") {
    const std::string appPath = dialog.AppPathEdit().Value();
    // With -S, sudo reads the password from standard input up to the newline appended here.
    std::string input = dialog.AdminPasswordEdit().Value() + "\n";
    fw::Shell shell;
    // xattr -r -d deletes the quarantine attribute from the path and everything below it. The path
    // is passed as a single argument, so spaces in it need no quoting.
    shell.Execute({"sudo", "-S", "xattr", "-r", "-d", "com.apple.quarantine", appPath}, input);
    // Overwrites the local copy of the password with NULs once the command has returned.
    input.assign(input.size(), '\0');
    dialog.AdminPasswordEdit().SetValue("");
  }
  // The application quits whether OK or Cancel was pressed, and whatever the command's outcome.
  fw::Quit(0);
}

}  // namespace ViewConst
