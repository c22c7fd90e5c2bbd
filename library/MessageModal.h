#pragma once
#include <string>

#include "framework/ui/Label.h"
#include "framework/ui/PushButton.h"
#include "framework/ui/Window.h"

// The library's general message window: a text and three buttons whose captions, roles and
// visibility the caller sets before showing it. A press stores the button's caption in
// fBtnName and hides the window, which ends the caller's modal wait.
class MessageModal : public fw::Window {
 public:
  MessageModal();

  // The one window shared by the error and information messages, made on first use; a use
  // finds whatever title, text and buttons the previous use left.
  static MessageModal& Instance();

  // Window building.
  void Layout();
  void CreateControls();
  void _CreateControls0();

  // Controls.
  fw::PushButton& Btn2() const { return ControlAs<fw::PushButton>("Btn2"); }
  fw::Label& MessageText() const { return ControlAs<fw::Label>("MessageText"); }
  fw::PushButton& Btn3() const { return ControlAs<fw::PushButton>("Btn3"); }
  fw::PushButton& Btn1() const { return ControlAs<fw::PushButton>("Btn1"); }

  // Control handlers.
  void Btn2_Action(fw::PushButton& sender);
  void Btn3_Action(fw::PushButton& sender);
  void Btn1_Action(fw::PushButton& sender);

  // The caption of the button that last hid the window.
  std::string fBtnName = "";

 private:
  void EndWith(const fw::PushButton& pressed);
};

namespace ViewConst {

// Shows `w` modally; returns once it has been hidden.
void DoShowModal(fw::Window& w);

}  // namespace ViewConst
