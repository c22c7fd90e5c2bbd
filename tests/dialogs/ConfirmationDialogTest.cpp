/*
 * Checks the confirmation dialog's fixed design and how its path label handles long text. The
 * first test compares title, size, window flags and every control's place, text, roles and tab
 * order through ExpectControls. The second sets a short and a long path, samples the label's blue
 * pixel rows while it is shown, then cancels. It checks the wrap and that neither the label nor
 * the dialog resizes.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <string>

#include "library/YesNoDialog.h"
#include "tests/dialogs/DialogDesign.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ScriptedUser.h"

namespace {

TEST(YesNoDialog, FreshDialogHasItsDesign) {
  YesNoDialog dialog;
  EXPECT_EQ(dialog.Title(), "Confirmation");
  EXPECT_EQ(dialog.Width(), 452);
  EXPECT_EQ(dialog.Height(), 155);
  EXPECT_FALSE(dialog.Resizable());
  EXPECT_FALSE(dialog.HasCloseButton());
  // OK is the default button; all three labels share tab index 2.
  dialogtest::ExpectControls(
      dialog, {
                  {"OKBtn", {352, 115, 80, 20}, "OK", true, false, 0},
                  {"CancelBtn", {260, 115, 80, 20}, "Cancel", false, false, 1},
                  {"ConfirmLabel1", {20, 14, 412, 20}, "Destination folder already exists.", false, false, 2},
                  {"ConfirmLabel2", {20, 37, 412, 20}, "Delete folder to continue?", false, false, 2},
                  {"ConfirmLabel3", {20, 61, 412, 42}, "Target Folder Path", false, false, 2},
              });
  // Empty until some button answers.
  EXPECT_EQ(dialog.fBtnName, "");
}

// Rows of the path label, from the top, in which some pixel is drawn blue.
std::vector<int> BlueRows(const fw::Label& label) {
  const QImage image = label.Widget()->grab().toImage();
  std::vector<int> rows;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // A pixel counts as blue only when blue is strong and red and green are both low.
      if (c.blue() > 160 && c.red() < 100 && c.green() < 100) {
        rows.push_back(y);
        // Stops at the first blue pixel so each row is recorded once.
        break;
      }
    }
  return rows;
}

TEST(YesNoDialog, APathTooLongForOneLineWrapsInBlueAndTheDialogKeepsItsSize) {
  const std::string shortPath = "/Applications/Sample";
  const std::string longPath =
      "/Applications/Sample_Product_Folder_With_A_Very_Long_Name_For_Version_2_0_Build_1234567890_Universal";
  for (const auto& path : {shortPath, longPath}) {
    SCOPED_TRACE(path);
    YesNoDialog dialog;
    dialog.ConfirmLabel3().SetText(path);
    testsupport::ScriptedUser user;
    std::vector<int> rows;
    user.Then([&](fw::Window& w) {
          // Sampled inside the scripted step, while the dialog is up, before CancelBtn ends it.
          rows = BlueRows(dialog.ConfirmLabel3());
          if (path == longPath) testsupport::KeepScreenshot(w, "confirmation-dialog");
        })
        .Press("CancelBtn");
    dialog.ShowModal();
    ASSERT_FALSE(rows.empty()) << "the path is not drawn in blue";
    // A span of more than 20 pixels counts as two lines. For example, rows 3 to 15 span 12 and
    // count as one line; rows 3 to 33 span 30 and count as two.
    const bool twoLines = rows.back() - rows.front() > 20;
    EXPECT_EQ(twoLines, path == longPath);
    EXPECT_EQ(dialogtest::Bounds(dialog.ConfirmLabel3()), (std::vector<int>{20, 61, 412, 42}));
    EXPECT_EQ(dialog.Width(), 452);
    EXPECT_EQ(dialog.Height(), 155);
  }
}

}  // namespace
