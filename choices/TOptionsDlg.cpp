/*
 * Builds the options dialog on the same shared design as the choice dialog. Here Quit and Continue
 * are added first, at tab indexes 0 and 1, and then ten check boxes of the control array
 * "OptionCheckBox" are added. Both handlers store a button name in fBtnName and hide the window.
 */
#include "choices/TOptionsDlg.h"

#include "choices/PickDialogDesign.h"

TOptionsDlg::TOptionsDlg() {
  Layout();
  CreateControls();
}

void TOptionsDlg::Layout() { PickDialogDesign::ApplyWindowDesign(*this, "Select Options"); }

void TOptionsDlg::CreateControls() { _CreateControls0(); }

void TOptionsDlg::_CreateControls0() {
  auto& quit = AddControl<fw::PushButton>("QuitBtn");
  PickDialogDesign::DesignQuitBtn(quit, 0);
  quit.Action = [this, &quit] { QuitBtn_Action(quit); };

  auto& proceed = AddControl<fw::PushButton>("ContinueBtn");
  PickDialogDesign::DesignContinueBtn(proceed, 1);
  proceed.Action = [this, &proceed] { ContinueBtn_Action(proceed); };

  for (int i = 0; i < static_cast<int>(PickLists::kRows); ++i)
    PickDialogDesign::DesignRow(AddControl<fw::CheckBox>("OptionCheckBox", i), i + 2);
}

fw::CheckBox* TOptionsDlg::OptionCheckBox(int64_t index) const {
  return PickDialogDesign::RowOf<fw::CheckBox>(*this, "OptionCheckBox", index);
}

void TOptionsDlg::QuitBtn_Action(fw::PushButton&) {
  fBtnName = "Quit";
  Hide();
}

void TOptionsDlg::ContinueBtn_Action(fw::PushButton&) {
  fBtnName = "OKBtn";
  Hide();
}
