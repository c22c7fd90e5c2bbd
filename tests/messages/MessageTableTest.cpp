/*
 * Tests the numbered message table behind GlobalsLm::MyGetString and the dialogs that show a
 * pending message in the shared MessageModal, each under the LibraryStarted fixture. A pending
 * message lives in two globals: gConflictType holds a row number and gErrorString a custom text.
 * PoseConflictDialog shows them with a single OK button and leaves both set, while
 * LmPoseInfoDialog clears only the code. Each modal is answered through a ScriptedUser, whose Seen
 * list records the title and the visible texts of every window shown.
 */
#include <gtest/gtest.h>

#include <string>

#include "library/Globals.h"
#include "library/MessageModal.h"
#include "library/MessageTable.h"
#include "tests/support/LibraryStarted.h"
#include "tests/support/ScriptedUser.h"

namespace {

using MessageTable = testsupport::LibraryStarted;

TEST_F(MessageTable, EveryRowHasItsExactText) {
  struct Row {
    int64_t n;
    const char* text;
  };
  // Row -1 holds the unknown-error text. Numbers between rows, such as 9 to 25, and numbers
  // outside the table give an empty text.
  const Row rows[] = {
      {-1, "UNKNOWN ERROR. "},
      {1, "TOO MANY LINES.\n\nThis file contains more lines of text then this application is configured to support."},
      {2, "TOO MUCH TEXT.\n\nThis command failed because it would add more text than this application is configured "
          "to support."},
      {3, "READONLY.\n\nThis read only text cannot be edited."},
      {4, "LIVE SCROLL REQUIRED.\n\nLmEdit requires that the live scroll property must be set on the horizontal "
          "and/or vertical scrollbars."},
      {5, "SAVE CHANGES.\n\nDo you want to save editing changes before closing file: "},
      {6, "Continue search from beginning of document?"},
      {7, " replacements made."},
      {8, "FOCUS REQUIRED.\n\nLmEdit requires that the AcceptFocus property be set on the Canvas control."},
      {26, "DELETE FILE.\n\nDo you want to permanently delete this chart or data file from the Chart folder?"},
      {27, "CANNOT CREATE FILE.\n\nThe specified chart or data file could not be created (may already exist or not "
           "enough disk space)."},
      {28, "CANNOT CREATE FILE.\n\nThis file may currently be opened by another application: "},
      {29, "DATAFILE ERROR.\n\nUnable to write data file: "},
      {30, "INVALID DIMENSION.\n\nOriginal dimension restored.  Valid dimension takes the form A or A|B where A and B "
           "are integers."},
      {31, "REPLACE CHART FILE.\n\nA chart with this file name already exists.  Click YES to replace it, NO to use a "
           "different file name or CANCEL to abort the save."},
      {32, "CHART TOO BIG.\n\nDue to its size, the chart exceeds the bitmap capacity of this machine."},
      {33, "FILE NOT FOUND.\n\nUnable to locate file: "},
      {34, "VOLUME NOT FOUND.\n\nThis volume does not exist: "},
      {35, "FOLDER NOT FOUND.\n\nThis folder does not exist: "},
      {36, "FILE ALREADY EXISTS.\n\nA file already exists at this path: "},
      {37, "FILE WILL NOT OPEN.\n\nThe referenced file could not be opened.  It may be locked by another user."},
      {38, "Cannot open or read image file."},
      {39, "INSUFFICIENT RAM.\n\nUnable to process picture due to RAM shortage."},
      // Numbers without a row.
      {0, ""},
      {9, ""},
      {13, ""},
      {20, ""},
      {25, ""},
      {40, ""},
      {-2, ""},
      {999, ""},
  };
  for (const auto& row : rows) EXPECT_EQ(GlobalsLm::MyGetString(row.n), row.text) << "row " << row.n;
}

TEST_F(MessageTable, RowsAreComposedWithTheCurrentLineBreak) {
  // The line break is a global that rows are built with at call time, so row 36's two breaks
  // become "<br><br>", while row 38 has no break and is unchanged.
  ViewConst::gLineBreak = "<br>";
  EXPECT_EQ(GlobalsLm::MyGetString(36), "FILE ALREADY EXISTS.<br><br>A file already exists at this path: ");
  EXPECT_EQ(GlobalsLm::MyGetString(38), "Cannot open or read image file.");
}

TEST_F(MessageTable, PoseConflictDialogShowsThePendingMessageWithOneOkButton) {
  struct Case {
    int64_t code;
    const char* custom;
    const char* shown;
  };
  // Traced: code 13 has no row and code -5 is below the table, so both show row -1's text, and the
  // custom text of -5 is ignored. Code 999 shows gErrorString instead, even when it is empty.
  const Case cases[] = {
      {39, "", "INSUFFICIENT RAM.\n\nUnable to process picture due to RAM shortage."},
      {-1, "", "UNKNOWN ERROR. "},
      {13, "", "UNKNOWN ERROR. "},
      {-5, "ignored", "UNKNOWN ERROR. "},
      {999, "Disk full: /Volumes/X", "Disk full: /Volumes/X"},
      {999, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    GlobalsLm::gConflictType = c.code;
    GlobalsLm::gErrorString = c.custom;
    testsupport::ScriptedUser user;
    user.Return();  // OK is the default button
    GlobalsLm::PoseConflictDialog();

    // Exactly one window must have been posed for each call.
    ASSERT_EQ(user.Seen().size(), 1u);
    EXPECT_EQ(user.Seen()[0].title, "Error Message");
    EXPECT_EQ(MessageModal::Instance().MessageText().Text(), c.shown);
    // An empty message text is not listed among the visible texts, leaving only OK.
    const std::vector<std::string> visible =
        *c.shown ? std::vector<std::string>{c.shown, "OK"} : std::vector<std::string>{"OK"};
    EXPECT_EQ(user.Seen()[0].texts, visible);
    EXPECT_EQ(GlobalsLm::gConflictType, c.code) << "the pending message stays";
    EXPECT_EQ(GlobalsLm::gErrorString, c.custom);
  }
}

TEST_F(MessageTable, NothingPendingShowsNothing) {
  // With no code set, a custom text alone is not a pending message.
  GlobalsLm::gErrorString = "not shown";
  GlobalsLm::PoseConflictDialog();  // any modal would fail the test
}

TEST_F(MessageTable, APendingMessageShowsAgainUntilSomethingClearsIt) {
  GlobalsLm::gConflictType = 39;
  testsupport::ScriptedUser user;
  // Since the code stays set, each call shows the same message again, and each needs its own press
  // to end it.
  user.Press("Btn3").Press("Btn3");
  GlobalsLm::PoseConflictDialog();
  GlobalsLm::PoseConflictDialog();
  ASSERT_EQ(user.Seen().size(), 2u);
  EXPECT_EQ(user.Seen()[0].texts, user.Seen()[1].texts);
}

// An earlier use of the shared window left Btn1 and Btn2 captioned and visible and Btn3 hidden.
TEST_F(MessageTable, PoseConflictDialogHidesTheButtonsAnEarlierUseLeftVisible) {
  MessageModal& shared = MessageModal::Instance();
  shared.Btn1().SetCaption("Yes");
  shared.Btn2().SetCaption("No");
  shared.Btn3().SetVisible(false);
  GlobalsLm::gConflictType = 38;
  testsupport::ScriptedUser user;
  // This press can only end the modal because PoseConflictDialog makes Btn3 visible again as OK.
  user.Press("Btn3");
  GlobalsLm::PoseConflictDialog();
  ASSERT_EQ(user.Seen().size(), 1u);
  // Only the message and OK are visible, so the Yes and No buttons were hidden again.
  EXPECT_EQ(user.Seen()[0].texts, (std::vector<std::string>{"Cannot open or read image file.", "OK"}));
}

TEST_F(MessageTable, InfoDialogTitlesTheSharedWindowAndClearsOnlyTheCode) {
  GlobalsLm::gConflictType = 39;
  GlobalsLm::gErrorString = "kept";
  testsupport::ScriptedUser user;
  // Two Returns answer both windows, since OK is the default in each.
  user.Return().Return();
  GlobalsLm::LmPoseInfoDialog("Installed.");
  // The information dialog sets the code to 0 but leaves the custom text untouched.
  EXPECT_EQ(GlobalsLm::gConflictType, 0);
  EXPECT_EQ(GlobalsLm::gErrorString, "kept");

  // A later error message keeps the title that the information message set.
  GlobalsLm::gConflictType = 13;
  // Code 13 has no row, so it shows row -1's text, under the title the earlier information dialog
  // set.
  GlobalsLm::PoseConflictDialog();
  ASSERT_EQ(user.Seen().size(), 2u);
  EXPECT_EQ(user.Seen()[0].title, "Information Message");
  EXPECT_EQ(user.Seen()[0].texts, (std::vector<std::string>{"Installed.", "OK"}));
  EXPECT_EQ(user.Seen()[1].title, "Information Message");
  EXPECT_EQ(user.Seen()[1].texts, (std::vector<std::string>{"UNKNOWN ERROR. ", "OK"}));
}

}  // namespace
