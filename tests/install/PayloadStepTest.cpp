// The payload step's window-free work.
#include "install/PayloadStep.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/HostRoot.h"
#include "framework/Shell.h"
#include "framework/TestHooks.h"
#include "setup/Scrambler.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(PayloadStep, UnpackingWaitGrowsWithTheArchiveAndDropsAtTwoSizes) {
  struct Case {
    uint64_t length;
    int64_t ticks;
    int64_t slowTicks;
  };
  const Case cases[] = {
      {0, 30, 60},
      {2999999, 30, 60},
      {3000000, 60, 120},
      {30000000, 330, 660},
      {30000001, 165, 330},
      {100000000, 510, 1020},
      {300000000, 1515, 3030},
      {300000001, 757, 1515},
      {1000000000, 2505, 5010},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PayloadStep::UnpackingTicks(c.length, false), c.ticks) << c.length;
    EXPECT_EQ(PayloadStep::UnpackingTicks(c.length, true), c.slowTicks) << c.length;
  }
}

TEST(PayloadStep, OnlyMinorVersionThirteenIsSlow) {
  struct Case {
    std::optional<int64_t> major;
    std::optional<int64_t> minor;
    bool slow;
  };
  const Case cases[] = {
      {10, 13, true},
      {14, 13, true},
      {10, 12, false},
      {std::nullopt, 13, false},  // the minor version is only asked after the major one
      {10, std::nullopt, false},
  };
  for (const Case& c : cases) {
    fw::SetGestaltAnswerForTests("sys1", c.major);
    fw::SetGestaltAnswerForTests("sys2", c.minor);
    EXPECT_EQ(PayloadStep::SlowSystem(), c.slow) << c.major.value_or(-1) << "." << c.minor.value_or(-1);
  }
}

TEST(PayloadStep, ATargetNameMustNameOneItem) {
  for (const std::string name : {"Product", "My Product 2.0", ".hidden", "...", " "}) EXPECT_TRUE(PayloadStep::IsItemName(name)) << name;
  for (const std::string name : {"", ".", "..", "a/b", "/", "Product/"}) EXPECT_FALSE(PayloadStep::IsItemName(name)) << name;
}

// A fresh machine below a temporary host root.
class PayloadSources : public testing::Test {
 protected:
  void SetUp() override { fw::HostRoot::Set(root_.Path()); }
  fs::path Host(const std::string& systemPath) const { return fw::HostRoot::ToHost(systemPath); }

  testsupport::TempFolder root_;
};

// The bundle is the one whose last "Contents" folder holds the executable, even when a folder
// higher up is named "Contents" too.
TEST_F(PayloadSources, LieInTheResourcesOfTheExecutablesBundle) {
  struct Case {
    std::optional<std::string> executable;
    std::string afterName;
    std::string resources;  // empty: none found
    bool executeAfter;
  };
  const Case cases[] = {
      {"/Volumes/Disk/Setup.app/Contents/MacOS/Setup", "after", "/Volumes/Disk/Setup.app/Contents/Resources", true},
      {"/Contents/Setup.app/Contents/MacOS/Setup", "", "/Contents/Setup.app/Contents/Resources", false},
      {"/usr/local/bin/setup", "after", "", false},
      {std::nullopt, "after", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable.value_or("(none)"));
    const auto sources = PayloadStep::Locate(
        c.executable ? std::optional<fw::FolderItem>(fw::FolderItem(*c.executable)) : std::nullopt, c.afterName);
    EXPECT_EQ(sources.data2Path, c.resources.empty() ? "" : c.resources + "/Data2");
    EXPECT_EQ(sources.firstPartPath, c.resources.empty() ? "" : c.resources + "/Data#1");
    ASSERT_EQ(sources.executeAfter.has_value(), c.executeAfter);
    if (c.executeAfter) {
      EXPECT_EQ(sources.executeAfter->NativePath(), c.resources + "/" + c.afterName);
    }
  }
}

// Each attempt opens the archive to its owner (never to others) and deletes it, a second apart,
// ten at the most.
TEST_F(PayloadSources, TheWorkingArchiveIsRemovedOrGivenUpAfterTenAttempts) {
  int64_t clock = 0;
  fw::SetTestClock([&clock] { return clock; }, [&clock] { clock += 6; });
  root_.Write("Applications/P.zip", "zip");
  PayloadStep::RemoveWorkingArchive("/Applications/P.zip");
  EXPECT_FALSE(fs::exists(Host("/Applications/P.zip")));
  EXPECT_EQ(fw::RecordedShellCommands().size(), 1u);
  EXPECT_EQ(clock, 60);  // the one pause after the deletion

  // A folder with contents named like the archive resists every attempt.
  root_.Write("Applications/Q.zip/inside", "x");
  fw::RecordShellForTests(true);
  clock = 0;
  PayloadStep::RemoveWorkingArchive("/Applications/Q.zip");
  EXPECT_TRUE(fs::exists(Host("/Applications/Q.zip/inside")));
  EXPECT_EQ(fw::RecordedShellCommands().size(), 10u);
  EXPECT_EQ(fw::RecordedShellCommands()[0], (std::vector<std::string>{"chmod", "u+rwx", "/Applications/Q.zip"}));
  EXPECT_EQ(clock, 600);

  fw::RecordShellForTests(true);
  PayloadStep::RemoveWorkingArchive("/Applications/Gone.zip");
  EXPECT_TRUE(fw::RecordedShellCommands().empty());
}

TEST(PayloadStep, OnlyTheInstallersOwnHiddenNamesAreSetAsideNames) {
  for (const std::string name : {".Product.previous", ".Product.previous-1", ".Product.previous-27"})
    EXPECT_TRUE(PayloadStep::IsSetAsideName(name, "Product")) << name;
  for (const std::string name :
       {"Product.previous", ".Product", ".Product.previous-", ".Product.previous-1a", ".Product.previous.previous",
        ".Product.previousX", ".product.previous", ".Product 2.previous", ".Other.previous"})
    EXPECT_FALSE(PayloadStep::IsSetAsideName(name, "Product")) << name;
  // Another product whose name ends like a set-aside one is not taken for it.
  EXPECT_FALSE(PayloadStep::IsSetAsideName(".Product.previous-1.previous", "Product"));
}

// The installation is set aside in one rename that replaces nothing: a name already taken, by
// anything, is passed over.
TEST_F(PayloadSources, AnInstallationIsSetAsideUnderAFreeHiddenName) {
  root_.Write("Applications/Product/file", "old");
  root_.Write("Applications/.Product.previous", "someone else's file");
  fs::create_symlink("/nowhere", Host("/Applications/.Product.previous-1"));
  EXPECT_EQ(PayloadStep::SetAside("/Applications/Product"), "/Applications/.Product.previous-2");
  EXPECT_EQ(testsupport::ReadFile(Host("/Applications/.Product.previous-2/file")), "old");
  EXPECT_EQ(testsupport::ReadFile(Host("/Applications/.Product.previous")), "someone else's file");
  EXPECT_FALSE(fs::exists(fs::symlink_status(Host("/Applications/Product"))));
  EXPECT_EQ(PayloadStep::SetAside("/Applications/Product"), std::nullopt);  // nothing there
}

// The restore rewrites the working archive the copy made and nothing else: not a file that a
// link put in its place leads to, nor another file put under its name.
TEST_F(PayloadSources, TheRestoreTouchesOnlyTheArchiveThatWasMade) {
  struct Case {
    std::string what;
    bool replacedByLink;
    bool replacedByFile;
    bool restored;
  };
  const Case cases[] = {
      {"the archive made", false, false, true},
      {"a link in its place", true, false, false},
      {"another file in its place", false, true, false},
  };
  const std::string plain = "PK the archive's bytes";
  const fs::path other = root_.Write("Users/Shared/private", "the user's own bytes");
  fs::permissions(other, fs::perms(0600));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path archive = Host("/Applications/P.zip");
    fs::remove(archive);
    root_.Write("Applications/P.zip", ViewConst::Encrypt(plain));
    PayloadStep::Attempt attempt;
    attempt.archivePath = "/Applications/P.zip";
    ASSERT_TRUE(PayloadStep::NoteArchiveMade(attempt));
    // Made beside it and renamed over it, so that the new item cannot take over its inode.
    const fs::path planted = Host("/Applications/planted");
    if (c.replacedByLink) fs::create_symlink(other, planted);
    if (c.replacedByFile) fs::copy_file(other, planted);
    if (c.replacedByLink || c.replacedByFile) fs::rename(planted, archive);

    EXPECT_EQ(PayloadStep::RestoreArchive(attempt), c.restored);

    EXPECT_EQ(testsupport::ReadFile(other), "the user's own bytes");
    if (c.restored) {
      EXPECT_EQ(testsupport::ReadFile(archive), plain);
    }
    if (c.replacedByFile) {
      EXPECT_EQ(testsupport::ReadFile(archive), "the user's own bytes");
    }
  }
  PayloadStep::Attempt nothing;
  nothing.archivePath = "/Applications/Missing.zip";
  EXPECT_FALSE(PayloadStep::NoteArchiveMade(nothing));
  EXPECT_FALSE(PayloadStep::RestoreArchive(nothing));
}

}  // namespace
