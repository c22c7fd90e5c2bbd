/*
 * Tests fw::FolderItem and fw::SpecialFolder, which name items by absolute native paths that
 * HostRoot maps onto a host folder. Each test first sets the host root, usually to a temporary
 * folder, builds files there through host paths, and then checks what the items report: existence,
 * links, children, modes, visibility, writability and moves. Cases that depend on who the user is
 * run inside testsupport::AsUnprivilegedUser, whose function reports a mismatch by returning
 * false, so the surrounding EXPECT_TRUE is what fails.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/HostRoot.h"
#include "framework/files/FolderItem.h"
#include "framework/files/SpecialFolder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace {

// An empty path, a relative one and a colon-separated one give no item; an absolute path gives one
// even when nothing is there, and only Exists tells the difference.
TEST(FolderItem, OnlyAbsolutePathsGiveAnItem) {
  EXPECT_FALSE(fw::GetFolderItem(""));
  EXPECT_FALSE(fw::GetFolderItem("a/b"));
  EXPECT_FALSE(fw::GetFolderItem("Mac:Folder"));
  ASSERT_TRUE(fw::GetFolderItem("/no/such/thing"));
  EXPECT_FALSE(fw::GetFolderItem("/no/such/thing")->Exists());
}

TEST(FolderItem, SystemPathsLieBelowTheHostRoot) {
  testsupport::TempFolder root;
  root.Write("Applications/Tool.app/Contents/Info.plist", "xyz");
  fw::HostRoot::Set(root.Path());
  const auto item = fw::GetFolderItem("/Applications/Tool.app/Contents/Info.plist");
  ASSERT_TRUE(item);
  EXPECT_TRUE(item->Exists());
  // The length is the byte count of "xyz" written above.
  EXPECT_EQ(item->Length(), 3);
  EXPECT_EQ(item->Name(), "Info.plist");
  EXPECT_EQ(item->Parent()->NativePath(), "/Applications/Tool.app/Contents");
  // FsPath gives the host path, and FromHost turns it back into the native path the item was made
  // from.
  EXPECT_EQ(fw::HostRoot::FromHost(item->FsPath()), "/Applications/Tool.app/Contents/Info.plist");
  EXPECT_EQ(fw::SpecialFolder::System().Parent()->Child("Applications").NativePath(), "/Applications");
}

// "." and ".." are resolved in the text, and ".." stops at the top of the host root.
TEST(FolderItem, NoPathTextLeavesTheHostRoot) {
  testsupport::TempFolder root;
  const std::string host = (root.Path() / "Host").string();
  struct Case {
    std::string root, path, onHost;
  };
  // Tracing the first case, "/Applications/.." reaches "/", and the further ".." stays there,
  // giving the host root with its trailing slash; a trailing slash in the path is kept, and a
  // doubled one is collapsed.
  const Case cases[] = {
      {host, "/Applications/../..", host + "/"},
      {host, "/../Neighbour", host + "/Neighbour"},
      {host, "/Applications/App.app/../../../x/./y/", host + "/x/y/"},
      {host, "/Applications//App.app", host + "/Applications/App.app"},
      {"/", "/Applications/../../etc", "/etc"},
      {"/", "/", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root + " " + c.path);
    // The host root is set for each case, so the cases with "/" show that the same text resolves
    // to a real system path there.
    fw::HostRoot::Set(c.root);
    EXPECT_EQ(fw::HostRoot::ToHost(c.path), c.onHost);
    EXPECT_EQ(fw::FolderItem(c.path).FsPath(), c.onHost);
  }
}

TEST(FolderItem, ALinkExistsOnlyWhileItsOriginalDoes) {
  testsupport::TempFolder root;
  fw::HostRoot::Set(root.Path());
  root.Write("file", "x");
  std::filesystem::create_directory(root.Path() / "folder");
  std::filesystem::create_symlink(root.Path() / "file", root.Path() / "to-file");
  std::filesystem::create_symlink(root.Path() / "folder", root.Path() / "to-folder");
  std::filesystem::create_symlink(root.Path() / "gone", root.Path() / "dangling");
  struct Case {
    std::string path;
    bool exists, alias, directory;
  };
  // A link reports existence and folderness from its target, so the dangling one is an alias that
  // neither exists nor is a folder.
  const std::vector<Case> cases = {
      {"/file", true, false, false},       {"/folder", true, false, true},
      {"/to-file", true, true, false},     {"/to-folder", true, true, true},
      {"/dangling", false, true, false},   {"/missing", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const fw::FolderItem item(c.path);
    EXPECT_EQ(item.Exists(), c.exists);
    EXPECT_EQ(item.Alias(), c.alias);
    EXPECT_EQ(item.Directory(), c.directory);
  }

  // Deleting a link removes the link, never its original.
  EXPECT_TRUE(fw::FolderItem("/dangling").Delete());
  EXPECT_FALSE(std::filesystem::is_symlink(root.Path() / "dangling"));
  EXPECT_TRUE(fw::FolderItem("/to-file").Delete());
  EXPECT_FALSE(std::filesystem::is_symlink(root.Path() / "to-file"));
  EXPECT_EQ(testsupport::ReadFile(root.Path() / "file"), "x");
}

TEST(SpecialFolder, BelowTheRealRootTheHomeFolderIsTheUsersOwnWithOrWithoutHOME) {
  // As a user whose home folder only the password database names ("nobody" has one that is
  // not under /Users).
  EXPECT_TRUE(testsupport::AsUnprivilegedUser([] {
    fw::HostRoot::Set("/");
    const passwd* entry = ::getpwuid(::getuid());
    // Returning false, not asserting, is how a failure leaves the function run as the other user.
    if (entry == nullptr) return false;
    const std::string database = entry->pw_dir;
    const std::vector<std::pair<const char*, std::string>> cases = {
        {nullptr, database}, {"", database}, {"relative/home", database}, {"/srv/home", "/srv/home"}};
    for (const auto& [home, expected] : cases) {
      if (home != nullptr)
        ::setenv("HOME", home, 1);
      else
        ::unsetenv("HOME");
      if (fw::SpecialFolder::UserHome().NativePath() != expected) return false;
    }
    return true;
  }));
}

TEST(FolderItem, ChildrenInNameOrderWithAliasesResolvedOnlyByItem) {
  testsupport::TempFolder root;
  fw::HostRoot::Set(root.Path());
  root.Write("Folder/beta", "b");
  root.Write("Folder/Alpha", "a");
  root.Write("Folder/alpha", "a");
  root.Write("Target/file", "t");
  std::filesystem::create_symlink(root.Path() / "Target", root.Path() / "Folder/Link");
  std::filesystem::create_symlink("gone", root.Path() / "Folder/dangling");
  const fw::FolderItem folder("/Folder");
  // Names are ordered ignoring case, so "dangling" comes before "Link", and of "Alpha" and "alpha"
  // the capitalised one comes first.
  EXPECT_EQ(folder.ChildNames(), (std::vector<std::string>{"Alpha", "alpha", "beta", "dangling", "Link"}));
  EXPECT_EQ(folder.Count(), 5);
  // Children are counted from 1, so with five names both 0 and 6 give no item, and "Link" is the
  // fifth.
  EXPECT_FALSE(folder.TrueItem(0));
  EXPECT_FALSE(folder.TrueItem(6));
  EXPECT_EQ(folder.TrueItem(5)->NativePath(), "/Folder/Link");
  EXPECT_TRUE(folder.TrueItem(5)->Alias());
  // Item resolves an alias to its target, while TrueItem returns the link itself; a dangling alias
  // has nothing to resolve to.
  EXPECT_EQ(folder.Item(5)->NativePath(), "/Target");
  EXPECT_FALSE(folder.Item(5)->Alias());
  EXPECT_TRUE(folder.TrueItem(4)->Alias());
  EXPECT_FALSE(folder.TrueItem(4)->Exists()) << "a dangling alias refers to nothing";
  EXPECT_FALSE(folder.Item(4)) << "nothing to resolve it to";
}

TEST(FolderItem, PermissionsAndVisibilityBelongToTheItemItself) {
  testsupport::TempFolder root;
  fw::HostRoot::Set(root.Path());
  root.Write("file", "x");
  std::filesystem::create_symlink(root.Path() / "file", root.Path() / "link");
  const fw::FolderItem file("/file"), link("/link");
  ASSERT_TRUE(file.SetPermissions(0750));
  EXPECT_EQ(file.Permissions(), 0750);
  // A mode set through a link is refused and does not reach the file the link points at.
  EXPECT_FALSE(link.SetPermissions(0777));
  EXPECT_EQ(file.Permissions(), 0750);

  EXPECT_TRUE(file.Visible());
  // Visibility is changed in place, leaving the file at its name.
  file.SetVisible(false);
  EXPECT_FALSE(file.Visible());
  EXPECT_TRUE(std::filesystem::exists(root.Path() / "file")) << "never hidden by renaming";
  file.SetVisible(true);
  EXPECT_TRUE(file.Visible());
}

// Writability is the current user's: as an unprivileged user, a read-only folder of one's own and
// another user's folder are not writable (root may write anywhere, so the cases run as "nobody").
TEST(FolderItem, IsWriteableTellsWhatTheCurrentUserMayWrite) {
  testsupport::TempFolder root;
  fw::HostRoot::Set(root.Path());
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  struct Case {
    const char* path;
    int mode;
    bool own;  // owned by the unprivileged user
    bool writeable;
  };
  const Case cases[] = {
      {"/Own", 0755, true, true},
      {"/OwnReadOnly", 0555, true, false},
      {"/Others", 0755, false, false},
      {"/OpenToAll", 0777, false, true},
  };
  // The temporary folder is opened to all, so the unprivileged user can reach the cases inside it.
  std::filesystem::permissions(root.Path(), std::filesystem::perms(0755));
  for (const auto& c : cases) {
    const auto host = root.Path() / std::string(c.path).substr(1);
    std::filesystem::create_directory(host);
    ::chmod(host.c_str(), static_cast<mode_t>(c.mode));
    if (c.own) {
      // Passing -1 as the group leaves the folder's group as it was; only the owner changes to
      // "nobody".
      ASSERT_EQ(::chown(host.c_str(), nobody->pw_uid, static_cast<gid_t>(-1)), 0);
    }
  }
  std::filesystem::create_directory_symlink(root.Path() / "OpenToAll", root.Path() / "LinkToOpen");
  std::filesystem::create_directory_symlink(root.Path() / "Others", root.Path() / "LinkToOthers");
  EXPECT_TRUE(testsupport::AsUnprivilegedUser([&cases] {
    for (const auto& c : cases)
      if (fw::FolderItem(c.path).IsWriteable() != c.writeable) return false;
    // A link is writable exactly as its target is, and an item that does not exist is not
    // writable.
    return fw::FolderItem("/LinkToOpen").IsWriteable() && !fw::FolderItem("/LinkToOthers").IsWriteable() &&
           !fw::FolderItem("/Missing").IsWriteable();
  }));
}

TEST(FolderItem, MoveFileToIsOneRenameThatNeverReplacesAFolderWithContents) {
  testsupport::TempFolder root;
  fw::HostRoot::Set(root.Path());
  root.Write("a", "a");
  root.Write("full/keep", "k");
  const fw::FolderItem a("/a");
  // Renaming onto a folder that holds an item fails, leaves a nonzero error code and leaves the
  // file where it was.
  EXPECT_FALSE(a.MoveFileTo(fw::FolderItem("/full")));
  EXPECT_NE(a.LastErrorCode(), 0);
  EXPECT_TRUE(a.Exists());
  // Moving to a name that is free succeeds and resets the error code to zero.
  EXPECT_TRUE(a.MoveFileTo(fw::FolderItem("/b")));
  EXPECT_EQ(a.LastErrorCode(), 0);
  EXPECT_EQ(testsupport::ReadFile(root.Path() / "b"), "a");
}

TEST(SpecialFolder, TemporaryFolderIsPrivateToTheUser) {
  testsupport::TempFolder root;
  fw::HostRoot::Set(root.Path());
  const auto temp = fw::SpecialFolder::Temporary();
  ASSERT_TRUE(temp.Directory());
  struct stat info {};
  ASSERT_EQ(::stat(temp.FsPath().c_str(), &info), 0);
  // Only the owner's read, write and search bits are set on the temporary folder.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A search from position 0 matches only a prefix, so this checks that the temporary folder lies
  // inside the home folder.
  EXPECT_EQ(temp.NativePath().rfind(fw::SpecialFolder::UserHome().NativePath(), 0), 0u);
}

TEST(SpecialFolder, EachTemporaryItemIsNewAndNothingIsCreated) {
  testsupport::TempFolder root;
  fw::HostRoot::Set(root.Path());
  // Two calls give two different names, both directly in the temporary folder, and neither call
  // makes anything at its name.
  const auto first = fw::GetTemporaryFolderItem();
  const auto second = fw::GetTemporaryFolderItem();
  EXPECT_NE(first.NativePath(), second.NativePath());
  for (const auto& item : {first, second}) {
    EXPECT_EQ(item.Parent()->NativePath(), fw::SpecialFolder::Temporary().NativePath());
    EXPECT_FALSE(item.Exists());
  }
}

}  // namespace
