// Rules every window design keeps, checked over every window class of the system.
#include <gtest/gtest.h>

#include <QWidget>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "choices/TChoiceDlg.h"
#include "choices/TOptionsDlg.h"
#include "framework/ui/MsgBox.h"
#include "framework/ui/PushButton.h"
#include "framework/ui/Window.h"
#include "http/HttpProgress.h"
#include "library/LicenseAgreementWindow.h"
#include "library/MessageModal.h"
#include "library/THtmlNotesDlg.h"
#include "library/YesNoDialog.h"
#include "tests/support/ScriptedUser.h"
#include "window/MorvexWindow.h"

namespace {

using Check = std::function<void(fw::Window&)>;

// A window class made as its users make it, handed to a check while it exists (a modal one
// while it is up). A new window class joins the list with one line.
struct WindowFactory {
  const char* name;
  std::function<void(const Check&)> with;
};

template <class W>
void WithNew(const Check& check) {
  W window;
  check(window);
}

void WithMessageBox(const std::string& text, const Check& check) {
  testsupport::ScriptedUser user;
  user.Then(check).Press("OK");
  fw::MsgBox(text);
}

const std::vector<WindowFactory>& EveryWindowClass() {
  static const std::vector<WindowFactory> factories = {
      {"main window", [](const Check& check) { check(MorvexWindow::Instance()); }},
      {"message window", WithNew<MessageModal>},
      {"yes/no window", WithNew<YesNoDialog>},
      {"plain-text notes window", WithNew<LicenseAgreementWindow>},
      {"HTML notes window", WithNew<THtmlNotesDlg>},
      {"transfer wait window", WithNew<THttpProgress>},
      {"choice dialog", WithNew<TChoiceDlg>},
      {"options dialog", WithNew<TOptionsDlg>},
      {"message box", [](const Check& check) { WithMessageBox("Installation Failed", check); }},
      {"message box with a long text",
       [](const Check& check) { WithMessageBox(std::string(20000, 'W') + " " + std::string(5000, 'x'), check); }},
  };
  return factories;
}

void CheckDesign(fw::Window& window) {
  std::set<int> tabIndexes;
  int defaults = 0;
  int cancels = 0;
  for (const auto& control : window.Controls()) {
    SCOPED_TRACE(control->Name());
    EXPECT_GE(control->Left(), 0);
    EXPECT_GE(control->Top(), 0);
    EXPECT_LE(control->Left() + control->Width(), window.Width());
    EXPECT_LE(control->Top() + control->Height(), window.Height());
    // Controls that take no focus (labels, canvases) may share a tab index; the others may not.
    if (control->Widget()->focusPolicy() & Qt::TabFocus) {
      EXPECT_TRUE(tabIndexes.insert(control->TabIndex()).second) << "tab index " << control->TabIndex() << " twice";
    }
    if (auto* button = dynamic_cast<fw::PushButton*>(control.get())) {
      if (button->Default()) {
        ++defaults;
        EXPECT_TRUE(button->Visible() && button->Enabled()) << "Return would press nothing";
      }
      if (button->Cancel()) ++cancels;
    }
  }
  EXPECT_LE(defaults, 1);
  EXPECT_LE(cancels, 1);
}

TEST(WindowDesign, EveryWindowKeepsItsControlsInsideAndItsKeyRolesUnique) {
  for (const auto& factory : EveryWindowClass()) {
    SCOPED_TRACE(factory.name);
    bool checked = false;
    factory.with([&checked](fw::Window& window) {
      checked = true;
      CheckDesign(window);
    });
    EXPECT_TRUE(checked);
  }
}

}  // namespace
