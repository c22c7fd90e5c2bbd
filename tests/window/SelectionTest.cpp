/*
 * Tests MorvexWindow::SelectChoiceAndOptions, which shows a choice dialog for the window's choice
 * list and then an options dialog for its option list, and writes the picked captions back into
 * the two strings it is given. Select loads both pipe-separated lists into the window from
 * Instance(), seeds the two strings and returns them with the call's result. Each test queues the
 * user's acts on a ScriptedUser before calling Select. The dialogs then consume those acts in
 * order, and Seen() records each dialog that came up, with its title.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/App.h"
#include "choices/TChoiceDlg.h"
#include "choices/TOptionsDlg.h"
#include "framework/base/TestHooks.h"
#include "framework/ui/Application.h"
#include "tests/support/ScriptedUser.h"
#include "window/MorvexWindow.h"

namespace {

// Joins `entries` entries with "|", each holding a caption, a file, Target and a tooltip.
// ListOf(2, "Choice") gives "Choice0,Choice0.zip,Target,Tip 0|Choice1,Choice1.zip,Target,Tip 1",
// and zero entries give an empty list.
std::string ListOf(int entries, const std::string& prefix) {
  std::string list;
  for (int i = 0; i < entries; ++i) {
    if (i > 0) list += "|";
    list += prefix + std::to_string(i) + "," + prefix + std::to_string(i) + ".zip,Target,Tip " + std::to_string(i);
  }
  return list;
}

// The call's return value and the two texts as the call left them.
struct Picks {
  bool result = false;
  std::string choice;
  std::string options;
};

// The ScriptedUser argument is unnamed and unused in the body. `choice` and `picked` are the
// starting texts, so a test can see whether the call overwrote them.
Picks Select(const std::string& choices, const std::string& options, testsupport::ScriptedUser& /*answering*/,
             std::string choice = "", std::string picked = "") {
  MorvexWindow& window = MorvexWindow::Instance();
  window.fInstallChoices = choices;
  window.fInstallOptions = options;
  Picks picks;
  picks.choice = std::move(choice);
  picks.options = std::move(picked);
  picks.result = window.SelectChoiceAndOptions(picks.choice, picks.options);
  return picks;
}

TEST(SelectChoiceAndOptions, DialogsFitTheirRowsAndShowCaptionsAndTooltips) {
  struct Case {
    int entries;
    int shownRows;
    int buttonsTop;
    int height;
  };
  // In every case height is buttonsTop + 40. The buttons drop 32 per row up to nine rows (46, 110,
  // 302), ten rows put them at 343, and twelve entries lay out like ten.
  const Case cases[] = {
      {1, 1, 46, 86},
      {3, 3, 110, 150},
      {9, 9, 302, 342},
      {10, 10, 343, 383},
      {12, 10, 343, 383},  // rows for the first ten only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    testsupport::ScriptedUser user;
    // `row` is a generic accessor, so the same checks run on the choice radio buttons and the
    // option check boxes. All ten rows are checked, so rows past the list must be hidden.
    const auto check = [&c](fw::Window& w, const std::string& prefix, auto row) {
      EXPECT_EQ(w.ControlByName("QuitBtn")->Top(), c.buttonsTop);
      EXPECT_EQ(w.ControlByName("ContinueBtn")->Top(), c.buttonsTop);
      EXPECT_EQ(w.Height(), c.height);
      EXPECT_EQ(w.Width(), 340);
      for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(row(i)->Visible(), i < c.shownRows);
        if (i >= c.shownRows) continue;
        EXPECT_EQ(row(i)->Caption(), prefix + std::to_string(i));
        EXPECT_EQ(row(i)->HelpTag(), "Tip " + std::to_string(i));
        EXPECT_EQ(row(i)->Value(), prefix == "Choice" && i == 0) << "only the first choice starts selected";
      }
    };
    // A reference dynamic_cast throws std::bad_cast when the dialog is not of the expected kind,
    // so the dialog order is checked too.
    user.Then([&](fw::Window& w) {
          auto& dialog = dynamic_cast<TChoiceDlg&>(w);
          check(w, "Choice", [&dialog](int i) { return dialog.ChoiceRadio(i); });
        })
        .Press("ContinueBtn")
        .Then([&](fw::Window& w) {
          auto& dialog = dynamic_cast<TOptionsDlg&>(w);
          check(w, "Option", [&dialog](int i) { return dialog.OptionCheckBox(i); });
        })
        .Press("ContinueBtn");
    const Picks picks = Select(ListOf(c.entries, "Choice"), ListOf(c.entries, "Option"), user);
    EXPECT_TRUE(picks.result);
    EXPECT_EQ(picks.choice, "Choice0");
    EXPECT_EQ(picks.options, "");
    ASSERT_EQ(user.Seen().size(), 2u);
    EXPECT_EQ(user.Seen()[0].title, "Pick One Choice");
    EXPECT_EQ(user.Seen()[1].title, "Select Options");
  }
}

TEST(SelectChoiceAndOptions, PicksComeBackAsCaptionsInRowOrder) {
  struct Case {
    const char* what;
    std::string choices;
    std::string options;
    std::vector<std::pair<std::string, int>> clicks;  // control and row, before Continue in the last dialog
    std::string choice;
    std::string picked;
  };
  // With no choice list only the options dialog appears. The picked text is the ticked rows'
  // captions joined by "," in row order, whatever the click order (rows 3 then 1 give "B,D"). An
  // entry without a comma is its own caption, an empty trailing entry adds an empty caption, and
  // only ticked rows count even when captions repeat.
  const Case cases[] = {
      {"ticked 3 then 1", "", "A,a.zip|B,b.zip|C,c.zip|D,d.zip", {{"OptionCheckBox", 3}, {"OptionCheckBox", 1}}, "",
       "B,D"},
      {"an entry without fields", "", "Everything", {{"OptionCheckBox", 0}}, "", "Everything"},
      {"an empty last entry", "", "A,a.zip|", {{"OptionCheckBox", 0}, {"OptionCheckBox", 1}}, "", "A,"},
      {"spaces kept", "", " Spaced ,s.zip", {{"OptionCheckBox", 0}}, "", " Spaced "},
      {"same caption twice", "", "Twin,a.zip|Twin,b.zip", {{"OptionCheckBox", 1}}, "", "Twin"},
      {"nothing ticked", "", "A,a.zip|B,b.zip", {}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ScriptedUser user;
    for (const auto& [control, row] : c.clicks) user.Press(control, row);
    user.Press("ContinueBtn");
    const Picks picks = Select(c.choices, c.options, user, "unchanged");
    EXPECT_TRUE(picks.result);
    EXPECT_EQ(picks.choice, "unchanged") << "no choice list leaves the choice text alone";
    EXPECT_EQ(picks.options, c.picked);
  }
}

TEST(SelectChoiceAndOptions, TheSelectedChoiceRowGivesTheChoiceText) {
  // The list has three rows, the last one empty. Row 0 is selected at the start, so only the other
  // rows need a click before Return accepts.
  const std::pair<int, std::string> cases[] = {{0, "First"}, {2, ""}, {1, " Second "}};
  for (const auto& [row, caption] : cases) {
    SCOPED_TRACE(row);
    testsupport::ScriptedUser user;
    if (row != 0) user.Press("ChoiceRadio", row);
    user.Return();
    const Picks picks = Select("First,1.zip,T| Second ,2.zip,T|", "", user, "", "unchanged");
    EXPECT_TRUE(picks.result);
    EXPECT_EQ(picks.choice, caption);
    EXPECT_EQ(picks.options, "unchanged") << "no option list leaves the options text alone";
  }
}

TEST(SelectChoiceAndOptions, QuitEndsTheSelection) {
  {
    SCOPED_TRACE("Quit in the choice dialog: no options dialog");
    testsupport::ScriptedUser user;
    // Quit in the first dialog still writes the selected "B", but the options dialog never comes
    // up, so the options text keeps "before".
    user.Press("ChoiceRadio", 1).Press("QuitBtn");
    const Picks picks = Select("A,a.zip|B,b.zip", "X,x.zip", user, "", "before");
    EXPECT_FALSE(picks.result);
    EXPECT_EQ(picks.choice, "B");
    EXPECT_EQ(picks.options, "before");
    EXPECT_EQ(user.Seen().size(), 1u);
  }
  {
    SCOPED_TRACE("Quit in the options dialog: both texts set");
    testsupport::ScriptedUser user;
    // Continue accepts the starting choice "A", and the tick on row 0 is written as "X" even
    // though Quit makes the call return false.
    user.Press("ContinueBtn").Press("OptionCheckBox", 0).Press("QuitBtn");
    const Picks picks = Select("A,a.zip|B,b.zip", "X,x.zip|Y,y.zip", user);
    EXPECT_FALSE(picks.result);
    EXPECT_EQ(picks.choice, "A");
    EXPECT_EQ(picks.options, "X");
  }
}

// Only Continue goes on, whichever way a dialog ends; Escape and the window manager's close leave
// it up for the next act (an act left over fails the test).
TEST(SelectChoiceAndOptions, OnlyContinueGoesOn) {
  App::Instance();  // its menu bar carries Ctrl+Q into the dialogs
  using User = testsupport::ScriptedUser;
  struct Case {
    const char* how;
    std::function<void(User&)> act;
    bool result;
  };
  const Case cases[] = {
      {"Continue", [](User& u) { u.Press("ContinueBtn"); }, true},
      {"Return", [](User& u) { u.Return(); }, true},
      {"Quit", [](User& u) { u.Press("QuitBtn"); }, false},
      {"Escape, close, Continue", [](User& u) { u.Escape().CloseWindow().Press("ContinueBtn"); }, true},
      {"Escape, close, Quit", [](User& u) { u.Escape().CloseWindow().Press("QuitBtn"); }, false},
      {"Ctrl+Q", [](User& u) { u.QuitKeys(); }, false},
  };
  for (const bool choiceDialog : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(choiceDialog ? "choice dialog: " : "options dialog: ") + c.how);
      // Clearing the quit state before each case keeps the Ctrl+Q case from affecting the cases
      // after it.
      fw::ResetQuitForTests();
      User user;
      c.act(user);
      const std::string list = "A,a.zip|B,b.zip";
      // Each run sets only one list, so the other dialog is skipped and Seen() must hold exactly
      // one dialog however the acts end it.
      const Picks picks = Select(choiceDialog ? list : "", choiceDialog ? "" : list, user);
      EXPECT_EQ(picks.result, c.result);
      EXPECT_EQ(user.Seen().size(), 1u);
    }
  }
}

TEST(SelectChoiceAndOptions, NoListsShowNothingAndLabelsRetitleTheDialogs) {
  {
    testsupport::ScriptedUser none;
    // With both lists empty no dialog is shown, the result is true and both texts keep their
    // starting values. The user object holds no acts.
    const Picks picks = Select("", "", none, "c", "o");
    EXPECT_TRUE(picks.result);
    EXPECT_EQ(picks.choice, "c");
    EXPECT_EQ(picks.options, "o");
  }
  // assign(25) makes entries 23 and 24 valid. They replace the default titles of the choice dialog
  // and the options dialog.
  MorvexWindow::Instance().fLabels.assign(25, "");
  MorvexWindow::Instance().fLabels[23] = "Choose an edition";
  MorvexWindow::Instance().fLabels[24] = "Extras";
  testsupport::ScriptedUser user;
  user.Press("ContinueBtn").Press("ContinueBtn");
  EXPECT_TRUE(Select("A,a.zip", "X,x.zip", user).result);
  ASSERT_EQ(user.Seen().size(), 2u);
  EXPECT_EQ(user.Seen()[0].title, "Choose an edition");
  EXPECT_EQ(user.Seen()[1].title, "Extras");
}

}  // namespace
