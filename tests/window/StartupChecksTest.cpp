/*
 * Tests two start-up checks of MorvexWindow. CheckMinOSorRAM compares the setup's fMinOS and
 * fMinRAM tokens with the system version and memory. CheckAdminAccount uses AdministratorProbe to
 * see whether a new item can be created in /Applications under the test's host root. System
 * answers are faked through test hooks and each message box is answered by a scripted OK, so every
 * case checks both the return value and the exact texts that Messages(user) lists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/TestHooks.h"
#include "framework/system/SystemQueries.h"
#include "install/AdministratorProbe.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/Unprivileged.h"
#include "tests/window/InstallerTest.h"

namespace {

namespace fs = std::filesystem;
using installtest::InstallerTest;
using installtest::Messages;

// Sorting makes the comparison independent of directory order. directory_iterator throws if the
// folder does not exist.
std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct MinimumSystemCase {
  std::string minOS;
  std::string minRAM;
  std::optional<std::string> version;  // none: the version query fails
  std::optional<int64_t> memory;       // none: the memory query fails
  std::vector<std::string> messages;
};

using MinimumSystemChecks = InstallerTest;

TEST_F(MinimumSystemChecks, MessagesFollowTheTokenTables) {
  const std::string os13 = "Mac OS X 10.13 or later is required.";
  // Only the listed tokens count. "MacOS" is matched without regard to case, while MacOS12.0, a
  // bare version, "1 GB" with a space and a plain number raise nothing. A GB counts as 1000 MB, so
  // 1GB passes at 1000 and fails at 999. A failed version query fails MacOS11.0 but not
  // MacOS10.15, a failed memory query fails 250MB, and when both checks fail the OS message comes
  // first.
  const std::vector<MinimumSystemCase> cases = {
      {"", "", "10.9", 100, {}},
      {"MacOS12.0", "1 GB", "10.9", 100, {}},
      {"10.15", "1000", "10.9", 100, {}},
      {"MacOS10.13", "", "10.12", 8000, {os13}},
      {"MacOS10.13", "", "10.13", 8000, {}},
      {"MacOS10.13", "", "10.15", 8000, {}},
      {"macos10.13", "", "10.12", 8000, {os13}},
      {"MACOS10.13", "", "10.12", 8000, {os13}},
      {"MacOS10.10", "", "10.9", 8000, {"Mac OS X 10.10 or later is required."}},
      {"MacOS10.15", "", "10.14", 8000, {"Mac OS X 10.15 or later is required."}},
      {"MacOS10.10", "", "11.5", 8000, {}},
      {"MacOS10.15", "", "11.5", 8000, {}},
      {"MacOS10.15", "", "9.8", 8000, {}},
      {"MacOS11.0", "", "10.15", 8000, {"Mac OS X 11.0 or later is required."}},
      {"MacOS11.0", "", "11", 8000, {}},
      {"MacOS11.1", "", "11.0", 8000, {"Mac OS X 11.1 or later is required."}},
      {"MacOS11.2", "", "11.2", 8000, {}},
      {"MacOS11.3", "", "11.2", 8000, {"Mac OS X 11.3 or later is required."}},
      {"MacOS11.3", "", "12.0", 8000, {}},
      {"MacOS10.15", "", std::nullopt, 8000, {}},
      {"MacOS11.0", "", std::nullopt, 8000, {"Mac OS X 11.0 or later is required."}},
      {"MacOS11.3", "", "not a version", 8000, {"Mac OS X 11.3 or later is required."}},
      {"", "1GB", "14.0", 1024, {}},
      {"", "1GB", "14.0", 1000, {}},
      {"", "1GB", "14.0", 999, {"1 GB RAM is required."}},
      {"", "8gb", "14.0", 7999, {"8 GB RAM is required."}},
      {"", "250MB", "14.0", 249, {"250 MB RAM is required."}},
      {"", "500mb", "14.0", 499, {"500 MB RAM is required."}},
      {"", "2GB", "14.0", 1999, {"2 GB RAM is required."}},
      {"", "4GB", "14.0", 3999, {"4 GB RAM is required."}},
      {"", "16GB", "14.0", 15999, {"16 GB RAM is required."}},
      {"", "32GB", "14.0", 31999, {"32 GB RAM is required."}},
      {"", "32GB", "14.0", 32000, {}},
      {"", "250MB", "14.0", std::nullopt, {"250 MB RAM is required."}},
      {"MacOS10.14", "2GB", "10.13", 1500, {"Mac OS X 10.14 or later is required.", "2 GB RAM is required."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minOS + " / " + c.minRAM + " on " + c.version.value_or("(no version)") + ", " +
                 (c.memory ? std::to_string(*c.memory) : "(no memory)") + " MB");
    // Clearing the query overrides first keeps one case's answers from leaking into the next.
    fw::ResetSystemQueriesForTests();
    // Without a version the "sys1" query is made to fail, and a null memory makes the "ramm" query
    // fail.
    if (c.version)
      fw::SetEmulatedMacOSVersion(*c.version);
    else
      fw::SetGestaltAnswerForTests("sys1", std::nullopt);
    fw::SetGestaltAnswerForTests("ramm", c.memory);
    Window().fMinOS = c.minOS;
    Window().fMinRAM = c.minRAM;

    testsupport::ScriptedUser user;
    // One OK press for each expected message, so the script answers exactly that many boxes.
    for (size_t i = 0; i < c.messages.size(); ++i) user.Press("OK");
    EXPECT_EQ(Window().CheckMinOSorRAM(), c.messages.empty());
    EXPECT_EQ(Messages(user), c.messages);
  }
}

// No override is set here, so the machine running the test must report its memory and meet
// MacOS11.3.
TEST_F(MinimumSystemChecks, TheMachinesOwnAnswersMeetTheDefaultRelease) {
  int64_t memory = 0;
  ASSERT_TRUE(fw::Gestalt("ramm", memory));
  EXPECT_GT(memory, 0);
  Window().fMinOS = "MacOS11.3";
  EXPECT_TRUE(Window().CheckMinOSorRAM());
}

class AdministratorCheck : public InstallerTest {
 protected:
  // The test's /Applications as it lies under the host root.
  fs::path Applications() const { return Host("/Applications"); }
};

TEST_F(AdministratorCheck, TheProbeLeavesNothingBehind) {
  fs::create_directories(Applications());
  EXPECT_TRUE(AdministratorProbe::FolderTakesNewItems("/Applications"));
  EXPECT_TRUE(FilesIn(Applications()).empty());
}

// Four entries named X.txt and X-n.txt, two of them symbolic links and one of those dangling, must
// all survive the probe. Files keep their contents, links stay links, the dangling link's target
// is not created and the linked file is untouched.
TEST_F(AdministratorCheck, KeepsWhatAlreadyLiesUnderTheProbesName) {
  root_.Write("Applications/X.txt", "the user's own notes");
  root_.Write("Applications/X-1.txt", "more notes");
  root_.Write("Elsewhere/target", "not to be touched");
  fs::create_symlink(root_.Path() / "Elsewhere/target", Applications() / "X-2.txt");
  fs::create_symlink(root_.Path() / "Elsewhere/gone", Applications() / "X-3.txt");

  EXPECT_TRUE(AdministratorProbe::FolderTakesNewItems("/Applications"));
  EXPECT_EQ(FilesIn(Applications()), (std::vector<std::string>{"X-1.txt", "X-2.txt", "X-3.txt", "X.txt"}));
  EXPECT_EQ(testsupport::ReadFile(Applications() / "X.txt"), "the user's own notes");
  EXPECT_EQ(testsupport::ReadFile(Applications() / "X-1.txt"), "more notes");
  EXPECT_TRUE(fs::is_symlink(Applications() / "X-2.txt"));
  EXPECT_TRUE(fs::is_symlink(Applications() / "X-3.txt"));
  EXPECT_FALSE(fs::exists(root_.Path() / "Elsewhere/gone"));
  EXPECT_EQ(testsupport::ReadFile(root_.Path() / "Elsewhere/target"), "not to be touched");
}

TEST_F(AdministratorCheck, AnApplicationsFolderThatCannotTakeTheProbeStopsWithOneMessage) {
  struct Case {
    std::string name;
    std::function<void()> prepare;
    std::vector<std::string> entriesAtTheTop;  // nothing probed beside the folder
  };
  const std::vector<Case> cases = {
      {"missing", [] {}, {}},
      // A file where the folder should be: no one, root included, can create a file inside it.
      {"a file", [&] { root_.Write("Applications", "not a folder"); }, {"Applications"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no Applications entry at all, and prepare then creates what the case
    // needs.
    fs::remove_all(Applications());
    c.prepare();
    testsupport::ScriptedUser user;
    user.Press("OK");
    EXPECT_FALSE(Window().CheckAdminAccount());
    EXPECT_EQ(Messages(user),
              (std::vector<std::string>{"Cannot Install\n\nAn Administrator account is required to run this installer."}));
    // Nothing may be left at the top of the host root beyond what the case put there.
    EXPECT_EQ(FilesIn(root_.Path()), c.entriesAtTheTop);
  }
}

TEST_F(AdministratorCheck, AnApplicationsFolderTheUserMayNotWriteStopsWithOneMessage) {
  fs::create_directories(Applications());
  // The root becomes readable and searchable by others. Applications is replaced with owner-only
  // write access, so another user can reach it but not write in it.
  fs::permissions(root_.Path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(Applications(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  MorvexWindow& window = Window();
  // Both checks are folded into one bool, which AsUnprivilegedUser hands back.
  EXPECT_TRUE(testsupport::AsUnprivilegedUser([&window] {
    testsupport::ScriptedUser user;
    user.Press("OK");
    return !window.CheckAdminAccount() &&
           Messages(user) == std::vector<std::string>{
                                 "Cannot Install\n\nAn Administrator account is required to run this installer."};
  }));
  EXPECT_TRUE(FilesIn(Applications()).empty());
}

}  // namespace
