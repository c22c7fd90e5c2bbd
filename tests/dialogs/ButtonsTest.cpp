/*
 * Checks that three dialogs record which button answered them, and that only the right actions
 * close them. Each Dialog entry pairs a factory with a reader of that window's fBtnName. Each test
 * makes a fresh window, gives a ScriptedUser the steps to run once the dialog is up, calls
 * ShowModal, and then checks visibility and the stored name. The cases cover button presses,
 * Return, Escape and a window-manager close, a click after the answer, and a hidden QuitBtn.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/LicenseAgreementWindow.h"
#include "library/THtmlNotesDlg.h"
#include "library/YesNoDialog.h"
#include "tests/support/ScriptedUser.h"

namespace {

// The three dialogs that answer with the pressed button's control name.
struct Dialog {
  // Used only to label failures in SCOPED_TRACE.
  const char* kind;
  std::function<std::unique_ptr<fw::Window>()> make;
  std::function<std::string(const fw::Window&)> result;
};

template <class W>
Dialog Of(const char* kind) {
  // The static_cast holds only because make and result come from the same W; pairing one entry's
  // factory with another's reader would read the wrong type.
  return {kind, [] { return std::make_unique<W>(); },
          [](const fw::Window& w) { return static_cast<const W&>(w).fBtnName; }};
}

const Dialog kNotes = Of<LicenseAgreementWindow>("plain-text notes");
const Dialog kHtml = Of<THtmlNotesDlg>("HTML notes");
const Dialog kConfirm = Of<YesNoDialog>("confirmation");

enum class Act { Press, Return, Escape, WindowManagerClose };
// Indexed by the Act value, so its order must follow the enum.
const char* const kActNames[] = {"press", "Return", "Escape", "window-manager close"};

void Do(fw::Window& window, Act act, const std::string& control) {
  switch (act) {
    case Act::Press: testsupport::PressControl(window, control); break;
    case Act::Return: testsupport::PressKey(window, Qt::Key_Return); break;
    case Act::Escape: testsupport::PressKey(window, Qt::Key_Escape); break;
    // Braces scope the QCloseEvent declared inside this case.
    case Act::WindowManagerClose: {
      QCloseEvent close;
      // Delivered straight to the widget as a title-bar close would be, without going through any
      // button.
      QCoreApplication::sendEvent(window.Widget(), &close);
      break;
    }
  }
}

TEST(DialogButtons, EachAnswerStoresTheControlNameAndOnlyButtonsEndTheWait) {
  struct Case {
    const Dialog& dialog;
    Act act;
    std::string control;   // for Press
    std::string expected;  // "" when the window must stay up; `other` then ends it
    std::string other;
  };
  // For example, kNotes with Escape expects "", so the window must stay up until QuitBtn is
  // pressed. kHtml with Escape answers QuitBtn at once.
  const Case cases[] = {
      {kNotes, Act::Press, "OKBtn", "OKBtn", ""},
      {kNotes, Act::Press, "QuitBtn", "QuitBtn", ""},
      {kNotes, Act::Return, "", "OKBtn", ""},
      {kNotes, Act::Escape, "", "", "QuitBtn"},
      {kNotes, Act::WindowManagerClose, "", "", "OKBtn"},
      {kHtml, Act::Press, "ContinueBtn", "ContinueBtn", ""},
      {kHtml, Act::Press, "QuitBtn", "QuitBtn", ""},
      {kHtml, Act::Return, "", "ContinueBtn", ""},
      {kHtml, Act::Escape, "", "QuitBtn", ""},
      {kHtml, Act::WindowManagerClose, "", "", "ContinueBtn"},
      {kConfirm, Act::Press, "OKBtn", "OKBtn", ""},
      {kConfirm, Act::Press, "CancelBtn", "CancelBtn", ""},
      {kConfirm, Act::Return, "", "OKBtn", ""},
      {kConfirm, Act::Escape, "", "", "CancelBtn"},
      {kConfirm, Act::WindowManagerClose, "", "", "CancelBtn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dialog.kind) + ": " + kActNames[static_cast<int>(c.act)] + " " + c.control);
    auto window = c.dialog.make();
    testsupport::ScriptedUser user;
    user.Then([&](fw::Window& w) {
      Do(w, c.act, c.control);
      // Checked right after the action: the window stays visible exactly when no answer is
      // expected.
      EXPECT_EQ(w.Visible(), c.expected.empty());
    });
    // Queued after the action so the second press ends the wait; otherwise ShowModal would have
    // nothing to return it.
    if (c.expected.empty()) user.Press(c.other);
    window->ShowModal();
    EXPECT_FALSE(window->Visible());
    EXPECT_EQ(c.dialog.result(*window), c.expected.empty() ? c.other : c.expected);
  }
}

TEST(DialogButtons, TheFirstAnswerStandsAClickAfterItChangesNothing) {
  struct Case {
    const Dialog& dialog;
    std::string first, second;
  };
  const Case cases[] = {
      {kNotes, "QuitBtn", "OKBtn"},
      {kHtml, "QuitBtn", "ContinueBtn"},
      {kConfirm, "CancelBtn", "OKBtn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialog.kind);
    auto window = c.dialog.make();
    testsupport::ScriptedUser user;
    user.Then([&](fw::Window& w) {
      testsupport::PressControl(w, c.first);
      // The second click comes after the first press has already answered, inside the same
      // scripted step.
      QTest::mouseClick(w.ControlByName(c.second)->Widget(), Qt::LeftButton);
    });
    window->ShowModal();
    // A further click after ShowModal has returned must not change the stored answer either.
    QTest::mouseClick(window->ControlByName(c.second)->Widget(), Qt::LeftButton);
    EXPECT_EQ(c.dialog.result(*window), c.first);
  }
}

TEST(DialogButtons, WithQuitHiddenTheAcceptButtonKeepsItsPlaceAndReturnStillAccepts) {
  // kConfirm is left out because its controls include no QuitBtn.
  for (const Dialog* dialog : {&kNotes, &kHtml}) {
    SCOPED_TRACE(dialog->kind);
    auto window = dialog->make();
    fw::Control* quit = window->ControlByName("QuitBtn");
    const std::string accept = dialog == &kNotes ? "OKBtn" : "ContinueBtn";
    // Taken before hiding QuitBtn so that any layout shift shows up.
    const int acceptLeft = window->ControlByName(accept)->Left();
    quit->SetVisible(false);
    testsupport::ScriptedUser user;
    // Escape comes first; since the result must still be the accept name, Escape must not answer
    // with the hidden Quit.
    user.Then([](fw::Window& w) { testsupport::PressKey(w, Qt::Key_Escape); }).Return();
    window->ShowModal();
    EXPECT_EQ(window->ControlByName(accept)->Left(), acceptLeft);
    EXPECT_EQ(dialog->result(*window), accept);
  }
}

}  // namespace
