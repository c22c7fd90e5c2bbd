/*
 * Checks two path questions for the installer: which folder holds the innermost app bundle, and
 * whether the installer runs from inside the temporary folder. Each case fakes the executable's
 * location with fw::SetExecutableFileForTests before asking, so the answers depend only on that
 * path and, for the link tests, on folders made on disk first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/SpecialFolder.h"
#include "framework/TestHooks.h"
#include "library/ApplicationPath.h"
#include "library/Globals.h"
#include "tests/install/InstallerTest.h"

namespace {

namespace fs = std::filesystem;
using installtest::InstallerTest;

using ApplicationPath = InstallerTest;

TEST_F(ApplicationPath, IsTheFolderHoldingTheInnermostBundle) {
  // The flag is cleared again at the end; EXPECT_EQ does not abort the loop on failure, so that
  // reset is always reached.
  ViewConst::gIgnoreTranslocationError = true;  // as after start-up
  // A missing executable, or one that is not inside a Contents folder, gives an empty folder. A
  // nested bundle yields the folder that holds the inner one, here the outer bundle's Helpers
  // folder, and a lowercase contents component is accepted.
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {"/Volumes/Disk/Setup.app/Contents/MacOS/Setup", "/Volumes/Disk/"},
      {"/Setup.app/Contents/MacOS/Setup", "/"},
      {"/A/Outer.app/Contents/Helpers/Inner.app/Contents/MacOS/Inner", "/A/Outer.app/Contents/Helpers/"},
      {"/A/Setup.app/contents/MacOS/Setup", "/A/"},
      // Reported like any other place: the translocation question is never asked here.
      {"/private/var/AppTranslocation/9F/d/Setup.app/Contents/MacOS/Setup", "/private/var/AppTranslocation/9F/d/"},
      {"/usr/local/bin/setup", ""},
      {std::nullopt, ""},
  };
  for (const auto& [executable, expected] : cases) {
    SCOPED_TRACE(executable.value_or("(no executable)"));
    fw::SetExecutableFileForTests(executable);
    EXPECT_EQ(ViewConst::GetApplicationPath(), expected);
  }
  ViewConst::gIgnoreTranslocationError = false;
}

class RelocatedInstaller : public InstallerTest {
 protected:
  std::string Temporary() const { return fw::SpecialFolder::Temporary().NativePath(); }
  // The folder must end with a separator, because the bundle name is appended directly.
  void RunFrom(const std::string& folder) { fw::SetExecutableFileForTests(folder + "Setup.app/Contents/MacOS/Setup"); }
};

TEST_F(RelocatedInstaller, IsOneWhoseFolderLiesInTheTemporaryFolder) {
  const std::string temporary = Temporary();
  struct Case {
    std::string folder;
    bool relocated;
  };
  // The temporary path only counts when a separator follows it: temporary + "2/1234/" is a
  // different folder and is not relocated.
  const std::vector<Case> cases = {
      {"/Volumes/Disk/", false},
      {temporary + "/1234/", true},
      {temporary + "/", true},
      {"/Volumes/Copy" + temporary + "/1234/", true},  // found in the middle of the path
      {temporary + "2/1234/", false},                   // a sibling whose name merely begins alike
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    RunFrom(c.folder);
    EXPECT_EQ(Window().RunningRelocatedInstaller(), c.relocated);
  }
}

TEST_F(RelocatedInstaller, IsRecognisedThroughSymbolicLinks) {
  const fs::path temporary = Host(Temporary());
  fs::create_directories(temporary / "1234");
  fs::create_directories(Host("/Volumes"));
  // The link sits outside the temporary folder, so only a check that resolves the link target can
  // report this path as relocated.
  fs::create_symlink(temporary, Host("/Volumes/Link"));
  RunFrom("/Volumes/Link/1234/");
  EXPECT_TRUE(Window().RunningRelocatedInstaller());

  RunFrom("/Volumes/Disk/");
  // The folder is created before the query so that the path can be resolved, yet it still lies
  // outside the temporary folder.
  fs::create_directories(Host("/Volumes/Disk"));
  EXPECT_FALSE(Window().RunningRelocatedInstaller());
}

TEST_F(RelocatedInstaller, IsRecognisedWhenTheTemporaryFolderIsItselfALink) {
  const fs::path temporary = Host(Temporary());
  // The real temporary folder is replaced by a link, so the executable's path names only the
  // link's target and must be matched against the resolved temporary folder.
  fs::remove(temporary);
  fs::create_directories(Host("/private/T/1234"));
  fs::create_symlink(Host("/private/T"), temporary);
  RunFrom("/private/T/1234/");
  EXPECT_TRUE(Window().RunningRelocatedInstaller());
}

}  // namespace
