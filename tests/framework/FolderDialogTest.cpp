/*
 * Tests fw::SelectFolderDialog, a folder chooser built on QFileDialog, through its captions, its
 * starting folder and the path it returns. The fixture points the host root at a temporary folder
 * holding Volumes/Disk/Apps, so native paths such as "/Volumes/Disk" resolve below it while the
 * widget itself works in host paths. Modal runs are driven by a testsupport::ScriptedUser whose
 * steps are queued before ShowModal is called; each step acts on the dialog while it is up, and
 * the user records the title, button texts and folder of every dialog it saw.
 */
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/HostRoot.h"
#include "framework/base/TestHooks.h"
#include "framework/files/SpecialFolder.h"
#include "framework/ui/Application.h"
#include "framework/ui/SelectFolderDialog.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Finds the dialog's own button box by its object name and returns the first button with the given
// role, or nullptr when none has it.
QAbstractButton* Button(const fw::SelectFolderDialog& dialog, QDialogButtonBox::ButtonRole role) {
  auto* box = dialog.Widget()->findChild<QDialogButtonBox*>("buttonBox");
  for (QAbstractButton* button : box->buttons())
    if (box->buttonRole(button) == role) return button;
  return nullptr;
}

// What the dialog's two buttons show a person.
std::vector<std::string> ButtonTexts(const fw::SelectFolderDialog& dialog) {
  return {Button(dialog, QDialogButtonBox::AcceptRole)->text().toStdString(),
          Button(dialog, QDialogButtonBox::RejectRole)->text().toStdString()};
}

class FolderDialog : public testing::Test {
 protected:
  // Every test starts with the host root at root_, so native paths name items inside it and
  // "/Volumes/Disk/Apps" exists to be picked.
  void SetUp() override {
    fw::HostRoot::Set(root_.Path());
    fs::create_directories(root_.Path() / "Volumes/Disk/Apps");
  }
  testsupport::TempFolder root_;
};

TEST_F(FolderDialog, IsTheToolkitsOwnDialogForFoldersWithReplaceableCaptions) {
  fw::SelectFolderDialog dialog;
  const QFileDialog* widget = dialog.Widget();
  EXPECT_TRUE(widget->testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_TRUE(widget->testOption(QFileDialog::ShowDirsOnly));
  EXPECT_EQ(widget->fileMode(), QFileDialog::Directory);
  EXPECT_EQ(dialog.Title(), "Find Directory");
  EXPECT_EQ(dialog.ActionButtonCaption(), "Choose");
  EXPECT_EQ(dialog.CancelButtonCaption(), "Cancel");

  dialog.SetTitle("Where to?");
  dialog.SetActionButtonCaption("Save & Go");
  dialog.SetCancelButtonCaption("Stop");
  EXPECT_EQ(dialog.Title(), "Where to?");
  EXPECT_EQ(dialog.ActionButtonCaption(), "Save & Go");
  EXPECT_EQ(dialog.CancelButtonCaption(), "Stop");
  EXPECT_EQ(widget->windowTitle().toStdString(), "Where to?");
  // Qt reads a single "&" in a button's text as a mnemonic marker, so the caption "Save & Go"
  // reaches the button with its ampersand doubled.
  EXPECT_EQ(ButtonTexts(dialog), (std::vector<std::string>{"Save && Go", "Stop"}));
}

// It opens in the home folder unless told otherwise; in a folder that is not there, in the
// nearest one that is.
TEST_F(FolderDialog, OpensInAFolderOfTheInstallersView) {
  const std::string home = fw::SpecialFolder::UserHome().NativePath();
  // The home folder is made below the host root so the dialog has a folder there to open in.
  fs::create_directories(fw::HostRoot::ToHost(home));
  fw::SelectFolderDialog dialog;
  EXPECT_FALSE(dialog.InitialDirectory());
  EXPECT_EQ(dialog.ShownDirectory().NativePath(), home);

  dialog.SetInitialDirectory(fw::FolderItem("/Volumes/Disk"));
  EXPECT_EQ(dialog.InitialDirectory()->NativePath(), "/Volumes/Disk");
  // The widget is given the host path, while ShownDirectory reports the same folder as a native
  // path.
  EXPECT_EQ(fs::path(dialog.Widget()->directory().absolutePath().toStdString()), root_.Path() / "Volumes/Disk");
  EXPECT_EQ(dialog.ShownDirectory().NativePath(), "/Volumes/Disk");

  dialog.SetInitialDirectory(fw::FolderItem("/Volumes/Disk/Missing/Deeper"));
  // Neither "Missing" nor "Deeper" exists, so the dialog walks up to "/Volumes/Disk", the nearest
  // folder that does.
  EXPECT_EQ(dialog.ShownDirectory().NativePath(), "/Volumes/Disk");
}

TEST_F(FolderDialog, GivesTheChosenFolderAsAPathTextOrNoneWhenCancelled) {
  struct Case {
    const char* name;
    std::optional<std::string> pick;  // none: cancel
    std::optional<std::string> chosen;
  };
  const Case cases[] = {
      {"a folder", "/Volumes/Disk/Apps", "/Volumes/Disk/Apps"},
      {"the root", "/", "/"},
      {"cancelled", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fw::SelectFolderDialog dialog;
    dialog.SetTitle("Pick");
    dialog.SetInitialDirectory(fw::FolderItem("/Volumes/Disk"));
    testsupport::ScriptedUser user;
    if (c.pick) {
      user.PickFolder(*c.pick);
    } else {
      user.CancelFolder();
    }
    const auto chosen = dialog.ShowModal();
    // The chosen FolderItem is reduced to its native path so that a pick and a cancel compare
    // alike against the expected optional text.
    EXPECT_EQ(chosen ? std::optional(chosen->NativePath()) : std::nullopt, c.chosen);
    EXPECT_FALSE(dialog.Widget()->isVisible());
    // A single entry shows the dialog came up exactly once per ShowModal, with the title, captions
    // and starting folder it was given.
    ASSERT_EQ(user.Seen().size(), 1u);
    EXPECT_EQ(user.Seen()[0].title, "Pick");
    EXPECT_EQ(user.Seen()[0].texts, (std::vector<std::string>{"Choose", "Cancel"}));
    EXPECT_EQ(user.Seen()[0].folder, "/Volumes/Disk");
  }
}

// Below a host root the dialog keeps to it: the way up ends there, and a folder outside it cannot
// be chosen.
TEST_F(FolderDialog, NeverLeavesTheHostRoot) {
  testsupport::TempFolder outside;
  fw::SelectFolderDialog dialog;
  dialog.SetInitialDirectory(fw::FolderItem("/"));
  // Desktop effects are recorded so that the beep for a refused choice can be counted afterwards.
  fw::RecordDesktopForTests(true);
  std::string shownAfterGoingUp;
  bool upAfterChoosingOutside = false;
  testsupport::ScriptedUser user;
  user.ThenInFolderDialog([&](fw::SelectFolderDialog& d) {
    // The widget's own "up" button is clicked while the dialog shows "/", the top of the host
    // root.
    QTest::mouseClick(d.Widget()->findChild<QToolButton*>("toParentButton"), Qt::LeftButton);
    shownAfterGoingUp = d.ShownDirectory().NativePath();
  });
  user.ThenInFolderDialog([&](fw::SelectFolderDialog& d) {
    // A host path outside the host root is typed into the name field and accepted; the dialog
    // stays up instead of returning it.
    d.Widget()->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(outside.Path().string()));
    QTest::mouseClick(Button(d, QDialogButtonBox::AcceptRole), Qt::LeftButton);
    upAfterChoosingOutside = d.Widget()->isVisible();
  });
  // The last queued step cancels, so ShowModal returns no folder after both checks have run.
  user.CancelFolder();
  EXPECT_FALSE(dialog.ShowModal());
  EXPECT_EQ(shownAfterGoingUp, "/");
  EXPECT_TRUE(upAfterChoosingOutside);
  EXPECT_EQ(fw::RecordedDesktop().beeps, 1);
}

TEST_F(FolderDialog, AQuitWhileItIsUpCancelsIt) {
  fw::SelectFolderDialog dialog;
  testsupport::ScriptedUser user;
  // A quit asked for while the dialog is modal ends it as a cancel would: no folder, and the
  // widget hidden.
  user.ThenInFolderDialog([](fw::SelectFolderDialog&) { fw::Quit(0); });
  EXPECT_FALSE(dialog.ShowModal());
  EXPECT_FALSE(dialog.Widget()->isVisible());
}

}  // namespace
