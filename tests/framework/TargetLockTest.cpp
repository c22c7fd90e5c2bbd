// One run per install target: the lock file in the user's private "locks" folder, against a
// second process and against what may lie in that folder.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "framework/base/HostRoot.h"
#include "framework/files/TargetLock.h"
#include "framework/files/UserFolders.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/HeldChild.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;

class TargetLocks : public testing::Test {
 protected:
  void SetUp() override {
    fw::HostRoot::Set(root_.Path());
    fs::create_directories(Host("/Applications"));
  }
  fs::path Host(const std::string& path) const { return fw::HostRoot::ToHost(path); }
  fs::path Locks() const { return Host(fw::UserHomeText() + "/.cache/vornel/locks"); }
  std::vector<fs::path> LockFiles() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(Locks())) files.push_back(entry.path());
    return files;
  }
  // Whether a second process can take the lock now.
  static bool TakenElsewhere(const std::string& folder, const std::string& name) {
    const testsupport::HeldChild child([&](const testsupport::HeldChild::Hold& hold) {
      if (const auto lock = fw::TargetLock::Take(folder, name)) hold();
    });
    return child.Held();
  }

  testsupport::TempFolder root_;
};

// A target name holds any byte but "/", up to a file name's length: each makes one file of a
// safe name of its own in the private folder, and each is held against other processes.
TEST_F(TargetLocks, EveryTargetNameMakesOneSafeFileOfItsOwn) {
  const std::vector<std::string> names = {
      "Sample Product", "sample product", "..", "-", "a\nb", "\xff\xfe", " ", std::string(255, 'x'), "*"};
  std::vector<fw::TargetLock> held;
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    auto lock = fw::TargetLock::Take("/Applications/", name);
    ASSERT_TRUE(lock);
    held.push_back(std::move(*lock));
    EXPECT_FALSE(TakenElsewhere("/Applications/", name));
  }
  EXPECT_EQ(fs::status(Locks()).permissions(), fs::perms(0700));
  const std::vector<fs::path> files = LockFiles();
  EXPECT_EQ(files.size(), names.size());
  for (const fs::path& file : files) {
    EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex("[0-9]+-[0-9]+-[0-9a-f]{64}"))) << file;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << file;
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600)) << file;
  }
}

// Only a regular file in a folder that is the user's alone is locked: anything else there is
// refused at once, untouched, and never waited on.
TEST_F(TargetLocks, OnlyAFileInAFolderOfTheUsersAloneIsLocked) {
  ASSERT_TRUE(fw::TargetLock::Take("/Applications/", "Sample Product"));
  ASSERT_EQ(LockFiles().size(), 1u);
  const fs::path file = LockFiles()[0];
  const fs::path elsewhere = root_.Path() / "elsewhere";
  struct Case {
    const char* name;
    std::function<void()> spoil;
    std::function<void()> mend;
  };
  const std::vector<Case> cases = {
      {"the folder open to others", [&] { fs::permissions(Locks(), fs::perms(0777)); },
       [&] { fs::permissions(Locks(), fs::perms(0700)); }},
      {"the folder a link to a private folder",
       [&] {
         fs::rename(Locks(), elsewhere);
         fs::create_directory_symlink(elsewhere, Locks());
       },
       [&] {
         fs::remove(Locks());
         fs::rename(elsewhere, Locks());
       }},
      {"a FIFO under the name",
       [&] {
         fs::remove(file);
         ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
       },
       [&] { fs::remove(file); }},
      {"a link under the name", [&] { fs::create_symlink(root_.Path() / "made", file); }, [&] { fs::remove(file); }},
      {"a folder under the name", [&] { fs::create_directory(file); }, [&] { fs::remove(file); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file);
    c.spoil();
    EXPECT_FALSE(fw::TargetLock::Take("/Applications/", "Sample Product"));
    EXPECT_FALSE(fs::exists(root_.Path() / "made"));
    c.mend();
    EXPECT_TRUE(fw::TargetLock::Take("/Applications/", "Sample Product"));
  }
}

// A run holds the target when the folder above "locks" turns out another user's, open to all: that
// user moves "locks" away. A second run must not make a new one there and take the target too.
TEST_F(TargetLocks, ALockFolderMovedUnderAnOpenParentLetsNoSecondRunIn) {
  const auto first = fw::TargetLock::Take("/Applications/", "Sample Product");
  ASSERT_TRUE(first);
  const fs::path vornel = Locks().parent_path();
  // The home folder's levels let others pass, as a 0755 home does.
  for (fs::path level = vornel.parent_path(); level != root_.Path().parent_path(); level = level.parent_path())
    fs::permissions(level, fs::perms(0755));
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  ASSERT_EQ(::chown(vornel.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  fs::permissions(vornel, fs::perms(0777));
  const fs::path locks = Locks();
  ASSERT_TRUE(
      testsupport::AsUnprivilegedUser([&] { return ::rename(locks.c_str(), (vornel / "moved").c_str()) == 0; }));

  EXPECT_FALSE(fw::TargetLock::Take("/Applications/", "Sample Product"));
  EXPECT_FALSE(TakenElsewhere("/Applications/", "Sample Product"));
  EXPECT_FALSE(fs::exists(Locks())) << "a new lock folder was made where the other user may take it away";
}

// A program the installer starts may outlive the run; the target is free once the run lets go.
TEST_F(TargetLocks, AProgramStartedWhileItIsHeldDoesNotKeepIt) {
  auto lock = fw::TargetLock::Take("/Applications/", "Sample Product");
  ASSERT_TRUE(lock);
  pid_t program = -1;
  char sleep[] = "sleep";
  char seconds[] = "60";
  char* argv[] = {sleep, seconds, nullptr};
  ASSERT_EQ(::posix_spawnp(&program, "sleep", nullptr, nullptr, argv, environ), 0);
  lock.reset();

  EXPECT_TRUE(TakenElsewhere("/Applications/", "Sample Product"));
  ::kill(program, SIGKILL);
  ::waitpid(program, nullptr, 0);
}

}  // namespace
