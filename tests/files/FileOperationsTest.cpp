/*
 * Tests ViewConst's file operations against a temporary folder that fw::HostRoot makes the root of
 * every absolute system path, so "/Applications" lands inside the test's own tree. The fixture
 * sets that root and resets the library's globals before each test, and Host turns a system path
 * into the real one. Tests build trees of files, links and read-only entries, run deletions,
 * copies, renames and folder creation, then compare Snapshot listings and modes to show what
 * changed. Some checks run as an unprivileged user to see permission failures and what a failed
 * deletion leaves open, and a fake clock drives Sleep.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "framework/base/HostRoot.h"
#include "framework/base/TestHooks.h"
#include "framework/files/FolderItem.h"
#include "library/FileOperations.h"
#include "library/Globals.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace fs = std::filesystem;
using testsupport::Snapshot;

namespace {

// lstat reports on a link itself rather than its target, and the mask keeps only the permission
// and special bits; -1 marks a path that cannot be examined.
int ModeOf(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// symlink_status makes a dangling link count as present; on error the status is not-found, so a
// failure reads as absent.
bool Present(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

class FileOperations : public testing::Test {
 protected:
  void SetUp() override {
    fw::HostRoot::Set(root_.Path());
    GlobalsLm::LmAppInit();
    GlobalsLm::gConflictType = 0;
    GlobalsLm::gErrorString.clear();
  }
  // Dropping the leading slash makes the path join under the root instead of replacing it, so
  // system paths must start with a slash.
  fs::path Host(const std::string& systemPath) const { return root_.Path() / systemPath.substr(1); }
  // A tree with everything a product tree may hold: a link, an empty folder, an executable,
  // an empty file and a read-only file in a nested folder.
  void MakeSampleTree(const std::string& systemPath) const {
    const fs::path top = Host(systemPath);
    // Write takes a path relative to the temporary root, hence the fs::relative.
    root_.Write(fs::relative(top / "Contents/MacOS/Tool", root_.Path()), "#!/bin/sh\n");
    fs::permissions(top / "Contents/MacOS/Tool", fs::perms(0755));
    root_.Write(fs::relative(top / "Contents/Resources/empty.txt", root_.Path()), "");
    root_.Write(fs::relative(top / "Contents/Resources/locked.txt", root_.Path()), "locked");
    fs::permissions(top / "Contents/Resources/locked.txt", fs::perms(0444));
    fs::create_directories(top / "Contents/Plugins");
    // The link target is relative, so it resolves inside a copied tree too.
    fs::create_symlink("Contents/MacOS/Tool", top / "Tool link");
  }

  testsupport::TempFolder root_;
};

TEST_F(FileOperations, ExistenceTests) {
  root_.Write("Applications/file.txt", "x");
  fs::create_symlink("missing", root_.Path() / "Applications/dangling");
  struct Case {
    const char* path;
    bool directory, exists;
  };
  // A trailing slash is accepted. "/" exists yet is not reported as a directory, a dangling link
  // is neither, and empty and relative paths are rejected.
  const Case cases[] = {
      {"/Applications/", true, true},          {"/Applications", true, true},
      {"/", false, true},                      {"/Applications/file.txt", false, true},
      {"/Applications/missing", false, false}, {"/Applications/dangling", false, false},
      {"", false, false},                      {"Applications", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ViewConst::DirectoryExists(c.path), c.directory);
    EXPECT_EQ(ViewConst::FileExists(c.path), c.exists);
  }
}

TEST_F(FileOperations, DeleteFileRemovesOnlyFilesLinksAndEmptyFolders) {
  root_.Write("full/keep.txt", "x");
  fs::create_directories(root_.Path() / "empty");
  root_.Write("file.txt", "x");
  fs::create_symlink("nowhere", root_.Path() / "dangling");
  // The non-empty folder survives, while the empty folder, the file and the dangling link go; the
  // empty and relative paths are ignored.
  for (const char* path : {"/full", "/empty", "/file.txt", "/dangling", "", "relative"}) ViewConst::DeleteFile(path);
  EXPECT_TRUE(Present(root_.Path() / "full/keep.txt"));
  EXPECT_FALSE(Present(root_.Path() / "empty"));
  EXPECT_FALSE(Present(root_.Path() / "file.txt"));
  EXPECT_FALSE(Present(root_.Path() / "dangling"));
}

// Every entry is made read-only, so deleting needs a chmod first; running as the tree's
// unprivileged owner shows the deletion can make that change.
TEST_F(FileOperations, DeleteFolderOrAppRemovesAReadOnlyBundleAsItsOwnUser) {
  MakeSampleTree("/Applications/Old.app");
  for (auto it = fs::recursive_directory_iterator(Host("/Applications/Old.app")); it != fs::recursive_directory_iterator();
       ++it) {
    if (!it->is_symlink()) fs::permissions(it->path(), fs::perms(it->is_directory() ? 0555 : 0444));
  }
  fs::permissions(Host("/Applications/Old.app"), fs::perms(0555));
  // The unprivileged owner of the tree must be able to delete it: chmod cannot be skipped.
  fs::permissions(root_.Path(), fs::perms(0755));
  // lchown changes the links themselves, and Applications is handed over too, so the unprivileged
  // run owns everything it must change.
  for (auto it = fs::recursive_directory_iterator(Host("/Applications")); it != fs::recursive_directory_iterator(); ++it)
    ::lchown(it->path().c_str(), 65534, 65534);
  ::lchown(Host("/Applications").c_str(), 65534, 65534);
  EXPECT_TRUE(testsupport::AsUnprivilegedUser([] {
    ViewConst::DeleteFolderOrApp("/Applications/Old.app");
    return !fw::FolderItem("/Applications/Old.app").Exists();
  }));
  EXPECT_FALSE(Present(Host("/Applications/Old.app")));
  // Only the bundle goes; its parent folder stays.
  EXPECT_TRUE(Present(Host("/Applications")));
}

TEST_F(FileOperations, DeleteFolderOrAppNeverFollowsALink) {
  root_.Write("Outside/precious.txt", "keep");
  // Outside is readable by its owner only, so reaching into it through a link would need a chmod,
  // which the mode check at the end would show.
  fs::permissions(root_.Path() / "Outside", fs::perms(0500));
  root_.Write("App.app/Contents/file", "x");
  fs::create_symlink(root_.Path() / "Outside", root_.Path() / "App.app/Contents/Outside link");
  fs::create_symlink(root_.Path() / "Outside", root_.Path() / "Link to outside");
  const auto before = Snapshot(root_.Path() / "Outside");

  // Deleting a link removes the link alone.
  ViewConst::DeleteFolderOrApp("/Link to outside");
  EXPECT_FALSE(Present(root_.Path() / "Link to outside"));
  // The bundle holds a link to Outside as well, and the trailing slash still names the bundle.
  ViewConst::DeleteFolderOrApp("/App.app/");
  EXPECT_FALSE(Present(root_.Path() / "App.app"));

  // Outside's contents and its 0500 mode are unchanged.
  EXPECT_EQ(Snapshot(root_.Path() / "Outside"), before);
  EXPECT_EQ(ModeOf(root_.Path() / "Outside"), 0500);
}

TEST_F(FileOperations, DeleteFolderOrAppRefusesTheRoot) {
  root_.Write("Applications/App.app/file", "x");
  // Each path normalises to the root, which is refused, so the file stays.
  for (const char* path : {"/", "/Applications/..", "/Applications/App.app/../.."}) {
    SCOPED_TRACE(path);
    ViewConst::DeleteFolderOrApp(path);
    EXPECT_TRUE(Present(root_.Path() / "Applications/App.app/file"));
  }
  ViewConst::DeleteFolderOrApp("/Applications/App.app/..");  // names /Applications
  // A path that resolves to a real folder is still deleted, so the refusal applies to the root
  // alone.
  EXPECT_FALSE(Present(root_.Path() / "Applications"));
}

// A deletion that stops half way (a folder inside belongs to another user) leaves what remains
// exactly as closed to group and others as it was: only the owner gains access, also to a folder
// of the user's that could not be opened at all ("Locked", 0000).
TEST_F(FileOperations, AFailedDeletionOpensNothingToOtherUsers) {
  MakeSampleTree("/Applications/Old.app");
  root_.Write("Applications/Old.app/Contents/Theirs/keep", "not ours");
  root_.Write("Applications/Old.app/Contents/Locked/Theirs/keep", "not ours");
  fs::permissions(root_.Path(), fs::perms(0755));
  const fs::path app = Host("/Applications/Old.app");
  for (auto it = fs::recursive_directory_iterator(Host("/Applications")); it != fs::recursive_directory_iterator();
       ++it) {
    // Entries under a Theirs folder stay owned by the test's user, so the unprivileged deletion
    // cannot remove them and must stop part way.
    if (it->path().string().find("/Theirs") != std::string::npos) continue;
    ::lchown(it->path().c_str(), 65534, 65534);
    if (!it->is_symlink()) fs::permissions(it->path(), fs::perms(it->is_directory() ? 0555 : 0444));
  }
  ::lchown(Host("/Applications").c_str(), 65534, 65534);
  // Old.app gets group read and execute but nothing for others, and Locked gets nothing at all, to
  // see whether the deletion widens either.
  fs::permissions(app, fs::perms(0750));
  fs::permissions(app / "Contents/Locked", fs::perms(0000));
  const auto before = Snapshot(app);
  // The callback returns whether Old.app is still there, so true means the deletion stopped part
  // way.
  EXPECT_TRUE(testsupport::AsUnprivilegedUser([] {
    ViewConst::DeleteFolderOrApp("/Applications/Old.app");
    return fw::FolderItem("/Applications/Old.app").Exists();
  }));
  EXPECT_TRUE(Present(app / "Contents/Theirs/keep"));
  EXPECT_TRUE(Present(app / "Contents/Locked/Theirs/keep"));
  // Locked stays closed to group and others even though the owner had to open it.
  EXPECT_EQ(ModeOf(app / "Contents/Locked") & 0077, 0);
  EXPECT_FALSE(Present(app / "Contents/MacOS")) << "the rest is removed";
  // Old.app keeps its group bits 0050 and Contents its 0055 from the earlier 0555, so what the
  // owner gained reached no one else.
  EXPECT_EQ(ModeOf(app) & 0077, 0050);
  EXPECT_EQ(ModeOf(app / "Contents") & 0077, 0055);
  // No remaining entry became writable by group or others.
  for (const auto& [path, kind] : before) {
    if (Present(app / path)) {
      EXPECT_EQ(ModeOf(app / path) & 0022, 0) << path;
    }
  }
}

// No path text reaches above the host root: ".." stops at its top, for deletion, copies and
// folder creation alike.
TEST_F(FileOperations, NoPathLeavesTheHostRoot) {
  // Two levels above the host root are still the test's own, for a fault to land in.
  root_.Write("Box/Host/Applications/App.app/file", "x");
  root_.Write("Box/Host/source.txt", "s");
  root_.Write("Box/Neighbour/keep", "keep");
  const fs::path host = root_.Path() / "Box/Host";
  // The host root now sits two levels down, so a path climbing out of it would land in Box or the
  // temporary root, where the final snapshot would catch it.
  fw::HostRoot::Set(host);

  // Each leading ".." stops at the host root, so "/../../escaped.txt" is written as
  // host/escaped.txt.
  EXPECT_TRUE(ViewConst::CopyFile("/source.txt", "/../../escaped.txt"));
  EXPECT_TRUE(ViewConst::CopyFileB("/source.txt", "/Applications/../../escapedB.txt"));
  EXPECT_TRUE(ViewConst::CopyFolder("/Applications", "/../copied"));
  ViewConst::ForceDirectories("/../../made/here", false);
  EXPECT_EQ(testsupport::ReadFile(host / "escaped.txt"), "s");
  EXPECT_EQ(testsupport::ReadFile(host / "escapedB.txt"), "s");
  EXPECT_EQ(testsupport::ReadFile(host / "copied/App.app/file"), "x");
  EXPECT_TRUE(fs::is_directory(host / "made/here"));

  // The first path resolves to the root, which is refused. "/../Neighbour" names host/Neighbour,
  // which does not exist, so neither call changes anything.
  ViewConst::DeleteFolderOrApp("/Applications/../..");
  ViewConst::DeleteFolderOrApp("/../Neighbour");
  EXPECT_TRUE(Present(host / "Applications/App.app/file"));
  // Nothing appears anywhere but Box, its Host and its Neighbour.
  for (const auto& [path, kind] : Snapshot(root_.Path()))
    EXPECT_TRUE(path == "Box" || path.starts_with("Box/Host") || path.starts_with("Box/Neighbour")) << path;
  EXPECT_EQ(testsupport::ReadFile(root_.Path() / "Box/Neighbour/keep"), "keep");
}

TEST_F(FileOperations, RenameFile) {
  root_.Write("x/A", "a");
  root_.Write("x/target.txt", "old");
  root_.Write("x/full/keep", "keep");
  root_.Write("x/source", "new");
  // A rename that changes only the letter case, a missing source and a relative source all fail
  // and leave both sides as they were.
  EXPECT_FALSE(ViewConst::RenameFile("/x/A", "/x/a"));
  EXPECT_FALSE(ViewConst::RenameFile("/x/missing", "/x/target.txt"));
  EXPECT_FALSE(ViewConst::RenameFile("relative", "/x/target.txt"));
  EXPECT_EQ(testsupport::ReadFile(root_.Path() / "x/target.txt"), "old");
  EXPECT_TRUE(Present(root_.Path() / "x/A"));

  // A folder with contents at the target is never deleted, and the source stays put.
  EXPECT_FALSE(ViewConst::RenameFile("/x/source", "/x/full"));
  EXPECT_EQ(testsupport::ReadFile(root_.Path() / "x/full/keep"), "keep");
  EXPECT_EQ(testsupport::ReadFile(root_.Path() / "x/source"), "new");

  // An existing file at the target is replaced and the source removed.
  EXPECT_TRUE(ViewConst::RenameFile("/x/source", "/x/target.txt"));
  EXPECT_EQ(testsupport::ReadFile(root_.Path() / "x/target.txt"), "new");
  EXPECT_FALSE(Present(root_.Path() / "x/source"));

  // A move that cannot happen (no such folder) is reported.
  EXPECT_FALSE(ViewConst::RenameFile("/x/A", "/missing/A"));
  EXPECT_TRUE(Present(root_.Path() / "x/A"));
}

// Creating the missing levels sets gConflictType to 0, and the trailing slash is ignored.
TEST_F(FileOperations, ForceDirectoriesCreatesEveryLevel) {
  fs::create_directories(root_.Path() / "a");
  GlobalsLm::gConflictType = 999;  // left from an earlier call
  ViewConst::ForceDirectories("/a/b/c/", true);
  EXPECT_TRUE(fs::is_directory(root_.Path() / "a/b/c"));
  EXPECT_EQ(GlobalsLm::gConflictType, 0);

  GlobalsLm::gConflictType = 999;
  ViewConst::ForceDirectories("/a/b/c", true);  // exists: nothing changes
  // When every level already exists, even the stale code is left as it was.
  EXPECT_EQ(GlobalsLm::gConflictType, 999);

  // Relative and empty paths create nothing.
  ViewConst::ForceDirectories("rel/ative/path", true);
  ViewConst::ForceDirectories("", true);
  EXPECT_FALSE(Present(root_.Path() / "rel"));
}

TEST_F(FileOperations, ForceDirectoriesStopsAtTheFirstLevelThatFails) {
  root_.Write("a/b", "a file");
  const std::string tooLong(300, 'n');
  struct Case {
    std::string path, failedLevel, message;
  };
  // A file standing at /a/b blocks the next level, and a 300-character name, longer than a file
  // name may be, is reported as a missing volume. Each failure names the level where creation
  // stopped, so /a/b/c never appears.
  const Case cases[] = {
      {"/a/b/c", "/a/b", "FILE ALREADY EXISTS.\n\nA file already exists at this path: /a/b"},
      {"/a/" + tooLong + "/c", "/a/" + tooLong, "VOLUME NOT FOUND.\n\nThis volume does not exist: /a/" + tooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failedLevel);
    {
      testsupport::ScriptedUser user;
      // Return dismisses the single error message shown when the flag is true.
      user.Return();
      ViewConst::ForceDirectories(c.path, true);
      ASSERT_EQ(user.Seen().size(), 1u);
      EXPECT_TRUE(user.Seen()[0].Shows(c.message));
    }
    // After the failure the code stays 999 and gErrorString holds the message that was shown.
    EXPECT_EQ(GlobalsLm::gConflictType, 999);
    EXPECT_EQ(GlobalsLm::gErrorString, c.message);
    EXPECT_FALSE(Present(root_.Path() / "a/b/c"));

    ViewConst::ForceDirectories(c.path, false);  // any modal would fail the test
    // With the flag false no message is shown and the code ends at 0.
    EXPECT_EQ(GlobalsLm::gConflictType, 0);
  }
}

// Each of the three copy functions must produce the same snapshot as the source tree, with its
// link, empty folder, executable and read-only file.
TEST_F(FileOperations, CopiesArriveIdentical) {
  MakeSampleTree("/Source.app");
  const auto source = Snapshot(Host("/Source.app"));
  using Copy = bool (*)(const std::string&, const std::string&);
  const std::pair<const char*, Copy> copies[] = {
      {"CopyFolder", ViewConst::CopyFolder}, {"CopyFile", ViewConst::CopyFile}, {"CopyFileB", ViewConst::CopyFileB}};
  for (const auto& [name, copy] : copies) {
    SCOPED_TRACE(name);
    const std::string target = std::string("/Copies/") + name + ".app";
    fs::create_directories(root_.Path() / "Copies");
    EXPECT_TRUE(copy("/Source.app", target));
    EXPECT_EQ(Snapshot(Host(target)), source);
    // Again onto the copy: the result is the same tree.
    EXPECT_TRUE(copy("/Source.app", target));
    EXPECT_EQ(Snapshot(Host(target)), source);
  }
}

// A link or dangling link at the target is replaced by a regular file holding the new data, and
// the file it pointed to keeps its text.
TEST_F(FileOperations, CopyFileReplacesAFileAndNeverWritesThroughALink) {
  root_.Write("new.txt", "new");
  root_.Write("target.txt", "old");
  root_.Write("Outside/victim.txt", "victim");
  fs::create_symlink(root_.Path() / "Outside/victim.txt", root_.Path() / "link.txt");
  fs::create_symlink("nowhere", root_.Path() / "dangling.txt");
  for (const char* target : {"/target.txt", "/link.txt", "/dangling.txt"}) {
    SCOPED_TRACE(target);
    EXPECT_TRUE(ViewConst::CopyFile("/new.txt", target));
    EXPECT_FALSE(fs::is_symlink(Host(target)));
    EXPECT_EQ(testsupport::ReadFile(Host(target)), "new");
  }
  EXPECT_TRUE(ViewConst::CopyFileB("/new.txt", "/Outside/victim.txt"));  // named directly it is replaced
  fs::create_symlink(root_.Path() / "Outside/victim.txt", root_.Path() / "link2.txt");
  // The victim's text is restored so the next copy can show it untouched.
  root_.Write("Outside/victim.txt", "victim");
  // CopyFileB aimed at a link leaves the file behind the link unchanged.
  EXPECT_TRUE(ViewConst::CopyFileB("/new.txt", "/link2.txt"));
  EXPECT_EQ(testsupport::ReadFile(root_.Path() / "Outside/victim.txt"), "victim");
}

TEST_F(FileOperations, CopyOntoItselfKeepsTheSource) {
  MakeSampleTree("/App.app");
  root_.Write("file.txt", "keep");
  fs::create_symlink("file.txt", root_.Path() / "alias.txt");
  const auto before = Snapshot(root_.Path());
  // Copying a file onto itself, a link onto its own target, and a folder onto itself written with
  // a trailing slash all succeed without changing the tree.
  for (auto copy : {ViewConst::CopyFile, ViewConst::CopyFileB, ViewConst::CopyFolder}) {
    EXPECT_TRUE(copy("/file.txt", "/file.txt"));
    EXPECT_TRUE(copy("/alias.txt", "/file.txt"));
    EXPECT_TRUE(copy("/App.app", "/App.app/"));
  }
  EXPECT_EQ(Snapshot(root_.Path()), before);
}

TEST_F(FileOperations, CopyFailuresAreReported) {
  MakeSampleTree("/Source.app");
  root_.Write("file.txt", "x");
  // No item, no source, no parent folder for the target: nothing written.
  EXPECT_FALSE(ViewConst::CopyFolder("relative", "/t"));
  EXPECT_FALSE(ViewConst::CopyFolder("/missing", "/t"));
  EXPECT_FALSE(ViewConst::CopyFile("/Source.app", ""));
  EXPECT_FALSE(ViewConst::CopyFolder("/Source.app", "/no/parent"));
  EXPECT_FALSE(ViewConst::CopyFile("/Source.app", "/no/parent"));
  EXPECT_FALSE(ViewConst::CopyFileB("/file.txt", "/no/parent"));
  // A folder's children are written inside the target folder or nowhere.
  EXPECT_FALSE(ViewConst::CopyFolder("/Source.app", "/file.txt"));
  EXPECT_EQ(testsupport::ReadFile(root_.Path() / "file.txt"), "x");
  // A copy into itself ends instead of copying without end.
  EXPECT_FALSE(ViewConst::CopyFolder("/Source.app", "/Source.app/Contents/Inner"));
  EXPECT_FALSE(Present(Host("/Source.app/Contents/Inner/Contents/Inner")));
  // None of the failures created a folder on the way.
  EXPECT_FALSE(Present(root_.Path() / "no"));
  EXPECT_FALSE(Present(root_.Path() / "t"));
}

TEST_F(FileOperations, CopyIntoAnUnwritableFolderFails) {
  MakeSampleTree("/Source.app");
  root_.Write("file.txt", "x");
  // An old file of the source's length that the copy could not replace is no copy.
  root_.Write("Locked/same-length.txt", "y");
  // The root must be open to the unprivileged user, while Locked, owned by the test's user and set
  // to 0555, is not writable by it.
  fs::permissions(root_.Path(), fs::perms(0755));
  fs::permissions(root_.Path() / "Locked", fs::perms(0555));
  EXPECT_FALSE(testsupport::AsUnprivilegedUser([] {
    return ViewConst::CopyFolder("/Source.app", "/Locked/App") || ViewConst::CopyFile("/file.txt", "/Locked/f") ||
           ViewConst::CopyFileB("/Source.app", "/Locked/App");
  }));
  // A replacement that fails is reported even though the old file already has the source's length,
  // and that file keeps its text.
  EXPECT_FALSE(
      testsupport::AsUnprivilegedUser([] { return ViewConst::CopyFile("/file.txt", "/Locked/same-length.txt"); }));
  EXPECT_EQ(testsupport::ReadFile(root_.Path() / "Locked/same-length.txt"), "y");
  // A file inside the tree that cannot be read fails the copy of its folder.
  fs::create_directories(root_.Path() / "Open");
  ::chown((root_.Path() / "Open").c_str(), 65534, 65534);
  // With one file unreadable, the folder copy reports failure, yet the other entries are still
  // copied.
  fs::permissions(Host("/Source.app/Contents/Resources/locked.txt"), fs::perms(0000));
  EXPECT_FALSE(testsupport::AsUnprivilegedUser([] { return ViewConst::CopyFolder("/Source.app", "/Open/App"); }));
  EXPECT_TRUE(Present(root_.Path() / "Open/App/Contents/MacOS/Tool")) << "the rest is still copied";
}

TEST_F(FileOperations, SetInvisibleAndDataFileRead) {
  // Passing the length keeps the zero byte at which a plain C string would end.
  const std::string bytes("\xff\xfe\x00 not UTF-8 \xc3", 16);
  root_.Write("data.bin", bytes);
  // SetInvisible hides the file without renaming it or changing its bytes.
  ViewConst::SetInvisible("/data.bin");
  EXPECT_FALSE(fw::FolderItem("/data.bin").Visible());
  EXPECT_EQ(testsupport::ReadFile(root_.Path() / "data.bin"), bytes) << "hidden, not renamed or changed";

  std::string data = "stale";
  // DataFileRead replaces the earlier contents with the file's exact bytes, and a missing file
  // yields an empty string.
  ViewConst::DataFileRead("/data.bin", data);
  EXPECT_EQ(data, bytes);
  ViewConst::DataFileRead("/missing", data);
  EXPECT_EQ(data, "");
}

// The fake clock advances one tick for each pause, so Sleep(2) at 60 ticks a second takes 120
// pauses and moves the clock from 1000 to 1120.
TEST_F(FileOperations, SleepWaitsSixtyTicksASecondWithoutSpinning) {
  int64_t now = 1000;
  int pauses = 0;
  fw::SetTestClock([&] { return now; }, [&] {
    ++pauses;
    now += 1;
  });
  ViewConst::Sleep(2);
  EXPECT_EQ(now, 1120);
  EXPECT_EQ(pauses, 120);
  // Zero and negative durations return at once, without a pause.
  ViewConst::Sleep(0);
  ViewConst::Sleep(-3);
  EXPECT_EQ(now, 1120);
}

}  // namespace
