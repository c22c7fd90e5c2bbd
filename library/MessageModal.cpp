/*
 * Builds the error window: a multi-line message label and three buttons whose captions are set to
 * "Btn1", "Btn2" and "Btn3" here. Each button's handler ends in EndWith. Instance hands out the
 * window through fw::ImplicitInstance, and DoShowModal shows any window modally.
 */
#include "library/MessageModal.h"

#include "framework/ui/ImplicitInstance.h"

MessageModal::MessageModal() {
  Layout();
  CreateControls();
}

MessageModal& MessageModal::Instance() { return fw::ImplicitInstance<MessageModal>(); }

void MessageModal::Layout() {
  SetSize(572, 243);
  SetTitle("Error Message");
  SetHasCloseButton(false);
}

void MessageModal::CreateControls() { _CreateControls0(); }

void MessageModal::_CreateControls0() {
  auto& btn2 = AddControl<fw::PushButton>("Btn2");
  btn2.SetBounds(380, 203, 80, 20);
  btn2.SetCaption("Btn2");
  btn2.SetTabIndex(0);
  btn2.Action = [this, &btn2] { Btn2_Action(btn2); };

  auto& text = AddControl<fw::Label>("MessageText");
  text.SetBounds(20, 14, 532, 177);
  text.SetText("Label:");
  text.SetMultiline(true);
  text.SetAlignment(fw::Label::Alignment::Left);
  text.SetTextColor(0, 0, 0);
  text.SetTextSize(12);
  text.SetTabIndex(1);

  auto& btn3 = AddControl<fw::PushButton>("Btn3");
  btn3.SetBounds(472, 203, 80, 20);
  btn3.SetCaption("Btn3");
  btn3.SetTabIndex(2);
  btn3.Action = [this, &btn3] { Btn3_Action(btn3); };

  // Tab indices run Btn2 0, the text 1, Btn3 2, then Btn1 4; no control takes index 3.
  auto& btn1 = AddControl<fw::PushButton>("Btn1");
  btn1.SetBounds(288, 203, 80, 20);
  btn1.SetCaption("Btn1");
  btn1.SetTabIndex(4);
  btn1.Action = [this, &btn1] { Btn1_Action(btn1); };

}

void MessageModal::Btn2_Action(fw::PushButton& sender) { EndWith(sender); }
void MessageModal::Btn3_Action(fw::PushButton& sender) { EndWith(sender); }
void MessageModal::Btn1_Action(fw::PushButton& sender) { EndWith(sender); }

void MessageModal::EndWith(const fw::PushButton& pressed) {
  // Unlike the notes window, the caption is stored, so the answer is the button's visible text,
  // not its control name.
  fBtnName = pressed.Caption();
  Hide();
}

namespace ViewConst {

// Only forwards to the window's own ShowModal.
void DoShowModal(fw::Window& w) { w.ShowModal(); }

}  // namespace ViewConst
