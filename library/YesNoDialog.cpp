/*
 * Builds the folder-replacement confirmation. The constructor first sets the window's size and
 * title, then adds two buttons and three labels under the names the header's accessors look up.
 * Both button handlers finish in EndWith, which records the pressed button's name and hides the
 * window.
 */
#include "library/YesNoDialog.h"

#include "framework/ui/Application.h"

YesNoDialog::YesNoDialog() {
  Layout();
  CreateControls();
}

void YesNoDialog::Layout() {
  // Without an application, the window gets no menu bar.
  if (fw::TheApplication() != nullptr) SetMenuBar(fw::TheApplication()->GetMenuBar());
  SetSize(452, 155);
  SetTitle("Confirmation");
  SetHasCloseButton(false);
}

void YesNoDialog::CreateControls() { _CreateControls0(); }

void YesNoDialog::_CreateControls0() {
  auto& ok = AddControl<fw::PushButton>("OKBtn");
  ok.SetBounds(352, 115, 80, 20);
  ok.SetCaption("OK");
  ok.SetDefault(true);
  ok.SetTabIndex(0);
  ok.Action = [this, &ok] { OKBtn_Action(ok); };

  auto& cancel = AddControl<fw::PushButton>("CancelBtn");
  cancel.SetBounds(260, 115, 80, 20);
  cancel.SetCaption("Cancel");
  cancel.SetTabIndex(1);
  cancel.Action = [this, &cancel] { CancelBtn_Action(cancel); };

  // The labels share a left edge of 20 and a width of 412; only their top and height differ.
  const struct {
    const char* name;
    int top, height;
    const char* text;
  } labels[] = {
      {"ConfirmLabel1", 14, 20, "Destination folder already exists."},
      {"ConfirmLabel2", 37, 20, "Delete folder to continue?"},
      {"ConfirmLabel3", 61, 42, "Target Folder Path"},
  };
  for (const auto& design : labels) {
    auto& label = AddControl<fw::Label>(design.name);
    label.SetBounds(20, design.top, 412, design.height);
    label.SetText(design.text);
    label.SetAlignment(fw::Label::Alignment::Left);
    label.SetTextColor(0, 0, 0);
    // All three labels get the same tab index of 2.
    label.SetTabIndex(2);
  }
  // The path may need two lines; the dialog never grows for it.
  ConfirmLabel3().SetMultiline(true);
  // ConfirmLabel3 exists at this point because the loop above added it; the blue colour overrides
  // the loop's black.
  ConfirmLabel3().SetTextColor(0, 0, 255);
}

void YesNoDialog::OKBtn_Action(fw::PushButton& sender) { EndWith(sender); }
void YesNoDialog::CancelBtn_Action(fw::PushButton& sender) { EndWith(sender); }

void YesNoDialog::EndWith(const fw::PushButton& pressed) {
  // The name is stored before Hide, so a caller waiting modally can read it as soon as control
  // returns.
  fBtnName = pressed.Name();
  Hide();
}
