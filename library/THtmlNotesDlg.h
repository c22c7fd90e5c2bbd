#pragma once
#include <string>

#include "framework/ui/HTMLViewer.h"
#include "framework/ui/PushButton.h"
#include "framework/ui/Window.h"

// The HTML notes window: a page above a continue and a quit button. A press stores the
// button's control name ("ContinueBtn" or "QuitBtn") in fBtnName and hides the window, which
// ends the caller's modal wait.
class THtmlNotesDlg : public fw::Window {
 public:
  THtmlNotesDlg();

  // Window building.
  void Layout();
  void CreateControls();
  void _CreateControls0();

  // Controls.
  fw::HTMLViewer& MyHTMLViewer() const { return ControlAs<fw::HTMLViewer>("MyHTMLViewer"); }
  fw::PushButton& ContinueBtn() const { return ControlAs<fw::PushButton>("ContinueBtn"); }
  fw::PushButton& QuitBtn() const { return ControlAs<fw::PushButton>("QuitBtn"); }

  // Control handlers.
  void ContinueBtn_Action(fw::PushButton& sender);
  void QuitBtn_Action(fw::PushButton& sender);

  // The control name of the button that hid the window.
  std::string fBtnName = "";

 private:
  void EndWith(const fw::PushButton& pressed);
};
