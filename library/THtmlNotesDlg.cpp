/*
 * Builds the HTML notes window in code, with a resizable page above Continue and Quit buttons.
 * Each button's handler records the button's control name and hides the window.
 */
#include "library/THtmlNotesDlg.h"

#include "framework/ui/Application.h"

THtmlNotesDlg::THtmlNotesDlg() {
  Layout();
  CreateControls();
}

void THtmlNotesDlg::Layout() {
  // The application's menu bar is attached only when an application object exists.
  if (fw::TheApplication() != nullptr) SetMenuBar(fw::TheApplication()->GetMenuBar());
  SetSize(762, 511);
  SetMinimumSize(64, 64);
  SetMaximumSize(32000, 32000);
  SetResizable(true);
  // Without a close button, the window can only be dismissed through its two buttons.
  SetHasCloseButton(false);
}

void THtmlNotesDlg::CreateControls() { _CreateControls0(); }

// The Edit menu's items are left to the page, which handles none of them: the window gives
// them no effect of its own.
void THtmlNotesDlg::_CreateControls0() {
  auto& viewer = AddControl<fw::HTMLViewer>("MyHTMLViewer");
  viewer.SetBounds(0, 0, 762, 460);
  // Locked on all four sides, the page grows with the window, while the buttons, locked right and
  // bottom, stay in the lower-right corner.
  viewer.SetLocks(true, true, true, true);
  viewer.SetTabIndex(0);

  auto& next = AddControl<fw::PushButton>("ContinueBtn");
  next.SetBounds(642, 472, 100, 22);
  next.SetLocks(false, false, true, true);
  next.SetCaption("Continue");
  next.SetDefault(true);
  next.SetTabIndex(1);
  // The lambda holds a reference to the button owned by the window, so it is valid only while the
  // window lives.
  next.Action = [this, &next] { ContinueBtn_Action(next); };

  auto& quit = AddControl<fw::PushButton>("QuitBtn");
  quit.SetBounds(530, 472, 100, 22);
  quit.SetLocks(false, false, true, true);
  quit.SetCaption("Quit");
  quit.SetCancel(true);
  quit.SetTabIndex(2);
  quit.Action = [this, &quit] { QuitBtn_Action(quit); };
}

void THtmlNotesDlg::ContinueBtn_Action(fw::PushButton& sender) { EndWith(sender); }
void THtmlNotesDlg::QuitBtn_Action(fw::PushButton& sender) { EndWith(sender); }

void THtmlNotesDlg::EndWith(const fw::PushButton& pressed) {
  // Stores the control name, not the caption, so callers compare against "ContinueBtn" or
  // "QuitBtn".
  fBtnName = pressed.Name();
  Hide();
}
