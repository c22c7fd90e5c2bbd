/*
 * Tests the two pick dialogs: one has ten radio rows, the other ten check-box rows, and both have
 * Quit and Continue buttons. It covers the fresh layout and control order, row lookups outside the
 * array, which user actions end the modal wait and what each records, how the two kinds of row
 * respond to presses, the Tab order, and how help tags become tooltips. Modal runs are driven by a
 * ScriptedUser whose queued steps act on the shown dialog one after another.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "choices/TChoiceDlg.h"
#include "choices/TOptionsDlg.h"
#include "tests/dialogs/DialogDesign.h"
#include "tests/support/ScriptedUser.h"

namespace {

using dialogtest::ControlDesign;

// Makes ten rows of one name spaced 32 pixels apart from y 14, all captioned "Untitled", with tab
// indexes counting up from firstTabIndex; for example, options row 3 sits at y 110 with tab index
// 5.
std::vector<ControlDesign> Rows(const std::string& name, int firstTabIndex) {
  std::vector<ControlDesign> rows;
  for (int i = 0; i < 10; ++i)
    rows.push_back({name, {20, 14 + 32 * i, 300, 20}, "Untitled", false, false, i + firstTabIndex});
  return rows;
}

TEST(ChoiceDialogs, FreshDialogsHaveTheirDesignAndCreationOrder) {
  const ControlDesign quit{"QuitBtn", {148, 343, 80, 20}, "Quit", false, false, 0};
  const ControlDesign proceed{"ContinueBtn", {240, 343, 80, 20}, "Continue", true, false, 1};

  TChoiceDlg choices;
  EXPECT_EQ(choices.Title(), "Pick One Choice");
  // In the choice dialog the rows come first, so the buttons take indexes 10 and 11; in the
  // options dialog the buttons take 0 and 1 and the rows start at 2.
  auto expected = Rows("ChoiceRadio", 0);
  expected.push_back({quit.name, quit.bounds, quit.text, false, false, 10});
  expected.push_back({proceed.name, proceed.bounds, proceed.text, true, false, 11});
  dialogtest::ExpectControls(choices, expected);

  TOptionsDlg options;
  EXPECT_EQ(options.Title(), "Select Options");
  expected = {quit, proceed};
  for (const auto& row : Rows("OptionCheckBox", 2)) expected.push_back(row);
  dialogtest::ExpectControls(options, expected);

  for (const fw::Window* dialog : std::vector<const fw::Window*>{&choices, &options}) {
    EXPECT_EQ(dialog->Width(), 340);
    EXPECT_EQ(dialog->Height(), 383);
    EXPECT_FALSE(dialog->Resizable());
    EXPECT_FALSE(dialog->HasCloseButton());
  }
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(choices.ChoiceRadio(i)->Index(), i);
    EXPECT_FALSE(choices.ChoiceRadio(i)->Value());
    EXPECT_FALSE(options.OptionCheckBox(i)->Value());
    EXPECT_EQ(choices.ChoiceRadio(i)->HelpTag(), "");
  }
  // Nothing is recorded until a button ends the dialog's wait.
  EXPECT_EQ(choices.fBtnName, "");
  EXPECT_EQ(options.fBtnName, "");
}

TEST(ChoiceDialogs, ARowIndexOutsideTheArrayGivesNoRow) {
  TChoiceDlg choices;
  TOptionsDlg options;
  // The indexes cover both ends of the range and a value past 32 bits, which would wrap to 0 if
  // narrowed to a 32-bit int; all of them must give no row.
  for (const int64_t index : {int64_t{-1}, int64_t{10}, int64_t{1} << 32}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(choices.ChoiceRadio(index), nullptr);
    EXPECT_EQ(options.OptionCheckBox(index), nullptr);
  }
}

// One dialog as its users meet it: made, then shown modally; the result it records.
struct Dialog {
  const char* kind;
  // Makes a new dialog of this kind.
  std::function<std::unique_ptr<fw::Window>()> make;
  // Gives the button name the dialog recorded when its wait ended.
  std::function<std::string(const fw::Window&)> result;
  // Tells whether row i is set.
  std::function<bool(const fw::Window&, int)> rowValue;
  const char* rowName;
};

const Dialog kDialogs[] = {
    {"choice", [] { return std::make_unique<TChoiceDlg>(); },
     [](const fw::Window& w) { return static_cast<const TChoiceDlg&>(w).fBtnName; },
     [](const fw::Window& w, int i) { return static_cast<const TChoiceDlg&>(w).ChoiceRadio(i)->Value(); },
     "ChoiceRadio"},
    {"options", [] { return std::make_unique<TOptionsDlg>(); },
     [](const fw::Window& w) { return static_cast<const TOptionsDlg&>(w).fBtnName; },
     [](const fw::Window& w, int i) { return static_cast<const TOptionsDlg&>(w).OptionCheckBox(i)->Value(); },
     "OptionCheckBox"},
};

TEST(ChoiceDialogs, OnlyQuitAndContinueEndTheWaitAndTheyTouchNoRow) {
  struct Case {
    const char* how;
    testsupport::ScriptedUser::Step act;
    std::string result;
  };
  // Return records "OKBtn", as Continue does.
  const Case cases[] = {
      {"Continue", [](fw::Window& w) { testsupport::PressControl(w, "ContinueBtn"); }, "OKBtn"},
      {"Quit", [](fw::Window& w) { testsupport::PressControl(w, "QuitBtn"); }, "Quit"},
      {"Return", [](fw::Window& w) { testsupport::PressKey(w, Qt::Key_Return); }, "OKBtn"},
  };
  for (const auto& dialogKind : kDialogs) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(dialogKind.kind) + " " + c.how);
      auto dialog = dialogKind.make();
      testsupport::ScriptedUser user;
      // Escape and the window manager's close must leave the dialog up: the next step still finds it.
      user.Then([](fw::Window& w) { testsupport::PressKey(w, Qt::Key_Escape); })
          .Then([](fw::Window& w) { w.Widget()->close(); })
          .Press(dialogKind.rowName, 4)
          .Then(c.act);
      // The queued steps run while the dialog is modal: first Escape, then close, then a press on
      // row 4, and last the case's action. If Escape or close had ended the wait, the later steps
      // would find no dialog.
      dialog->ShowModal();
      EXPECT_EQ(dialogKind.result(*dialog), c.result);
      EXPECT_FALSE(dialog->Visible());
      // Only the row pressed earlier is set, so the ending action changes no row.
      for (int i = 0; i < 10; ++i) EXPECT_EQ(dialogKind.rowValue(*dialog, i), i == 4) << "row " << i;
    }
  }
}

TEST(ChoiceDialogs, RadioRowsMoveTheirSelectionButNeverClearItCheckBoxesStandAlone) {
  TChoiceDlg choices;
  testsupport::ScriptedUser user;
  std::vector<std::vector<int>> selected;
  const auto record = [&](fw::Window&) {
    std::vector<int> rows;
    for (int i = 0; i < 10; ++i)
      if (choices.ChoiceRadio(i)->Value()) rows.push_back(i);
    selected.push_back(rows);
  };
  // Pressing the set row 7 a second time leaves it set instead of clearing it, which gives the
  // record {2}, {7}, {7}.
  user.Press("ChoiceRadio", 2)
      .Then(record)
      .Press("ChoiceRadio", 7)
      .Then(record)
      .Press("ChoiceRadio", 7)
      .Then(record)
      .Press("ContinueBtn");
  choices.ShowModal();
  EXPECT_EQ(selected, (std::vector<std::vector<int>>{{2}, {7}, {7}}));

  TOptionsDlg options;
  testsupport::ScriptedUser ticking;
  // Row 3 is ticked and then unticked, so only rows 1 and 9 stay set.
  ticking.Press("OptionCheckBox", 3)
      .Press("OptionCheckBox", 1)
      .Press("OptionCheckBox", 3)
      .Press("OptionCheckBox", 9)
      .Press("ContinueBtn");
  options.ShowModal();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(options.OptionCheckBox(i)->Value(), i == 1 || i == 9) << "row " << i;
}

TEST(ChoiceDialogs, TabMovesThroughTheRowsAndButtonsInTheirOrder) {
  // Tab follows creation order: in the choice dialog the rows come before the buttons, and in the
  // options dialog the buttons come first.
  const std::vector<std::string> choiceOrder = {"ChoiceRadio0", "ChoiceRadio1", "ChoiceRadio2", "ChoiceRadio3",
                                                "ChoiceRadio4", "ChoiceRadio5", "ChoiceRadio6", "ChoiceRadio7",
                                                "ChoiceRadio8", "ChoiceRadio9", "QuitBtn",      "ContinueBtn"};
  std::vector<std::string> optionOrder = {"QuitBtn", "ContinueBtn"};
  for (int i = 0; i < 10; ++i) optionOrder.push_back("OptionCheckBox" + std::to_string(i));
  const std::pair<const Dialog*, std::vector<std::string>> cases[] = {{&kDialogs[0], choiceOrder},
                                                                      {&kDialogs[1], optionOrder}};
  for (const auto& [kind, order] : cases) {
    SCOPED_TRACE(kind->kind);
    auto dialog = kind->make();
    std::vector<std::string> visited;
    testsupport::ScriptedUser user;
    user.Then([&](fw::Window& w) {
          // Keys arrive at the focused control of the active window, as a person's do.
          w.Widget()->activateWindow();
          QCoreApplication::processEvents();
          // Focus is cleared so that the first Tab lands on the first control in tab order,
          // instead of moving on from whichever control already had focus.
          if (QWidget* focus = w.Widget()->focusWidget()) focus->clearFocus();
          // Each Tab records the control that then holds focus, with its index appended for array
          // rows, for example "ChoiceRadio3"; focus on an unknown widget records nothing and
          // shortens the list.
          for (size_t n = 0; n < order.size(); ++n) {
            testsupport::TypeKey(w, Qt::Key_Tab);
            const QWidget* focus = w.Widget()->focusWidget();
            for (const auto& control : w.Controls())
              if (control->Widget() == focus)
                visited.push_back(control->Name() + (control->Index() >= 0 ? std::to_string(control->Index()) : ""));
          }
        })
        .Press("QuitBtn");
    // Quit ends the wait once the walk is done.
    dialog->ShowModal();
    EXPECT_EQ(visited, order);
  }
}

TEST(ChoiceDialogs, AHelpTagIsTheRowsTooltipAsPlainText) {
  TOptionsDlg options;
  options.OptionCheckBox(0)->SetHelpTag("Installs the <b>extras</b> & samples");
  EXPECT_EQ(options.OptionCheckBox(0)->HelpTag(), "Installs the <b>extras</b> & samples");
  const QString shown = options.OptionCheckBox(0)->Widget()->toolTip();
  // HelpTag returns the text as given, while the tooltip carries it escaped, so the markup appears
  // as written instead of being rendered.
  EXPECT_TRUE(shown.contains("&lt;b&gt;extras&lt;/b&gt;")) << shown.toStdString();
  options.OptionCheckBox(1)->SetHelpTag("Plain words");
  // Text without markup characters goes into the tooltip unchanged.
  EXPECT_EQ(options.OptionCheckBox(1)->Widget()->toolTip().toStdString(), "Plain words");
}

}  // namespace
