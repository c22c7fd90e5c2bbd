/*
 * Tests the dialog shown when the program runs from a translocated location: its layout and
 * password masking, what Cancel, Escape, OK and Return do, when ViewConst::GetApplicationPath
 * offers it, and the helper that clears the quarantine attribute. A script named sudo is put first
 * on PATH, so a test can see whether it ran and with what input. ScriptedUser queues typed text
 * and a key or button press that answer the dialog GetApplicationPath opens, and the fw quit hooks
 * report whether and with which code quitting was requested.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <Qt>
#include <cstdlib>
#include <filesystem>

#include "framework/base/HostRoot.h"
#include "framework/base/TestHooks.h"
#include "framework/files/ExtendedAttributes.h"
#include "framework/ui/Application.h"
#include "library/ApplicationPath.h"
#include "library/Globals.h"
#include "library/TranslocationDialog.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// An executable path under an AppTranslocation folder, the kind that makes the dialog appear.
constexpr char kTranslocated[] = "/private/var/folders/x/T/AppTranslocation/9F2A/d/Setup.app/Contents/MacOS/Setup";

// A stand-in sudo first on PATH that records its arguments (one per line) and its standard input.
class TranslocationDialog : public testing::Test {
 protected:
  void SetUp() override {
    // dirname of $0 puts args and stdin beside the script, inside bin_.
    const fs::path script = bin_.Write("sudo", "#!/bin/sh\nd=$(dirname \"$0\")\nprintf '%s\\n' \"$@\" > \"$d/args\"\n"
                                               "cat > \"$d/stdin\"\n");
    // It must be executable for the PATH lookup to run it.
    fs::permissions(script, fs::perms(0755));
    const char* path = std::getenv("PATH");
    // An unset PATH is saved as empty, so TearDown always has a value to restore.
    savedPath_ = path ? path : "";
    ::setenv("PATH", (bin_.Path().string() + ":" + savedPath_).c_str(), 1);
    // Each test starts with the error not ignored and the executable set to kTranslocated.
    ViewConst::gIgnoreTranslocationError = false;
    fw::SetExecutableFileForTests(std::string(kTranslocated));
  }
  // Restores PATH so the script does not shadow sudo in later tests.
  void TearDown() override { ::setenv("PATH", savedPath_.c_str(), 1); }
  // args exists only once the script has run, which is why the OK test removes it before each
  // round.
  bool SudoRan() const { return fs::exists(bin_.Path() / "args"); }
  std::string SudoArguments() const { return testsupport::ReadFile(bin_.Path() / "args"); }
  std::string SudoInput() const { return testsupport::ReadFile(bin_.Path() / "stdin"); }

  // Declared first, so it is constructed before and destroyed after the other members.
  fw::Application app_;
  testsupport::TempFolder bin_;
  std::string savedPath_;
};

TEST_F(TranslocationDialog, LaysOutItsControlsWithAMaskedPassword) {
  TGatekeeperTranslocationDlg dialog;
  EXPECT_EQ(dialog.Title(), "Gatekeeper Translocation Issue");
  EXPECT_EQ(dialog.Width(), 600);
  EXPECT_EQ(dialog.Height(), 237);
  EXPECT_FALSE(dialog.HasCloseButton());
  struct Row {
    const char* name;
    int left, top, width, height;
    const char* text;
  };
  const Row rows[] = {
      {"Label1", 20, 19, 560, 127, nullptr},
      {"Label2", 20, 164, 100, 20, "Application Path:"},
      {"Label3", 20, 196, 100, 20, "Admin Password:"},
      {"AppPathEdit", 139, 163, 441, 22, ""},
      {"AdminPasswordEdit", 139, 195, 147, 22, ""},
      {"CancelBtn", 408, 196, 80, 20, "Cancel"},
      {"OKBtn", 500, 196, 80, 20, "OK"},
  };
  // Controls are checked in order, and each one's tab index must equal its position.
  ASSERT_EQ(dialog.Controls().size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    const fw::Control& control = *dialog.Controls()[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(control.Name(), row.name);
    EXPECT_EQ(control.TabIndex(), static_cast<int>(i));
    EXPECT_EQ((std::array{control.Left(), control.Top(), control.Width(), control.Height()}),
              (std::array{row.left, row.top, row.width, row.height}));
    if (row.text) {
      EXPECT_EQ(control.Text(), row.text);
    }
  }
  EXPECT_EQ(dialog.Label1().Text().size(), 451u);
  EXPECT_EQ(dialog.AppPathEdit().Hint(), "/Applications/AppFolder/AppName.app");
  EXPECT_TRUE(dialog.OKBtn().Default());
  EXPECT_FALSE(dialog.OKBtn().Cancel());
  EXPECT_TRUE(dialog.CancelBtn().Cancel());

  dialog.AdminPasswordEdit().SetValue("hunter2");
  EXPECT_EQ(dialog.AdminPasswordEdit().Value(), "hunter2");
  // The typed value is kept, but neither the edit's text nor a description of the dialog shows it.
  EXPECT_EQ(dialog.AdminPasswordEdit().Text().find("hunter2"), std::string::npos);
  EXPECT_FALSE(testsupport::Describe(dialog).Shows("hunter2"));
}

TEST_F(TranslocationDialog, CancelRunsNothingAndQuits) {
  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Cancel");
    // Quit state is reset each round, otherwise the second round would see the first one's
    // request.
    fw::ResetQuitForTests();
    testsupport::ScriptedUser user;
    user.Type("AppPathEdit", "/Applications/Setup.app").Type("AdminPasswordEdit", "secret");
    if (escape) {
      user.Escape();
    } else {
      user.Press("CancelBtn");
    }
    EXPECT_EQ(ViewConst::GetApplicationPath(), "");
    EXPECT_EQ(user.Seen().size(), 1u);
    EXPECT_FALSE(SudoRan());
    EXPECT_TRUE(fw::QuitRequested());
    EXPECT_EQ(fw::QuitCode(), 0);
  }
}

// The typed path holds quotes and $( ), the password $$, a blank and quotes; each must reach sudo
// unchanged.
TEST_F(TranslocationDialog, OkRunsOneSudoWithThePasswordOnlyOnStandardInput) {
  testsupport::TempFolder root;
  fw::HostRoot::Set(root.Path());
  const std::string typedPath = "/Applications/My \"Setup\" $(x).app";
  for (bool viaReturn : {false, true}) {
    SCOPED_TRACE(viaReturn ? "Return" : "OK");
    fw::ResetQuitForTests();
    // Removing args makes SudoRan reflect this round only.
    fs::remove(bin_.Path() / "args");
    testsupport::ScriptedUser user;
    user.Type("AppPathEdit", typedPath).Type("AdminPasswordEdit", "pa$$ \"word\"");
    if (viaReturn) {
      user.Return();
    } else {
      user.Press("OKBtn");
    }
    EXPECT_EQ(ViewConst::GetApplicationPath(), "");
    ASSERT_TRUE(SudoRan());
    // The helper is expected beside the running test binary, found through /proc/self/exe.
    const std::string helper = (fs::read_symlink("/proc/self/exe").parent_path() / "vornel-unquarantine").string();
    // sudo gets -S, the helper and the typed path mapped through HostRoot as three separate lines,
    // while the password appears only on its input, followed by a newline.
    EXPECT_EQ(SudoArguments(), "-S\n" + helper + "\n" + (root.Path() / typedPath.substr(1)).string() + "\n");
    EXPECT_EQ(SudoInput(), "pa$$ \"word\"\n");
    EXPECT_EQ(SudoArguments().find("word"), std::string::npos);
    EXPECT_TRUE(fw::QuitRequested());
    EXPECT_EQ(fw::QuitCode(), 0);
  }
}

// A path outside a translocation folder yields the folder above the .app with no dialog; one whose
// folder name differs only in case still gets the dialog; with the error ignored, the translocated
// folder itself is returned.
TEST_F(TranslocationDialog, IsOfferedOnlyForATranslocatedFolderWhileNotIgnored) {
  const std::pair<const char*, const char*> cases[] = {
      {"/Users/u/Downloads/Setup.app/Contents/MacOS/Setup", "/Users/u/Downloads/"},
      {"/Users/u/apptranslocation/Setup.app/Contents/MacOS/Setup", nullptr},
  };
  for (const auto& [executable, expected] : cases) {
    SCOPED_TRACE(executable);
    fw::SetExecutableFileForTests(std::string(executable));
    if (expected) {
      EXPECT_EQ(ViewConst::GetApplicationPath(), expected);  // any modal would fail the test
    } else {
      testsupport::ScriptedUser user;
      user.Press("CancelBtn");
      EXPECT_EQ(ViewConst::GetApplicationPath(), "");
    }
  }
  ViewConst::gIgnoreTranslocationError = true;
  fw::SetExecutableFileForTests(std::string(kTranslocated));
  EXPECT_EQ(ViewConst::GetApplicationPath(), "/private/var/folders/x/T/AppTranslocation/9F2A/d/");
  // Reset so later tests see the default.
  ViewConst::gIgnoreTranslocationError = false;
}

// The folder name starts with "-" and is quoted for the shell; the helper must clear the attribute
// on it and the file below it, but not on a file reached only through a link inside.
TEST(QuarantineHelper, ClearsTheTreeWithoutFollowingLinks) {
  testsupport::TempFolder root;
  // HostAttributeName gives the name under which this host stores the attribute.
  const std::string quarantine = fw::HostAttributeName("com.apple.quarantine");
  const fs::path app = root.Path() / "-Setup.app";
  for (const fs::path& file : {root.Write("-Setup.app/Contents/MacOS/Setup", "x"), root.Write("Outside/file", "o")})
    ASSERT_TRUE(fw::WriteAttribute(file, quarantine, "0081;5f"));
  ASSERT_TRUE(fw::WriteAttribute(app, quarantine, "0081;5f"));
  fs::create_symlink(root.Path() / "Outside", app / "Contents/Outside link");

  const std::string command = std::string(VORNEL_QUARANTINE_HELPER) + " '" + app.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_FALSE(fw::ReadAttribute(app, quarantine));
  EXPECT_FALSE(fw::ReadAttribute(app / "Contents/MacOS/Setup", quarantine));
  EXPECT_TRUE(fw::ReadAttribute(root.Path() / "Outside/file", quarantine));
}

}  // namespace
