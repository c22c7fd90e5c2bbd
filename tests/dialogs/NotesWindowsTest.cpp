/*
 * Checks the two notes windows, the plain-text LicenseAgreementWindow and the HTML THtmlNotesDlg.
 * It covers their designed sizes and controls, how those controls move when the window is resized,
 * and how the keyboard moves the focus and presses buttons while each window is modal. Each modal
 * test queues steps on a ScriptedUser before calling ShowModal, and the steps run once the window
 * is up. One step must press a button so that ShowModal returns and fBtnName names that button.
 * Keys go to whichever widget holds Qt's focus, after the test waits for the window to become
 * active, and a last test dresses both windows with installer text and keeps screenshots.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QTest>
#include <QTextBrowser>
#include <string>
#include <vector>

#include "library/LicenseAgreementWindow.h"
#include "library/THtmlNotesDlg.h"
#include "tests/dialogs/DialogDesign.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempFolder.h"

namespace {

using dialogtest::ControlDesign;

// The minimum size equals the design size, so the user can enlarge the window but never shrink it
// below 690 by 410.
TEST(LicenseAgreementWindow, FreshWindowHasItsDesign) {
  LicenseAgreementWindow window;
  EXPECT_EQ(window.Title(), "License Agreement");
  EXPECT_EQ(window.Width(), 690);
  EXPECT_EQ(window.Height(), 410);
  EXPECT_TRUE(window.Resizable());
  EXPECT_EQ(window.MinimumWidth(), 690);
  EXPECT_EQ(window.MinimumHeight(), 410);
  EXPECT_FALSE(window.HasCloseButton());
  dialogtest::ExpectControls(window, {
                                         {"AgreementEdit", {20, 14, 650, 344}, "", false, false, 1},
                                         {"QuitBtn", {498, 370, 80, 20}, "Quit", false, false, 2},
                                         {"OKBtn", {590, 370, 80, 20}, "I Agree", true, false, 3},
                                     });
  // The agreement area is read-only yet accepts tabs, so a Tab typed there stays in the text
  // instead of moving the focus, which the keyboard test relies on.
  EXPECT_TRUE(window.AgreementEdit().ReadOnly());
  EXPECT_TRUE(window.AgreementEdit().AcceptTabs());
  // fBtnName stays empty until a button ends the modal; the keyboard tests read it afterwards.
  EXPECT_EQ(window.fBtnName, "");
}

// Unlike the license window, the minimum here is only 64 by 64, far below the 762 by 511 design,
// and the viewer runs edge to edge across the top.
TEST(THtmlNotesDlg, FreshWindowHasItsDesign) {
  THtmlNotesDlg window;
  EXPECT_EQ(window.Width(), 762);
  EXPECT_EQ(window.Height(), 511);
  EXPECT_TRUE(window.Resizable());
  EXPECT_EQ(window.MinimumWidth(), 64);
  EXPECT_EQ(window.MinimumHeight(), 64);
  EXPECT_FALSE(window.HasCloseButton());
  dialogtest::ExpectControls(window, {
                                         {"MyHTMLViewer", {0, 0, 762, 460}, "", false, false, 0},
                                         {"ContinueBtn", {642, 472, 100, 22}, "Continue", true, false, 1},
                                         {"QuitBtn", {530, 472, 100, 22}, "Quit", false, true, 2},
                                     });
  EXPECT_EQ(window.fBtnName, "");
}

// Text, then the two buttons, at each size.
struct Resize {
  const char* name;
  int width, height;
  // Each entry of places is left, top, width and height of one control, in the order the test
  // lists the control names.
  std::vector<std::vector<int>> places;
};

// Enlarging adds the same amount to the text's size and to the buttons' left and top. At 890 by
// 610, which is 200 more each way than 690 by 410, the text grows from 650 by 344 to 850 by 544
// and Quit moves from 498,370 to 698,570.
TEST(NotesWindows, TheTextGrowsWithTheWindowAndTheButtonsKeepToTheCorner) {
  const Resize plain[] = {
      {"enlarged", 890, 610, {{20, 14, 850, 544}, {698, 570, 80, 20}, {790, 570, 80, 20}}},
      {"below the minimum", 500, 300, {{20, 14, 650, 344}, {498, 370, 80, 20}, {590, 370, 80, 20}}},
  };
  for (const auto& r : plain) {
    SCOPED_TRACE(std::string("plain text, ") + r.name);
    LicenseAgreementWindow window;
    window.Show();
    // The Qt widget is resized directly, and processEvents lets the layout react before the places
    // are read.
    window.Widget()->resize(r.width, r.height);
    QCoreApplication::processEvents();
    // Asking for 500 by 300 leaves the design places, since the minimum keeps the window at 690 by
    // 410.
    EXPECT_EQ(dialogtest::Places(window, {"AgreementEdit", "QuitBtn", "OKBtn"}), r.places);
  }
  // The HTML window keeps the buttons' distance to the right and bottom edges even when that
  // pushes them off the left. At 64 by 64, Continue sits at 64 - 120 = -56 and Quit at 64 - 232 =
  // -168, both with top 64 - 39 = 25, and the viewer shrinks to 64 - 51 = 13 high.
  const Resize html[] = {
      {"enlarged", 862, 611, {{0, 0, 862, 560}, {742, 572, 100, 22}, {630, 572, 100, 22}}},
      {"at its minimum", 64, 64, {{0, 0, 64, 13}, {-56, 25, 100, 22}, {-168, 25, 100, 22}}},
      {"below the minimum", 40, 40, {{0, 0, 64, 13}, {-56, 25, 100, 22}, {-168, 25, 100, 22}}},
  };
  // At 40 by 40 the window is held at its 64 by 64 minimum, so the places match the minimum case.
  for (const auto& r : html) {
    SCOPED_TRACE(std::string("HTML, ") + r.name);
    THtmlNotesDlg window;
    window.Show();
    window.Widget()->resize(r.width, r.height);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogtest::Places(window, {"MyHTMLViewer", "ContinueBtn", "QuitBtn"}), r.places);
  }
}

// Lowering the height by 200 moves the buttons up by 200 and shrinks the text from 344 to 144. The
// new height of 210 becomes the minimum height, while the minimum width stays at 690.
TEST(LicenseAgreementWindow, ACallersLowerHeightTakesEffectAndBoundsTheUsersResizing) {
  LicenseAgreementWindow window;
  window.SetHeight(window.Height() - 200);
  EXPECT_EQ(window.Height(), 210);
  EXPECT_EQ(window.MinimumHeight(), 210);
  EXPECT_EQ(window.MinimumWidth(), 690);
  EXPECT_EQ(dialogtest::Places(window, {"AgreementEdit", "QuitBtn", "OKBtn"}),
            (std::vector<std::vector<int>>{{20, 14, 650, 144}, {498, 170, 80, 20}, {590, 170, 80, 20}}));
  window.Show();
  // A resize to 600 by 150 is clamped by those minimums back to 690 by 210.
  window.Widget()->resize(600, 150);
  QCoreApplication::processEvents();
  EXPECT_EQ(window.Width(), 690);
  EXPECT_EQ(window.Height(), 210);
}

// The plain-text area shows the tags and the line feed literally instead of rendering them; the
// scripted user records what the window shows before pressing I Agree.
TEST(LicenseAgreementWindow, MarkupAndLineFeedsShowAsWritten) {
  LicenseAgreementWindow window;
  const std::string text = "<b>Terms</b> <html-ish>\nSecond line";
  window.AgreementEdit().SetText(text);
  testsupport::ScriptedUser user;
  user.Press("OKBtn");
  window.ShowModal();
  // Exactly one window appeared during the modal.
  ASSERT_EQ(user.Seen().size(), 1u);
  EXPECT_TRUE(user.Seen()[0].Shows(text));
}

// A key as a person types it, with its modifiers.
struct Chord {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
const Chord kTab{Qt::Key_Tab};
const Chord kShiftTab{Qt::Key_Tab, Qt::ShiftModifier};
const Chord kBacktab{Qt::Key_Backtab, Qt::ShiftModifier};  // Shift-Tab as the X keyboard sends it
const Chord kCtrlTab{Qt::Key_Tab, Qt::ControlModifier};
// Control-Shift-Tab is sent as Backtab, matching the way Shift-Tab arrives in kBacktab.
const Chord kCtrlShiftTab{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier};
const Chord kSpace{Qt::Key_Space};
const Chord kReturn{Qt::Key_Return};
const Chord kEscape{Qt::Key_Escape};

// The chord goes where a person's keys arrive: to whatever control has the focus.
testsupport::ScriptedUser::Step Type(Chord chord) {
  // The focus is looked up when the step runs, not when it is queued, so the earlier keys decide
  // where this one lands.
  return [chord](fw::Window& window) {
    QWidget* focus = QApplication::focusWidget();
    // The focused widget must belong to this window; otherwise the failure is recorded and the
    // window hidden, so the key is never typed into another window.
    if (focus == nullptr || focus->window() != window.Widget()) {
      ADD_FAILURE() << "no control of the window has the focus";
      window.Hide();
      return;
    }
    QTest::keyClick(focus, chord.key, chord.modifiers);
  };
}

// The window manager activates a modal after it is shown; keys reach it only then.
void AwaitActive(fw::Window& window) { EXPECT_TRUE(QTest::qWaitForWindowActive(window.Widget())); }

// quitHidden hides the Quit button before the window is shown, keys are typed in order, and
// pressed names the button fBtnName must hold afterwards.
struct KeyboardCase {
  const char* name;
  bool quitHidden;
  std::vector<Chord> keys;
  const char* pressed;
};

// Tab is text in the area; Control-Tab and Shift-Tab still take the focus to the buttons, where
// the keyboard presses them. Escape ends nothing: the window has no cancel button.
TEST(LicenseAgreementWindow, TheKeyboardLeavesTheTextAndPressesEitherButton) {
  // Control-Tab from the text reaches Quit first and then I Agree, while Shift-Tab goes backwards
  // from the text to the last button. Return presses the default I Agree even while Quit has the
  // focus.
  const KeyboardCase cases[] = {
      {"Control-Tab, Space", false, {kCtrlTab, kSpace}, "QuitBtn"},
      {"Tab stays in the text, Control-Tab", false, {kTab, kTab, kCtrlTab, kSpace}, "QuitBtn"},
      {"Control-Tab on to the accept button", false, {kCtrlTab, kCtrlTab, kSpace}, "OKBtn"},
      {"Control-Tab, then Tab", false, {kCtrlTab, kTab, kSpace}, "OKBtn"},
      {"Shift-Tab back to the last button", false, {kShiftTab, kSpace}, "OKBtn"},
      {"Shift-Tab twice", false, {kShiftTab, kShiftTab, kSpace}, "QuitBtn"},
      {"Backtab", false, {kBacktab, kSpace}, "OKBtn"},
      {"Control-Shift-Tab", false, {kCtrlShiftTab, kSpace}, "OKBtn"},
      {"Escape does nothing", false, {kEscape, kCtrlTab, kSpace}, "QuitBtn"},
      {"Return on Quit presses the default", false, {kCtrlTab, kReturn}, "OKBtn"},
      {"Quit hidden: Control-Tab", true, {kCtrlTab, kSpace}, "OKBtn"},
      {"Quit hidden: Shift-Tab", true, {kShiftTab, kSpace}, "OKBtn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LicenseAgreementWindow window;
    window.AgreementEdit().SetText("Terms\n\tindented");
    // Hiding Quit takes it out of the focus order, so in the Quit-hidden cases both directions
    // land on I Agree.
    window.QuitBtn().SetVisible(!c.quitHidden);
    testsupport::ScriptedUser user;
    // The first step waits for activation and checks that the agreement area starts with the
    // focus, so every chord begins from the text.
    user.Then([](fw::Window& w) {
      AwaitActive(w);
      EXPECT_EQ(QApplication::focusWidget(), static_cast<LicenseAgreementWindow&>(w).AgreementEdit().Widget());
    });
    for (const Chord& chord : c.keys) user.Then(Type(chord));
    window.ShowModal();
    EXPECT_EQ(window.fBtnName, c.pressed);
    // The text is read-only, so the typed Tabs and Space leave it unchanged.
    EXPECT_EQ(window.AgreementEdit().Text(), "Terms\n\tindented");
  }
}

// The page's links take Tab before the buttons do; neither traps the focus.
TEST(THtmlNotesDlg, TheKeyboardLeavesThePageAndPressesEitherButton) {
  // The first Tab or Shift-Tab reaches the link and the second reaches the nearest button in that
  // direction: Continue going forward, Quit going backward.
  const KeyboardCase cases[] = {
      {"Tab past the link", false, {kTab, kTab, kSpace}, "ContinueBtn"},
      {"Shift-Tab past the link", false, {kShiftTab, kShiftTab, kSpace}, "QuitBtn"},
  };
  testsupport::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    THtmlNotesDlg window;
    window.MyHTMLViewer().LoadPage("<html><p>Read <a href=\"https://example.test/\">the terms</a>.</p></html>",
                                   fw::FolderItem(testsupport::SystemPath(folder.Path() / "page")));
    testsupport::ScriptedUser user;
    user.Then(AwaitActive);
    for (const Chord& chord : c.keys) user.Then(Type(chord));
    window.ShowModal();
    EXPECT_EQ(window.fBtnName, c.pressed);
  }
}

TEST(THtmlNotesDlg, ShowsThePageRendered) {
  testsupport::TempFolder folder;
  THtmlNotesDlg window;
  window.MyHTMLViewer().LoadPage("<html><body><h1>Read me</h1><p>First <b>bold</b></p></body></html>",
                                 fw::FolderItem(testsupport::SystemPath(folder.Path() / "page")));
  // Text returns the rendered text, with the tags dropped and the heading and paragraph on
  // separate lines.
  EXPECT_EQ(window.MyHTMLViewer().Text(), "Read me\nFirst bold");
}

// Dressed as the installer dresses them, kept for a person to look at.
TEST(NotesWindows, ScreenshotsOfTheDressedWindows) {
  // Forty tab-indented numbered notes make the text long enough to wrap and scroll in the area.
  std::string notes = "Welcome to Sample Product 2.0.\n\nBefore you install:\n";
  for (int i = 1; i <= 40; ++i)
    notes += "\t" + std::to_string(i) +
             ". Read this numbered note, which is long enough to wrap at the width "
             "of the text area, <b>tags</b> and all.\n";
  LicenseAgreementWindow plain;
  plain.SetTitle("Pre-Installation Notes");
  plain.QuitBtn().SetCaption("Quit");
  plain.OKBtn().SetCaption("OK");
  plain.AgreementEdit().SetText(notes);

  testsupport::TempFolder folder;
  THtmlNotesDlg html;
  html.SetTitle("License Agreement");
  html.QuitBtn().SetCaption("Quit");
  html.ContinueBtn().SetCaption("I Agree");
  html.MyHTMLViewer().LoadPage(
      "<HTML><body><h2>License Agreement</h2><p>Please read this agreement <i>carefully</i>.</p>"
      "<ol><li>You may install the product on one machine.</li><li>See "
      "<a href=\"https://example.test/terms\">the full terms</a>.</li></ol>"
      "<img src=\"http://127.0.0.1:9/never.png\"></body></HTML>",
      fw::FolderItem(testsupport::SystemPath(folder.Path() / "page")));

  // Steps run in queue order across both modals. The first screenshot and the OK press go to the
  // plain window and the rest to the HTML window, so the two ShowModal calls must stay in this
  // order.
  testsupport::ScriptedUser user;
  user.Then([](fw::Window& w) { testsupport::KeepScreenshot(w, "plain-text-notes-window"); })
      .Press("OKBtn")
      .Then([](fw::Window& w) { testsupport::KeepScreenshot(w, "html-notes-window"); })
      .Press("ContinueBtn");
  plain.ShowModal();
  html.ShowModal();
}

}  // namespace
