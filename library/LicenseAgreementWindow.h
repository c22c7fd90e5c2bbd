#pragma once
#include <string>

#include "framework/ui/PushButton.h"
#include "framework/ui/TextArea.h"
#include "framework/ui/Window.h"

// The plain-text notes window: a read-only text above a quit and an accept button. A press
// stores the button's control name ("QuitBtn" or "OKBtn") in fBtnName and hides the window,
// which ends the caller's modal wait.
class LicenseAgreementWindow : public fw::Window {
 public:
  LicenseAgreementWindow();

  // Window building.
  void Layout();
  void CreateControls();
  void _CreateControls0();

  // Controls.
  fw::TextArea& AgreementEdit() const { return ControlAs<fw::TextArea>("AgreementEdit"); }
  fw::PushButton& QuitBtn() const { return ControlAs<fw::PushButton>("QuitBtn"); }
  fw::PushButton& OKBtn() const { return ControlAs<fw::PushButton>("OKBtn"); }

  // Control handlers.
  void QuitBtn_Action(fw::PushButton& sender);
  void OKBtn_Action(fw::PushButton& sender);

  // The control name of the button that hid the window.
  std::string fBtnName = "";

 private:
  void EndWith(const fw::PushButton& pressed);
};
