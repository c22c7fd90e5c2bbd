// The one check of the folders and files that must be the user's alone, against items made by a
// real second user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/HostRoot.h"
#include "framework/UserFolders.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;

// A file far over the bound that costs no disk.
constexpr uintmax_t kSparseLength = uintmax_t{256} << 20;

// A folder every user may create in, as /tmp is; "mine" holds a private folder and file of ours.
class PrivateItems : public testing::Test {
 protected:
  void SetUp() override {
    fs::permissions(root_.Path(), fs::perms(0755));
    fs::create_directory(Shared());
    fs::permissions(Shared(), fs::perms(01777));
    fw::MakePrivateFolders(Mine());
    WritePrivate(Mine() / "text", "ours");
  }
  fs::path Shared() const { return root_.Path() / "shared"; }
  fs::path Mine() const { return root_.Path() / "mine"; }
  // Made by the other user, who may make them only in the shared folder.
  static void WritePrivate(const fs::path& file, const std::string& text) {
    testsupport::WriteBytes(file, text);
    fs::permissions(file, fs::perms(0600));
  }
  void MadeByAnotherUser(const std::function<bool()>& make) const {
    ASSERT_TRUE(testsupport::AsUnprivilegedUser(make));
  }

  testsupport::TempFolder root_;
};

TEST_F(PrivateItems, AFolderIsTheUsersAloneOnlyWhenOwnedAndClosedToEveryoneElse) {
  const fs::path other = Shared() / "other";
  MadeByAnotherUser([other] { return ::mkdir(other.c_str(), 0700) == 0; });
  fs::create_directory_symlink(Mine(), root_.Path() / "link");
  struct Case {
    const char* name;
    fs::path folder;
    int mode;  // set first unless 0
    bool alone;
  };
  const std::vector<Case> cases = {
      {"made private", Mine(), 0, true},
      {"the same, named with a trailing slash", Mine().string() + "/", 0, true},
      {"readable by the group", Mine(), 0740, false},
      {"enterable by others", Mine(), 0701, false},
      {"writable by everyone", Mine(), 0777, false},
      {"another user's, however closed", other, 0, false},
      {"a link to a private folder", root_.Path() / "link", 0, false},
      {"the link named with a trailing slash", (root_.Path() / "link").string() + "/", 0, false},
      {"a file", Mine() / "text", 0, false},
      {"missing", root_.Path() / "none", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.mode != 0) ::chmod(c.folder.c_str(), static_cast<mode_t>(c.mode));
    EXPECT_EQ(fw::IsPrivateFolder(c.folder), c.alone);
    const int fd = fw::OpenPrivateFolder(c.folder);
    EXPECT_EQ(fd >= 0, c.alone);
    if (fd >= 0) ::close(fd);
    ::chmod(Mine().c_str(), 0700);
  }
}

TEST_F(PrivateItems, AFileIsReadOnlyWhenItIsTheUsersAlone) {
  const fs::path other = Shared() / "other";
  MadeByAnotherUser([other] {
    std::ofstream(other) << "VornelAbort:theirs";
    return ::chmod(other.c_str(), 0600) == 0;
  });
  std::ofstream(Mine() / "open") << "ours, readable by all";
  fs::permissions(Mine() / "open", fs::perms(0644));
  fs::create_symlink(Mine() / "text", Mine() / "link");
  ASSERT_EQ(::mkfifo((Mine() / "fifo").c_str(), 0600), 0);
  const std::string longest(fw::kMaxPrivateFileBytes, 'x');
  WritePrivate(Mine() / "longest", longest);
  WritePrivate(Mine() / "longer", longest + "x");
  WritePrivate(Mine() / "sparse", "");
  fs::resize_file(Mine() / "sparse", kSparseLength);
  struct Case {
    const char* name;
    fs::path file;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {"private", Mine() / "text", "ours"},
      {"readable by others", Mine() / "open", std::nullopt},
      {"another user's", other, std::nullopt},
      {"a link to a private file", Mine() / "link", std::nullopt},
      {"a FIFO, never waited on", Mine() / "fifo", std::nullopt},
      {"a folder", Mine(), std::nullopt},
      {"missing", Mine() / "none", std::nullopt},
      {"as long as the bound", Mine() / "longest", longest},
      {"a byte over the bound", Mine() / "longer", std::nullopt},
      {"a sparse file far over the bound", Mine() / "sparse", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto text = fw::ReadPrivateFile(c.file);
    EXPECT_EQ(text.has_value(), c.text.has_value()) << (text ? text->size() : 0) << " bytes read";
    if (text && c.text) EXPECT_TRUE(*text == *c.text) << text->size() << " bytes read";
  }
}

// A file over the bound is turned away before its bytes are read: its length costs no memory.
TEST_F(PrivateItems, AFileOverTheBoundIsNotReadIntoMemory) {
  if (!testsupport::kMeasuresMemory) GTEST_SKIP() << "memory is measured only without the sanitizers";
  WritePrivate(Mine() / "sparse", "");
  fs::resize_file(Mine() / "sparse", kSparseLength);
  const uint64_t before = testsupport::ResetPeakMemory();
  EXPECT_FALSE(fw::ReadPrivateFile(Mine() / "sparse").has_value());
  EXPECT_LT(testsupport::PeakMemoryRise(before), 4 * testsupport::kMiB);
}

// The installer's state folders are made private, and one that is not the user's alone is never used.
TEST(PrivateStateFolder, IsMadePrivateAndRefusedWhenOpenOrALink) {
  const testsupport::TempFolder root;
  fw::HostRoot::Set(root.Path());
  const fs::path home = fw::HostRoot::ToHost(fw::UserHomeText()) / ".cache/vornel";
  const int made = fw::OpenPrivateStateFolder("locks");
  ASSERT_GE(made, 0);
  ::close(made);
  for (const fs::path& level : {home.parent_path(), home, home / "locks"})
    EXPECT_EQ(fs::status(level).permissions(), fs::perms::owner_all) << level;

  fs::permissions(home / "locks", fs::perms(0770));
  EXPECT_EQ(fw::OpenPrivateStateFolder("locks"), -1);
  EXPECT_EQ(fs::status(home / "locks").permissions(), fs::perms(0770)) << "an existing folder keeps its mode";

  fw::MakePrivateFolders(root.Path() / "elsewhere");
  fs::create_directory_symlink(root.Path() / "elsewhere", home / "records");
  EXPECT_EQ(fw::OpenPrivateStateFolder("records"), -1);
}

}  // namespace
