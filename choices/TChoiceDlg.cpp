/*
 * Builds the choice dialog. It applies the shared window design, then adds ten radio rows of the
 * control array "ChoiceRadio" with tab indexes 0 to 9, then Quit at tab 10 and Continue at tab 11.
 * Each button's handler records its name in fBtnName and hides the window. ChoiceRadio looks a row
 * up by its index and gives nothing for one outside the rows.
 */
#include "choices/TChoiceDlg.h"

#include "choices/PickDialogDesign.h"

TChoiceDlg::TChoiceDlg() {
  Layout();
  CreateControls();
}

void TChoiceDlg::Layout() { PickDialogDesign::ApplyWindowDesign(*this, "Pick One Choice"); }

void TChoiceDlg::CreateControls() { _CreateControls0(); }

void TChoiceDlg::_CreateControls0() {
  for (int i = 0; i < static_cast<int>(PickLists::kRows); ++i)
    PickDialogDesign::DesignRow(AddControl<fw::RadioButton>("ChoiceRadio", i), i);

  auto& quit = AddControl<fw::PushButton>("QuitBtn");
  PickDialogDesign::DesignQuitBtn(quit, 10);
  quit.Action = [this, &quit] { QuitBtn_Action(quit); };

  auto& proceed = AddControl<fw::PushButton>("ContinueBtn");
  PickDialogDesign::DesignContinueBtn(proceed, 11);
  proceed.Action = [this, &proceed] { ContinueBtn_Action(proceed); };
}

fw::RadioButton* TChoiceDlg::ChoiceRadio(int64_t index) const {
  return PickDialogDesign::RowOf<fw::RadioButton>(*this, "ChoiceRadio", index);
}

void TChoiceDlg::QuitBtn_Action(fw::PushButton&) {
  fBtnName = "Quit";
  Hide();
}

void TChoiceDlg::ContinueBtn_Action(fw::PushButton&) {
  fBtnName = "OKBtn";
  Hide();
}
