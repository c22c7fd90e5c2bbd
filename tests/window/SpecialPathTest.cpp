/*
 * Tests MorvexWindow::SpecialPath, which rewrites a path starting with SetupFolder, UserAccount,
 * InstallFolder or FixedPath, matched without regard to case, and returns true only when it
 * rewrote one. On a rewrite it also puts the path on the clipboard with the installer's own folder
 * (kDisk) in place of the prefix. So UserAccount/Library/Tool.app becomes the home path in the
 * result but kDisk + "Library/Tool.app" on the clipboard.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/files/SpecialFolder.h"
#include "framework/ui/Clipboard.h"
#include "tests/window/InstallerTest.h"

namespace {

using installtest::kDisk;
using SpecialPathPrefixes = installtest::InstallerTest;

TEST_F(SpecialPathPrefixes, ExpandAtTheStartAndLeaveTheInstallersFolderOnTheClipboard) {
  const std::string home = fw::SpecialFolder::UserHome().NativePath();
  struct Case {
    std::string path;
    std::string expanded;
    std::optional<std::string> clipboard;  // none: not written
  };
  const std::vector<Case> cases = {
      {"Tools/SetupFolder/Tool.app", "Tools/SetupFolder/Tool.app", std::nullopt},
      {"Tool.app", "Tool.app", std::nullopt},
      {"SetupFolder/Tool.app", kDisk + "Tool.app", kDisk + "Tool.app"},
      {"setupfolder/Tool.app", kDisk + "Tool.app", kDisk + "Tool.app"},
      {"SetupFolder/", kDisk, kDisk},
      {"SetupFolder/Tools/Ünïcode Tool.app", kDisk + "Tools/Ünïcode Tool.app", kDisk + "Tools/Ünïcode Tool.app"},
      {"UserAccount/Library/Tool.app", home + "/Library/Tool.app", kDisk + "Library/Tool.app"},
      {"USERACCOUNT/Tool.app", home + "/Tool.app", kDisk + "Tool.app"},
      // At start-up the target folder is still the bare folder name of the setup.
      {"InstallFolder/Tool.app", "Product/Tool.app", kDisk + "Tool.app"},
      {"FixedPath/Applications/Tool.app", "Applications/Tool.app", kDisk + "Applications/Tool.app"},
      {"FixedPath//Applications/Tool.app", "/Applications/Tool.app", kDisk + "/Applications/Tool.app"},
      // Each prefix is tested on what the ones before left; the last clipboard text stays.
      {"FixedPath/SetupFolder/Tool.app", kDisk + "Tool.app", kDisk + "Tool.app"},
      {"FixedPath/UserAccount/Tool.app", "UserAccount/Tool.app", kDisk + "UserAccount/Tool.app"},
      {"UserAccount/SetupFolder/Tool.app", home + "/SetupFolder/Tool.app", kDisk + "SetupFolder/Tool.app"},
  };
  // InstallFolder expands to fTargetFolder as it stands, here the bare name Product.
  Window().fTargetFolder = "Product";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Resetting the clipboard in each case makes an unwritten clipboard show as "before".
    fw::Clipboard().SetText("before");
    std::string path = c.path;
    EXPECT_EQ(Window().SpecialPath(path), c.clipboard.has_value());
    EXPECT_EQ(path, c.expanded);
    EXPECT_EQ(fw::Clipboard().Text(), c.clipboard.value_or("before"));
  }
}

TEST_F(SpecialPathPrefixes, InstallFolderUsesTheTargetFolderAsItStandsAtTheCall) {
  // The target folder is read at the call, so the full path set just before is what InstallFolder
  // becomes.
  Window().fTargetFolder = "/Applications/Product";
  std::string path = "InstallFolder/Contents/Tool.app";
  EXPECT_TRUE(Window().SpecialPath(path));
  EXPECT_EQ(path, "/Applications/Product/Contents/Tool.app");
}

}  // namespace
