/*
 * Builds the notes window in code: the window's frame and title first, then a read-only text and
 * two buttons. Both button handlers end in EndWith, so either press ends the window's use the same
 * way.
 */
#include "library/LicenseAgreementWindow.h"

#include "framework/ui/Application.h"

LicenseAgreementWindow::LicenseAgreementWindow() {
  Layout();
  CreateControls();
}

void LicenseAgreementWindow::Layout() {
  // The menu bar is shared only when an application exists, so building the window never
  // dereferences a null application.
  if (fw::TheApplication() != nullptr) SetMenuBar(fw::TheApplication()->GetMenuBar());
  SetSize(690, 410);
  SetMinimumSize(690, 410);
  SetMaximumSize(32000, 32000);
  SetResizable(true);
  SetTitle("License Agreement");
  SetHasCloseButton(false);
}

void LicenseAgreementWindow::CreateControls() { _CreateControls0(); }

void LicenseAgreementWindow::_CreateControls0() {
  auto& edit = AddControl<fw::TextArea>("AgreementEdit");
  edit.SetBounds(20, 14, 650, 344);
  // All four locks are set on the text while the buttons set only the last two, so the text and
  // the buttons behave differently when the window is resized.
  edit.SetLocks(true, true, true, true);
  edit.SetReadOnly(true);
  edit.SetAcceptTabs(true);
  edit.SetText("");
  edit.SetTabIndex(1);

  auto& quit = AddControl<fw::PushButton>("QuitBtn");
  quit.SetBounds(498, 370, 80, 20);
  quit.SetLocks(false, false, true, true);
  quit.SetCaption("Quit");
  quit.SetTabIndex(2);
  quit.Action = [this, &quit] { QuitBtn_Action(quit); };

  auto& ok = AddControl<fw::PushButton>("OKBtn");
  ok.SetBounds(590, 370, 80, 20);
  ok.SetLocks(false, false, true, true);
  ok.SetCaption("I Agree");
  ok.SetDefault(true);
  ok.SetTabIndex(3);
  ok.Action = [this, &ok] { OKBtn_Action(ok); };
}

void LicenseAgreementWindow::QuitBtn_Action(fw::PushButton& sender) { EndWith(sender); }
void LicenseAgreementWindow::OKBtn_Action(fw::PushButton& sender) { EndWith(sender); }

void LicenseAgreementWindow::EndWith(const fw::PushButton& pressed) {
  // The control name is stored, not the caption, so the answer stays "OKBtn" although that button
  // reads "I Agree".
  fBtnName = pressed.Name();
  Hide();
}
