#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "framework/Clipboard.h"
#include "framework/ClipboardStore.h"
#include "framework/HostRoot.h"
#include "framework/SpecialFolder.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

unsigned Mode(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

TEST(ClipboardStore, KeepsTheWholeTextPrivateToTheUser) {
  testsupport::TempFolder root;
  const fw::ClipboardStore store(root.Path() / "home/.cache/vornel/clipboard");
  EXPECT_EQ(store.Read(), "");

  const std::string text("two\nlines, a NUL \0 and \xC3\xBC", 26);
  ASSERT_TRUE(store.Write(text));
  EXPECT_EQ(store.Read(), text);
  ASSERT_TRUE(store.Write("replaced"));
  EXPECT_EQ(store.Read(), "replaced");
  ASSERT_TRUE(store.Write(""));
  EXPECT_EQ(store.Read(), "");

  EXPECT_EQ(Mode(root.Path() / "home"), 0700u);
  EXPECT_EQ(Mode(store.Folder()), 0700u);
  EXPECT_EQ(Mode(store.Folder() / "text"), 0600u);
  // Written through a temporary file and a rename: nothing else stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(store.Folder()), fs::directory_iterator()), 1);
}

TEST(ClipboardStore, AFolderThatCannotBeMadeFailsTheWrite) {
  testsupport::TempFolder root;
  root.Write("home", "a file, not a folder");
  const fw::ClipboardStore store(root.Path() / "home/clipboard");
  EXPECT_FALSE(store.Write("lost"));
  EXPECT_EQ(store.Read(), "");
}

TEST(Clipboard, IsTheStoreInTheUsersHomeFolderBelowTheHostRoot) {
  testsupport::TempFolder root;
  fw::HostRoot::Set(root.Path());
  fw::Clipboard clipboard;
  clipboard.SetText("shared");
  const auto store = fw::ClipboardStore::ForCurrentUser();
  EXPECT_EQ(store.Folder(), fw::SpecialFolder::UserHome().Child(".cache/vornel/clipboard").FsPath());
  EXPECT_EQ(store.Read(), "shared");
  store.Write("from another process");
  EXPECT_EQ(clipboard.Text(), "from another process");
}

}  // namespace
