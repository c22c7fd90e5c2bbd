#pragma once
#include <cstdint>
#include <string>

#include "framework/ui/PushButton.h"
#include "framework/ui/ToggleButtons.h"
#include "framework/ui/Window.h"

// The dialog that offers up to ten install choices as one radio group, rows 0 to 9 of the
// control array "ChoiceRadio", above Quit and Continue. Continue stores "OKBtn" in fBtnName,
// Quit stores "Quit"; either hides the dialog, which ends the caller's modal wait.
class TChoiceDlg : public fw::Window {
 public:
  TChoiceDlg();

  // Window building.
  void Layout();
  void CreateControls();
  void _CreateControls0();

  // Controls. A row index outside 0 to 9 gives no row.
  fw::RadioButton* ChoiceRadio(int64_t index) const;
  fw::PushButton& QuitBtn() const { return ControlAs<fw::PushButton>("QuitBtn"); }
  fw::PushButton& ContinueBtn() const { return ControlAs<fw::PushButton>("ContinueBtn"); }

  // Control handlers.
  void QuitBtn_Action(fw::PushButton& sender);
  void ContinueBtn_Action(fw::PushButton& sender);

  // "OKBtn" after Continue, "Quit" after Quit; empty until then.
  std::string fBtnName = "";
};
