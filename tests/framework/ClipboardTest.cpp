/*
 * Checks that ClipboardStore keeps the clipboard text in a file named "text" inside a folder that
 * only the user may reach. Writes go through a temporary file and a rename, and Read gives an
 * empty text when the store is missing or cannot be used. Clipboard reads and writes the current
 * user's store below the host root. A folder that others may write is refused both for reading and
 * for writing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/base/HostRoot.h"
#include "framework/files/SpecialFolder.h"
#include "framework/system/ClipboardStore.h"
#include "framework/ui/Clipboard.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;

// Returns the permission bits, or 0 when stat fails, so a missing path fails the mode checks
// below.
unsigned Mode(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

TEST(ClipboardStore, KeepsTheWholeTextPrivateToTheUser) {
  testsupport::TempFolder root;
  fw::HostRoot::Set(root.Path());  // the store is reached from there
  const fw::ClipboardStore store(root.Path() / "home/.cache/vornel/clipboard");
  EXPECT_EQ(store.Read(), "");

  // The explicit length keeps the embedded NUL, where the plain constructor would stop at it.
  const std::string text("two\nlines, a NUL \0 and \xC3\xBC", 26);
  ASSERT_TRUE(store.Write(text));
  EXPECT_EQ(store.Read(), text);
  ASSERT_TRUE(store.Write("replaced"));
  EXPECT_EQ(store.Read(), "replaced");
  // An empty write reads back as empty, just as a store with no file does.
  ASSERT_TRUE(store.Write(""));
  EXPECT_EQ(store.Read(), "");

  // The store makes the missing home folder on the way, also with mode 0700.
  EXPECT_EQ(Mode(root.Path() / "home"), 0700u);
  EXPECT_EQ(Mode(store.Folder()), 0700u);
  EXPECT_EQ(Mode(store.Folder() / "text"), 0600u);
  // Written through a temporary file and a rename: nothing else stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(store.Folder()), fs::directory_iterator()), 1);
}

TEST(ClipboardStore, AFolderThatCannotBeMadeFailsTheWrite) {
  testsupport::TempFolder root;
  // A file stands where a folder of the store's path must be made, so the write fails.
  root.Write("home", "a file, not a folder");
  const fw::ClipboardStore store(root.Path() / "home/clipboard");
  EXPECT_FALSE(store.Write("lost"));
  EXPECT_EQ(store.Read(), "");
}

// Another user who can write the folder replaces the text with their own; neither their text
// is read nor ours written there.
TEST(ClipboardStore, AFolderOtherUsersMayWriteIsNotUsed) {
  testsupport::TempFolder root;
  fw::HostRoot::Set(root.Path());
  // Lets the unprivileged user pass through the root to reach the store's folder.
  fs::permissions(root.Path(), fs::perms(0755));
  const fw::ClipboardStore store(root.Path() / "clipboard");
  ASSERT_TRUE(store.Write("ours"));
  // A folder open to everyone lets the other user rename their own file over "text".
  fs::permissions(store.Folder(), fs::perms(0777));
  const fs::path folder = store.Folder();
  ASSERT_TRUE(testsupport::AsUnprivilegedUser([folder] {
    std::ofstream(folder / "theirs") << "VornelAbort:Stopped by another user.";
    return ::chmod((folder / "theirs").c_str(), 0600) == 0 &&
           std::rename((folder / "theirs").c_str(), (folder / "text").c_str()) == 0;
  }));
  // While others may write the folder, Read gives nothing and Write fails, and the other user's
  // file stays unchanged.
  EXPECT_EQ(store.Read(), "");
  EXPECT_FALSE(store.Write("ours again"));
  EXPECT_EQ(testsupport::ReadFile(folder / "text"), "VornelAbort:Stopped by another user.");

  // Closed again, the other user's file still is not ours.
  fs::permissions(store.Folder(), fs::perms(0700));
  EXPECT_EQ(store.Read(), "");
  // Once the folder is closed again, the write's rename replaces the other user's file with our
  // own.
  ASSERT_TRUE(store.Write("ours again"));
  EXPECT_EQ(store.Read(), "ours again");
}

TEST(Clipboard, IsTheStoreInTheUsersHomeFolderBelowTheHostRoot) {
  testsupport::TempFolder root;
  fw::HostRoot::Set(root.Path());
  fw::Clipboard clipboard;
  EXPECT_TRUE(clipboard.SetText("shared"));
  const auto store = fw::ClipboardStore::ForCurrentUser();
  EXPECT_EQ(store.Folder(), fw::SpecialFolder::UserHome().Child(".cache/vornel/clipboard").FsPath());
  EXPECT_EQ(store.Read(), "shared");
  // Clipboard::Text then shows this write, so it reads the store rather than holding its own copy
  // of the text.
  store.Write("from another process");
  EXPECT_EQ(clipboard.Text(), "from another process");

  // Mode 0755 lets others read the folder, so SetText fails and Text gives an empty text.
  fs::permissions(store.Folder(), fs::perms(0755));
  EXPECT_FALSE(clipboard.SetText("not where others may read it"));
  EXPECT_EQ(clipboard.Text(), "");
}

}  // namespace
