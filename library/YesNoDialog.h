#pragma once
#include <string>

#include "framework/ui/Label.h"
#include "framework/ui/PushButton.h"
#include "framework/ui/Window.h"

// The confirmation dialog for replacing an existing destination folder: three lines of text
// (the last one the folder's path) above OK and Cancel. A press stores the button's control
// name ("OKBtn" or "CancelBtn") in fBtnName and hides the dialog, which ends the caller's
// modal wait.
class YesNoDialog : public fw::Window {
 public:
  YesNoDialog();

  // Window building.
  void Layout();
  void CreateControls();
  void _CreateControls0();

  // Controls.
  fw::PushButton& OKBtn() const { return ControlAs<fw::PushButton>("OKBtn"); }
  fw::PushButton& CancelBtn() const { return ControlAs<fw::PushButton>("CancelBtn"); }
  fw::Label& ConfirmLabel1() const { return ControlAs<fw::Label>("ConfirmLabel1"); }
  fw::Label& ConfirmLabel2() const { return ControlAs<fw::Label>("ConfirmLabel2"); }
  fw::Label& ConfirmLabel3() const { return ControlAs<fw::Label>("ConfirmLabel3"); }

  // Control handlers.
  void OKBtn_Action(fw::PushButton& sender);
  void CancelBtn_Action(fw::PushButton& sender);

  // The control name of the button that hid the dialog.
  std::string fBtnName = "";

 private:
  void EndWith(const fw::PushButton& pressed);
};
