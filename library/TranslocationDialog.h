#pragma once
#include <string>

#include "framework/ui/Label.h"
#include "framework/ui/PushButton.h"
#include "framework/ui/TextField.h"
#include "framework/ui/Window.h"

// Offered when the installer runs from a translocated location: asks for the path of the
// application bundle and an administrator password. A press stores the button's control name
// in fBtnName and hides the window, which ends the caller's modal wait.
class TGatekeeperTranslocationDlg : public fw::Window {
 public:
  TGatekeeperTranslocationDlg();

  // Window building.
  void Layout();
  void CreateControls();
  void _CreateControls0();

  // Controls.
  fw::Label& Label1() const { return ControlAs<fw::Label>("Label1"); }
  fw::Label& Label2() const { return ControlAs<fw::Label>("Label2"); }
  fw::Label& Label3() const { return ControlAs<fw::Label>("Label3"); }
  fw::TextField& AppPathEdit() const { return ControlAs<fw::TextField>("AppPathEdit"); }
  fw::TextField& AdminPasswordEdit() const { return ControlAs<fw::TextField>("AdminPasswordEdit"); }
  fw::PushButton& CancelBtn() const { return ControlAs<fw::PushButton>("CancelBtn"); }
  fw::PushButton& OKBtn() const { return ControlAs<fw::PushButton>("OKBtn"); }

  // Control handlers.
  void CancelBtn_Action(fw::PushButton& sender);
  void OKBtn_Action(fw::PushButton& sender);

  std::string fBtnName = "";
};

namespace ViewConst {

// Shows the translocation dialog; after OK removes the quarantine below the typed path with the
// typed administrator password, which goes to sudo on its standard input only. Quits the
// application with status 0 after OK and Cancel alike.
void RunTranslocationDialog();

}  // namespace ViewConst
