/*
 * Exercises the shell-facing helpers of ViewConst (permission changes and zip expansion) and the
 * fw::Shell runner inside a temporary folder that fw::HostRoot maps system paths onto, so "/x"
 * lands at root_/x. Each test builds files under that root, calls a helper or Shell::Execute with
 * an argument vector, then checks modes with lstat, file contents, tree snapshots and
 * fw::RecordedShellCommands. The recorded list lets a test assert which commands were not run as
 * well as which were. Cases are looped under SCOPED_TRACE so that a failure names its input.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <string>

#include "framework/base/HostRoot.h"
#include "framework/base/TestHooks.h"
#include "framework/files/ExtendedAttributes.h"
#include "framework/system/Shell.h"
#include "library/ShellCommands.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using testsupport::Snapshot;
using testsupport::ZipEntry;

namespace {

// Returns the permission and special bits of the path itself; lstat does not follow a symlink, and
// -1 on failure matches no expected mode.
int ModeOf(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

class ShellCommands : public testing::Test {
 protected:
  // Every test runs with system paths rooted at its own temporary folder, so a helper given
  // "/folder" touches only root_.
  void SetUp() override { fw::HostRoot::Set(root_.Path()); }
  // Drops the leading character, so the argument must begin with "/"; e.g. "/with blank" becomes
  // root_/"with blank".
  fs::path Host(const std::string& systemPath) const { return root_.Path() / systemPath.substr(1); }

  // Owns the temporary tree for the whole test, so every path built from it stays valid until the
  // fixture goes.
  testsupport::TempFolder root_;
};

// Names that a shell would split, expand or run; each must stay one argument, unchanged.
const char* const kAwkwardNames[] = {
    "with blank", "double\"quote", "$(touch pwned)", "back`touch pwned`quote", "new\nline", "Ünïcödé ÅΩ", "-rf",
};

// For each name, a folder and a file of that name are made; then the permission helper, xattr
// write and delete, and zip expansion each receive paths containing it, and a split or substituted
// argument shows up as a wrong mode, attribute or file.
TEST_F(ShellCommands, AwkwardPathsReachEachToolAsOneArgument) {
  for (const char* name : kAwkwardNames) {
    SCOPED_TRACE(name);
    const std::string folder = std::string("/") + name;
    fs::create_directories(Host(folder));
    root_.Write(fs::relative(Host(folder) / name, root_.Path()), "plain");
    // Starting at 0700 means a later 0777 can only come from the helper.
    fs::permissions(Host(folder), fs::perms(0700));

    // Expected to give the folder 0777 while the file inside keeps the 0644 it was written with.
    ViewConst::AllUsersFullAccess(folder);
    EXPECT_EQ(ModeOf(Host(folder)), 0777);
    EXPECT_EQ(ModeOf(Host(folder) / name), 0644) << "not recursive";

    fw::Shell shell;
    // The attribute value is the name itself, so it too crosses the command line; on the host it
    // is read back under the "user." prefix.
    shell.Execute({"xattr", "-w", "com.example.tag", name, folder + "/" + name});
    EXPECT_EQ(shell.ErrorCode(), 0) << shell.Result();
    EXPECT_EQ(fw::ReadAttribute(Host(folder) / name, "user.com.example.tag"), name);
    shell.Execute({"xattr", "-d", "com.example.tag", folder + "/" + name});
    EXPECT_EQ(shell.ErrorCode(), 0) << shell.Result();
    // ReadAttribute yields a falsy value once the attribute is gone.
    EXPECT_FALSE(fw::ReadAttribute(Host(folder) / name, "user.com.example.tag"));

    testsupport::WriteZip(Host(folder) / "a.zip", {{name, ZipEntry::File, "zipped"}});
    // The output folder adds a blank to the awkward name; false expands into it without clearing
    // what is already there.
    EXPECT_TRUE(ViewConst::ZipFileToFolder(folder + "/a.zip", folder + "/out " + name, false));
    EXPECT_EQ(testsupport::ReadFile(Host(folder) / ("out " + std::string(name)) / name), "zipped");
  }
  // Fails if a file named pwned appears anywhere under the root after all names have been tried.
  for (const auto& [path, kind] : Snapshot(root_.Path())) EXPECT_NE(fs::path(path).filename(), "pwned") << path;
}

TEST_F(ShellCommands, PermissionsOfNoItemRunNothing) {
  // An empty path, a relative path and an absent optional are all rejected before any command is
  // recorded; only the absolute "/missing" reaches chmod, even though nothing exists there.
  ViewConst::AllUsersFullAccess("");
  ViewConst::AllUsersFullAccess("Applications/x");
  ViewConst::AllUsersFullAccessOnMac(std::nullopt);
  EXPECT_TRUE(fw::RecordedShellCommands().empty());
  ViewConst::AllUsersFullAccess("/missing");  // runs, fails quietly
  EXPECT_EQ(fw::RecordedShellCommands(), (std::vector<std::vector<std::string>>{{"chmod", "ugo+rwx", "/missing"}}));
}

// What makes an item deletable opens it to its owner only, and not what is inside it.
TEST_F(ShellCommands, OwnerFullAccessOpensTheItemToItsOwnerOnly) {
  // inner is set before folder is narrowed to 0540, and stays 0500 throughout, showing the change
  // is not recursive.
  fs::create_directories(root_.Path() / "folder/inner");
  fs::permissions(root_.Path() / "folder/inner", fs::perms(0500));
  fs::permissions(root_.Path() / "folder", fs::perms(0540));
  ViewConst::OwnerFullAccess("/folder");
  // The relative spelling is refused, so the recorded list holds a single u+rwx chmod for the
  // absolute path, and folder goes from 0540 to 0740 with group and other untouched.
  ViewConst::OwnerFullAccess("folder");
  EXPECT_EQ(ModeOf(root_.Path() / "folder"), 0740);
  EXPECT_EQ(ModeOf(root_.Path() / "folder/inner"), 0500);
  EXPECT_EQ(fw::RecordedShellCommands(), (std::vector<std::vector<std::string>>{{"chmod", "u+rwx", "/folder"}}));
}

// The runner's chmod fails on a symbolic link and the target keeps 0600, so the mode change never
// reaches the file the link names.
TEST_F(ShellCommands, ChmodLeavesALinkAndWhatItRefersTo) {
  root_.Write("target", "x");
  fs::permissions(root_.Path() / "target", fs::perms(0600));
  fs::create_symlink(root_.Path() / "target", root_.Path() / "link");
  fw::Shell shell;
  shell.Execute({"chmod", "ugo+rwx", "/link"});
  EXPECT_NE(shell.ErrorCode(), 0);
  EXPECT_EQ(ModeOf(root_.Path() / "target"), 0600);
}

// Symbolic clauses with +, - and =, comma-separated lists, capital X and octal modes are all
// accepted; e.g. 0644 with u+x,g=r,o= gives 0740, and a+X adds execute only when some execute bit
// is set, so 0600 stays while 0700 becomes 0711.
TEST_F(ShellCommands, ChmodModes) {
  root_.Write("f", "x");
  struct Case {
    int before;
    const char* mode;
    int after;
  };
  const Case cases[] = {{0600, "ugo+rwx", 0777}, {0777, "go-w", 0755}, {0644, "u+x,g=r,o=", 0740},
                        {0600, "a+X", 0600},     {0700, "a+X", 0711},  {0123, "0644", 0644}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    fs::permissions(root_.Path() / "f", fs::perms(c.before));
    fw::Shell shell;
    shell.Execute({"chmod", c.mode, "/f"});
    EXPECT_EQ(shell.ErrorCode(), 0);
    EXPECT_EQ(ModeOf(root_.Path() / "f"), c.after);
  }
  fw::Shell shell;
  // An unknown permission letter gives a nonzero exit code.
  shell.Execute({"chmod", "u+q", "/f"});
  EXPECT_NE(shell.ErrorCode(), 0);
}

// Every call is recorded, accepted or refused, as the size check after the loop shows; only the
// first one is compared in full.
TEST_F(ShellCommands, OnlyTheSuppliedToolsRun) {
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
  };
  // drutil tray eject is accepted bare, by full path or with the internal drive; other drutil
  // uses, ditto and sudo return 1, while an unknown program or an empty vector returns 127, the
  // shell's code for a command not found.
  const Case cases[] = {
      {{"drutil", "tray", "eject"}, 0},  // recorded; no tray is moved in a test
      {{"/usr/bin/drutil", "tray", "eject", "-drive", "internal"}, 0},
      {{"drutil", "tray", "eject", "-drive", "external"}, 1},
      {{"drutil", "burn", "/x"}, 1},
      {{"sh", "-c", "touch /pwned"}, 127},
      {{"ditto", "/a", "/b"}, 1},  // only the expansion is supplied
      {{"sudo", "-S", "rm", "-rf", "/"}, 1},
      {{}, 127},
  };
  for (const Case& c : cases) {
    fw::Shell shell;
    shell.Execute(c.arguments);
    EXPECT_EQ(shell.ErrorCode(), c.exitCode) << shell.Result();
  }
  EXPECT_EQ(fw::RecordedShellCommands().size(), std::size(cases));
  EXPECT_EQ(fw::RecordedShellCommands()[0], (std::vector<std::string>{"drutil", "tray", "eject"}));
}

// Expansion must keep each entry's mode, create folders that have no entry of their own (Contents
// and MacOS get 0755), restore links with their relative target, keep non-ASCII names, and drop
// both the __MACOSX tree and the files whose name begins with "._".
TEST_F(ShellCommands, ZipExpansionKeepsModesFoldersAndLinksAndSkipsMacMetadata) {
  testsupport::WriteZip(root_.Path() / "a.zip", {
                                                    {"App.app/", ZipEntry::Folder, "", 0755},
                                                    {"App.app/Contents/MacOS/Tool", ZipEntry::File, "#!", 0755},
                                                    {"App.app/Contents/Empty/", ZipEntry::Folder, "", 0700},
                                                    {"App.app/Contents/readme", ZipEntry::File, "r", 0444},
                                                    {"App.app/Tool", ZipEntry::Link, "Contents/MacOS/Tool"},
                                                    {"App.app/Ünïcödé", ZipEntry::File, "u", 0644},
                                                    {"__MACOSX/App.app/._Tool", ZipEntry::File, "fork"},
                                                    {"App.app/._readme", ZipEntry::File, "fork"},
                                                });
  // /Applications/Product does not exist beforehand, so the helper creates the whole chain of
  // folders.
  EXPECT_TRUE(ViewConst::ZipFileToFolder("/a.zip", "/Applications/Product", false));
  EXPECT_EQ(Snapshot(root_.Path() / "Applications/Product"), (std::map<std::string, std::string>{
                                                                  {"App.app", "d 0755"},
                                                                  {"App.app/Contents", "d 0755"},
                                                                  {"App.app/Contents/Empty", "d 0700"},
                                                                  {"App.app/Contents/MacOS", "d 0755"},
                                                                  {"App.app/Contents/MacOS/Tool", "f 0755 #!"},
                                                                  {"App.app/Contents/readme", "f 0444 r"},
                                                                  {"App.app/Tool", "l Contents/MacOS/Tool"},
                                                                  {"App.app/Ünïcödé", "f 0644 u"},
                                                              }));
}

// A relative name of `levels` folders, each name well under the limit of 255 bytes, and a file.
std::string DeepName(int levels) {
  std::string name;
  // Each level adds 200 bytes, 199 plus the slash; with a PATH_MAX of 4096, PATH_MAX / 200 + 1 is
  // 21 levels, 4200 bytes before "file".
  for (int i = 0; i < levels; ++i) name += std::string(199, 'd') + "/";
  return name + "file";
}

// The process working directory is saved first, so each case can check that expansion left it
// where it was.
TEST_F(ShellCommands, HostileArchivesWriteNothingOutsideTheTarget) {
  const fs::path workingDirectory = fs::current_path();
  root_.Write("Outside/victim", "victim");
  fs::create_directories(root_.Path() / "Target");
  // Target/planted points at the victim, for the one case expected to succeed: writing "planted"
  // must replace the link, leaving the victim as it was.
  fs::create_symlink(root_.Path() / "Outside/victim", root_.Path() / "Target/planted");
  struct Case {
    const char* name;
    std::vector<ZipEntry> entries;
    // All cases but the planted link expect ZipFileToFolder to return false.
    bool refused = true;
  };
  const Case cases[] = {
      {"dot-dot", {{"ok", ZipEntry::File, "1"}, {"../escaped", ZipEntry::File, "x"}}},
      {"dot-dot inside", {{"a/../../escaped", ZipEntry::File, "x"}}},
      {"absolute", {{"/Outside/victim", ZipEntry::File, "x"}}},
      {"absolute host", {{(root_.Path() / "Outside/victim").string(), ZipEntry::File, "x"}}},
      {"below a link", {{"evil", ZipEntry::Link, (root_.Path() / "Outside").string()}, {"evil/victim", ZipEntry::File, "x"}}},
      {"relative link", {{"up", ZipEntry::Link, "../Outside"}, {"up/new", ZipEntry::File, "x"}}},
      // Each name fits, the whole path does not: libarchive would reach it by changing the
      // working directory of every thread.
      {"path over PATH_MAX", {{DeepName(PATH_MAX / 200 + 1), ZipEntry::File, "x"}}},
      // A link already in the folder is replaced, never written through.
      {"onto a planted link", {{"planted", ZipEntry::File, "x"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteZip(root_.Path() / "Outside/hostile.zip", c.entries);
    // Outside is compared before and after each case, so a write by any route, including the
    // planted link, shows up.
    const auto before = Snapshot(root_.Path() / "Outside");
    EXPECT_EQ(ViewConst::ZipFileToFolder("/Outside/hostile.zip", "/Target", false), !c.refused);
    EXPECT_EQ(Snapshot(root_.Path() / "Outside"), before);
    // Nothing may appear at the root beside Target and Outside, whatever name an entry had.
    for (const auto& [path, kind] : Snapshot(root_.Path()))
      EXPECT_TRUE(path.starts_with("Target") || path.starts_with("Outside")) << path;
    EXPECT_EQ(fs::current_path(), workingDirectory);
  }
}

// Data that does not match its CRC fails the expansion, whichever check finds it, and leaves no file
// that differs from what was packed; the entries before the damaged one stay as they were written.
TEST_F(ShellCommands, AnEntryWhoseDataDoesNotMatchItsChecksumFailsTheExpansion) {
  struct Case {
    const char* name;
    bool stored;
    testsupport::ZipDamage damage;
  };
  const Case cases[] = {
      {"a bit flipped in a stored entry", true, testsupport::ZipDamage::FlippedDataBit},
      {"a bit flipped in a deflated entry", false, testsupport::ZipDamage::FlippedDataBit},
      {"the CRC of a stored entry changed", true, testsupport::ZipDamage::ChangedCrc},
      {"the CRC of a deflated entry changed", false, testsupport::ZipDamage::ChangedCrc},
  };
  // The damaged entry carries 70000 bytes of noise and sits between two small entries.
  const std::string noise = testsupport::Noise(70000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Target is removed each round, so files from the previous case can neither satisfy nor break
    // the checks.
    fs::remove_all(root_.Path() / "Target");
    testsupport::WriteZip(root_.Path() / "a.zip", {{"first", ZipEntry::File, "first", 0644, c.stored},
                                                   {"damaged", ZipEntry::File, noise, 0644, c.stored},
                                                   {"last", ZipEntry::File, "last", 0644, c.stored}});
    std::string bytes = testsupport::ReadFile(root_.Path() / "a.zip");
    // Either one bit of the entry's data or its recorded CRC is changed in memory, and the result
    // is written back over a.zip.
    testsupport::DamageZipEntry(bytes, "damaged", c.damage);
    testsupport::WriteBytes(root_.Path() / "a.zip", bytes);

    EXPECT_FALSE(ViewConst::ZipFileToFolder("/a.zip", "/Target", false));
    // first was written before the damage was found and stays; damaged must not remain, and last
    // is never reached.
    EXPECT_EQ(testsupport::ReadFile(root_.Path() / "Target/first"), "first");
    EXPECT_FALSE(fs::exists(root_.Path() / "Target/damaged")) << "a file that is not what was packed";
    EXPECT_FALSE(fs::exists(root_.Path() / "Target/last"));
  }
}

// false adds to what Target holds and true empties it first; a file as target, a missing or
// non-zip archive, a relative archive path and an empty target all fail.
TEST_F(ShellCommands, ZipFileToFolderAddsOrReplaces) {
  testsupport::WriteZip(root_.Path() / "a.zip", {{"new", ZipEntry::File, "new"}});
  root_.Write("Target/old", "old");
  EXPECT_TRUE(ViewConst::ZipFileToFolder("/a.zip", "/Target", false));
  // old and new are both present after an adding expansion.
  EXPECT_EQ(Snapshot(root_.Path() / "Target").size(), 2u);
  // A trailing slash on the target is accepted, and replacing leaves only new.
  EXPECT_TRUE(ViewConst::ZipFileToFolder("/a.zip", "/Target/", true));
  EXPECT_EQ(Snapshot(root_.Path() / "Target"), (std::map<std::string, std::string>{{"new", "f 0644 new"}}));

  root_.Write("file", "keep");
  // A file as target fails even with replacement requested, and its content survives.
  EXPECT_FALSE(ViewConst::ZipFileToFolder("/a.zip", "/file", true));
  EXPECT_EQ(testsupport::ReadFile(root_.Path() / "file"), "keep");

  EXPECT_FALSE(ViewConst::ZipFileToFolder("/missing.zip", "/Target", false));
  EXPECT_FALSE(ViewConst::ZipFileToFolder("/missing.zip", "/New/Folder", false));
  EXPECT_FALSE(fs::exists(root_.Path() / "New")) << "no archive, no folder";
  root_.Write("not.zip", "not an archive");
  EXPECT_FALSE(ViewConst::ZipFileToFolder("/not.zip", "/Target", false));
  fw::RecordShellForTests(true);  // forget the commands so far
  // A relative archive path and an empty target are refused before any command is recorded.
  EXPECT_FALSE(ViewConst::ZipFileToFolder("a.zip", "/Target", false));
  EXPECT_FALSE(ViewConst::ZipFileToFolder("/a.zip", "", false));
  EXPECT_TRUE(fw::RecordedShellCommands().empty());
}

}  // namespace
