#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/base/HostRoot.h"
#include "framework/base/TestHooks.h"
#include "framework/files/CanonicalPath.h"
#include "framework/files/SpecialFolder.h"
#include "framework/files/UserFolders.h"
#include "framework/system/ClipboardStore.h"
#include "framework/ui/Application.h"
#include "framework/ui/Clipboard.h"
#include "framework/ui/Launch.h"
#include "install/SplitSetup.h"
#include "library/ApplicationPath.h"
#include "library/Globals.h"
#include "tests/peer/PeerBundle.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/Unprivileged.h"
#include "tests/window/InstallerTest.h"

namespace {

namespace fs = std::filesystem;
using installtest::InstallerTest;
using installtest::kDisk;
using installtest::kInstaller;

using ApplicationPath = InstallerTest;

TEST_F(ApplicationPath, IsTheFolderHoldingTheInnermostBundle) {
  ViewConst::gIgnoreTranslocationError = true;  // as after start-up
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
  void RunFrom(const std::string& folder) { fw::SetExecutableFileForTests(folder + "Setup.app/Contents/MacOS/Setup"); }
};

TEST_F(RelocatedInstaller, IsOneWhoseFolderLiesInTheTemporaryFolder) {
  const std::string temporary = Temporary();
  struct Case {
    std::string folder;
    bool relocated;
  };
  const std::vector<Case> cases = {
      {"/Volumes/Disk/", false},
      {temporary + "/1234/", true},
      {temporary + "/", true},
      {"/Volumes/Copy" + temporary + "/1234/", true},  // found in the middle of the path
      {temporary + "2/1234/", false},                  // a sibling whose name merely begins alike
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
  fs::create_symlink(temporary, Host("/Volumes/Link"));
  RunFrom("/Volumes/Link/1234/");
  EXPECT_TRUE(Window().RunningRelocatedInstaller());

  RunFrom("/Volumes/Disk/");
  fs::create_directories(Host("/Volumes/Disk"));
  EXPECT_FALSE(Window().RunningRelocatedInstaller());
}

TEST_F(RelocatedInstaller, IsRecognisedWhenTheTemporaryFolderIsItselfALink) {
  const fs::path temporary = Host(Temporary());
  fs::remove(temporary);
  fs::create_directories(Host("/private/T/1234"));
  fs::create_symlink(Host("/private/T"), temporary);
  RunFrom("/private/T/1234/");
  EXPECT_TRUE(Window().RunningRelocatedInstaller());
}

// The setup of a split product: the first part in the bundle; field 6 holds the labels. Its program, a
// copy of "true", starts and ends at once.
BundleWriter::BundleContents SplitContents() {
  BundleWriter::BundleContents contents;
  contents.executable = "/bin/true";
  contents.executableName = "Setup";
  contents.dataFields = {{2, "1"}};
  contents.textFields = {{6, "|||||||||||||Custom failure|||Custom next disc"}, {7, "Product"}};
  contents.extraFiles = {{"Data#1", "first part ", {}}};
  return contents;
}

std::string TemporaryPath() { return fw::SpecialFolder::Temporary().NativePath() + "/"; }

int PermissionsOf(const fs::path& file) {
  struct stat info {};
  return ::lstat(file.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// The hand-over as the relocation writes it: readable by the user alone, in a numbered folder
// closed to everyone else.
void WriteHandOver(const std::string& numberedFolder, const std::string& text) {
  const fs::path folder = fw::HostRoot::ToHost(numberedFolder);
  fw::MakePrivateFolders(folder);
  fs::permissions(folder, fs::perms(0700));
  fs::remove(folder / "SourceFolder");
  testsupport::WriteBytes(folder / "SourceFolder", text);
  fs::permissions(folder / "SourceFolder", fs::perms(0600));
}

// Lets the unprivileged user reach into the temporary folder's levels, as a home folder lets
// others pass.
void LetOthersPassTo(const fs::path& folder, const fs::path& root) {
  for (fs::path level = folder; level != root.parent_path(); level = level.parent_path())
    fs::permissions(level, fs::perms::others_exec, fs::perm_options::add);
}

// Another user swaps the hand-over of `numberedFolder` for one naming a folder of theirs while
// the folder is open to them; the folders are closed again afterwards.
void HandOverSwappedByAnotherUser(const std::string& numberedFolder, const fs::path& root) {
  const fs::path folder = fw::HostRoot::ToHost(numberedFolder);
  fs::permissions(folder, fs::perms(0777));
  LetOthersPassTo(folder, root);
  const fs::path handOver = folder / "SourceFolder";
  ASSERT_TRUE(testsupport::AsUnprivilegedUser([handOver] {
    testsupport::WriteBytes(handOver.string() + ".new", "/Users/nobody/");
    return ::chmod((handOver.string() + ".new").c_str(), 0600) == 0 &&
           std::rename((handOver.string() + ".new").c_str(), handOver.c_str()) == 0;
  }));
  fs::permissions(folder, fs::perms(0700));
  fs::permissions(folder.parent_path(), fs::perms(0700));
}

using Relocation = InstallerTest;

TEST_F(Relocation, TheCopyLandsInItsNumberedFolderBesideTheHandOverReplacingAnEarlierOne) {
  WriteInstaller(SplitContents());
  const std::string temporary = TemporaryPath();
  WriteHandOver(temporary + "1234/", "/Earlier/");  // the folder as an earlier run made it
  root_.Write(temporary.substr(1) + "1234/Setup.app/Contents/Resources/stale", "from an earlier run");

  const auto relocation = SplitSetup::Relocate(kInstaller, temporary, 1234);
  EXPECT_TRUE(relocation.copied);
  EXPECT_EQ(relocation.copyPath, temporary + "1234/Setup.app");
  EXPECT_EQ(testsupport::Snapshot(Host(relocation.copyPath)), testsupport::Snapshot(Host(kInstaller)));
  const fs::path handOver = Host(temporary + "1234/SourceFolder");
  EXPECT_EQ(testsupport::ReadFile(handOver), kDisk);
  EXPECT_EQ(PermissionsOf(handOver), 0600);
  EXPECT_EQ(SplitSetup::ReadHandOver(temporary + "1234/"), kDisk);
}

TEST_F(Relocation, TheHandOverNamesAnAbsoluteFolderWithinTheBoundOrNothing) {
  const std::string folder = TemporaryPath() + "1234/";
  EXPECT_EQ(SplitSetup::ReadHandOver(folder), std::nullopt);  // none written
  const std::string longest = "/" + std::string(fw::kMaxPrivateFileBytes - 2, 'a') + "/";
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"", std::nullopt},
      {"/Volumes/Disk", std::nullopt},
      {"Volumes/Disk/", std::nullopt},
      {"/", "/"},
      {longest, longest},
      {"/a" + longest.substr(1), std::nullopt},  // a byte over the bound
  };
  for (const auto& [text, read] : cases) {
    SCOPED_TRACE(text.substr(0, 20) + " (" + std::to_string(text.size()) + " bytes)");
    WriteHandOver(folder, text);
    EXPECT_TRUE(SplitSetup::ReadHandOver(folder) == read);
  }
}

// Another user able to write there could name a folder of theirs, whose parts would then be
// joined and installed as the product.
TEST_F(Relocation, TheHandOverIsReadOnlyFromFoldersAndAFileThatAreTheUsersAlone) {
  const std::string temporary = TemporaryPath();
  const std::string folder = temporary + "1234/";
  struct Case {
    const char* name;
    std::string openedFolder;
    int mode;
  };
  const std::vector<Case> cases = {
      {"the temporary folder open to others", temporary, 0777},
      {"the folder above the temporary folder open to others", temporary + "..", 0777},
      {"the numbered folder readable by others", folder, 0755},
      {"the hand-over readable by others", folder + "SourceFolder", 0644},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteHandOver(folder, kDisk);
    ASSERT_EQ(SplitSetup::ReadHandOver(folder), kDisk);
    fs::permissions(Host(c.openedFolder), fs::perms(c.mode));
    EXPECT_EQ(SplitSetup::ReadHandOver(folder), std::nullopt);
    fs::permissions(Host(temporary), fs::perms(0700));
    fs::permissions(Host(temporary + ".."), fs::perms(0700));
  }
  // Written by another user into a numbered folder open to them.
  WriteHandOver(folder, kDisk);
  HandOverSwappedByAnotherUser(folder, root_.Path());
  EXPECT_EQ(SplitSetup::ReadHandOver(folder), std::nullopt);
}

// With ".cache" a link of the user's to a folder beside the home folder, a relocated copy knows its
// folder by the real path, outside the home folder: it is checked from the root down.
TEST_F(Relocation, AHandOverFoundByItsRealPathIsCheckedFromTheRootDown) {
  const std::string folder = TemporaryPath() + "1234/";
  WriteHandOver(folder, kDisk);
  const fs::path cache = Host(fw::UserHomeText() + "/.cache");
  fs::create_directories(Host("/private"));
  fs::rename(cache, Host("/private/cache"));
  fs::create_directory_symlink("../../private/cache", cache);
  const std::string realFolder = "/private/cache/vornel/T/1234/";
  ASSERT_EQ(fw::CanonicalPathText(folder), realFolder);
  EXPECT_EQ(SplitSetup::ReadHandOver(realFolder), kDisk);
  EXPECT_EQ(SplitSetup::ReadHandOver(folder), kDisk);

  fs::permissions(Host("/private"), fs::perms(0777));
  EXPECT_EQ(SplitSetup::ReadHandOver(realFolder), std::nullopt);
  EXPECT_EQ(SplitSetup::ReadHandOver(folder), std::nullopt);
}

TEST_F(Relocation, OnlyACopyInANumberedFolderWithItsHandOverAndFirstPartIsARelocatedCopy) {
  const std::string temporary = TemporaryPath();
  struct Case {
    const char* name;
    std::string folder;
    bool handOver;
    bool firstPart;
    bool relocatedCopy;
  };
  const std::vector<Case> cases = {
      {"the copy a relocation made", temporary + "1234/", true, true, true},
      {"no hand-over", temporary + "2345/", false, true, false},
      {"no first part", temporary + "3456/", true, false, false},
      {"a translocated download", temporary + "AppTranslocation/4567/", true, true, false},
      {"a number below the range", temporary + "0999/", true, true, false},
      {"a number above the range", temporary + "10000/", true, true, false},
      {"outside the temporary folder", "/Volumes/1234/", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BundleWriter::BundleContents contents = SplitContents();
    if (!c.firstPart) contents.extraFiles.clear();
    BundleWriter::WrittenBundle written;
    std::string error;
    fs::create_directories(Host(c.folder));
    ASSERT_TRUE(BundleWriter::Write(contents, Host(c.folder), written, error)) << error;
    if (c.handOver) WriteHandOver(c.folder, kDisk);
    EXPECT_EQ(SplitSetup::IsRelocatedCopy(c.folder + "Setup.app/Contents/MacOS/Setup", temporary), c.relocatedCopy);
  }
  // Found through a link to the temporary folder as well.
  fs::create_directories(Host("/Volumes"));
  fs::create_symlink(Host(temporary), Host("/Volumes/Link"));
  EXPECT_TRUE(SplitSetup::IsRelocatedCopy("/Volumes/Link/1234/Setup.app/Contents/MacOS/Setup", temporary));
}

// The numbered folders that the relocation made in the temporary folder.
std::vector<std::string> NumberedFolders(const fs::path& temporary) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(temporary)) names.push_back(entry.path().filename().string());
  return names;
}

TEST_F(Relocation, ASplitSetupCopiesItselfAndLeavesItsFolderOnTheClipboard) {
  WriteInstaller(SplitContents());
  fw::Clipboard().SetText("earlier text");
  const std::string firstPart = kInstaller + "/Contents/Resources/Data#1";
  EXPECT_TRUE(Window().RelocateInstaller(firstPart));  // no message: the scripted user fails any

  EXPECT_TRUE(Window().fRelocationUndertaken);
  EXPECT_EQ(fw::Clipboard().Text(), kDisk);
  const std::vector<std::string> folders = NumberedFolders(Host(TemporaryPath()));
  ASSERT_EQ(folders.size(), 1u);
  const int number = std::stoi(folders[0]);
  EXPECT_TRUE(number >= 1000 && number <= 9999) << number;
  EXPECT_EQ(testsupport::Snapshot(Host(TemporaryPath() + folders[0] + "/Setup.app")),
            testsupport::Snapshot(Host(kInstaller)));
  EXPECT_EQ(SplitSetup::ReadHandOver(TemporaryPath() + folders[0] + "/"), kDisk);
}

TEST_F(Relocation, TheInstallerThatRelocatedEndsWithoutExpandingAnything) {
  BundleWriter::BundleContents contents = SplitContents();
  contents.textFields[26] = "https://example.com/done";  // the completion page the expansion opens
  WriteInstaller(contents);
  Window().OKBtnClicked();
  EXPECT_TRUE(fw::QuitRequested());
  EXPECT_EQ(fw::QuitCode(), 0);
  EXPECT_TRUE(fw::RecordedDesktop().openedURLs.empty());
  EXPECT_EQ(NumberedFolders(Host(TemporaryPath())).size(), 1u);
  EXPECT_FALSE(fs::exists(Host("/Applications/Product")));
}

TEST_F(Relocation, OnlyASplitSetupOutsideTheTemporaryFolderRelocates) {
  BundleWriter::BundleContents whole = SplitContents();
  whole.extraFiles = {{"Data2", "the payload in one piece", {}}};
  WriteInstaller(whole);
  fw::Clipboard().SetText("earlier text");
  EXPECT_FALSE(Window().RelocateInstaller(kInstaller + "/Contents/Resources/Data#1"));

  // A split setup that already runs from the temporary folder.
  const std::string copy = TemporaryPath() + "1234/";
  fs::create_directories(Host(copy));
  BundleWriter::WrittenBundle written;
  std::string error;
  ASSERT_TRUE(BundleWriter::Write(SplitContents(), Host(copy), written, error)) << error;
  fw::SetExecutableFileForTests(copy + "Setup.app/Contents/MacOS/Setup");
  EXPECT_FALSE(Window().RelocateInstaller(copy + "Setup.app/Contents/Resources/Data#1"));

  EXPECT_FALSE(Window().fRelocationUndertaken);
  EXPECT_EQ(fw::Clipboard().Text(), "earlier text");
  EXPECT_EQ(NumberedFolders(Host(TemporaryPath())), std::vector<std::string>{"1234"});
}

// A temporary folder open to others would let another user swap the hand-over or the copy;
// the folder a relocation would use must be the user's alone.
TEST_F(Relocation, NothingIsCopiedIntoFoldersOthersMayWrite) {
  WriteInstaller(SplitContents());
  const std::string temporary = TemporaryPath();
  struct Case {
    const char* name;
    std::function<void()> open;
  };
  const std::vector<Case> cases = {
      {"the temporary folder open to others",
       [this, temporary] { fs::permissions(Host(temporary), fs::perms(0777)); }},
      {"the numbered folder made by another user",
       [this, temporary] {
         fs::permissions(Host(temporary), fs::perms(0777));
         LetOthersPassTo(Host(temporary), root_.Path());
         const fs::path numbered = Host(temporary + "1234");
         ASSERT_TRUE(testsupport::AsUnprivilegedUser([numbered] { return ::mkdir(numbered.c_str(), 0700) == 0; }));
         fs::permissions(Host(temporary), fs::perms(0700));
       }},
      {"the numbered folder readable by others",
       [this, temporary] {
         fs::create_directory(Host(temporary + "1234"));
         fs::permissions(Host(temporary + "1234"), fs::perms(0755));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Host(temporary + "1234"));
    c.open();
    const auto before = testsupport::Snapshot(Host(temporary));
    EXPECT_FALSE(SplitSetup::Relocate(kInstaller, temporary, 1234).copied);
    EXPECT_EQ(testsupport::Snapshot(Host(temporary)), before);
    fs::permissions(Host(temporary), fs::perms(0700));
  }

  // The installer the user started says so, and opens nothing.
  fs::remove_all(Host(temporary + "1234"));
  fs::permissions(Host(temporary), fs::perms(0777));
  testsupport::ScriptedUser user;
  user.Press("OK");
  EXPECT_TRUE(Window().RelocateInstaller(kInstaller + "/Contents/Resources/Data#1"));
  EXPECT_EQ(installtest::Messages(user), std::vector<std::string>{"Custom failure"});
  EXPECT_TRUE(fs::is_empty(Host(temporary)));
}

// The clipboard of the hand-over is one that another user may read and write.
TEST_F(Relocation, AClipboardOthersMayWriteStopsTheRelocation) {
  WriteInstaller(SplitContents());
  fw::Clipboard().SetText("");
  fs::permissions(fw::ClipboardStore::ForCurrentUser().Folder(), fs::perms(0777));
  testsupport::ScriptedUser user;
  user.Press("OK");
  EXPECT_TRUE(Window().RelocateInstaller(kInstaller + "/Contents/Resources/Data#1"));
  EXPECT_EQ(installtest::Messages(user), std::vector<std::string>{"Custom failure"});
  EXPECT_TRUE(fs::is_empty(Host(TemporaryPath())));
}

TEST_F(Relocation, AFailedCopyIsReportedAndStillEndsThePayloadStep) {
  WriteInstaller(SplitContents());
  // Every number is taken by a file, so no numbered folder can be made.
  for (int n = 1000; n <= 9999; ++n) testsupport::WriteBytes(Host(TemporaryPath() + std::to_string(n)), "");
  testsupport::ScriptedUser user;
  user.Press("OK");
  EXPECT_TRUE(Window().RelocateInstaller(kInstaller + "/Contents/Resources/Data#1"));
  EXPECT_TRUE(Window().fRelocationUndertaken);
  ASSERT_EQ(user.Seen().size(), 1u);
  EXPECT_TRUE(user.Seen()[0].Shows("Custom failure"));
}

// A copy that cannot be started (the temporary folder on a disk mounted noexec, a common hardening)
// installs nothing: the installer the user started says so, and removes what it made.
TEST_F(Relocation, ACopyThatCannotBeStartedIsReportedAndRemoved) {
  WriteInstaller(SplitContents());
  const fs::path temporary = Host(TemporaryPath());
  const testsupport::SmallDisk disk(temporary, 8 << 20, testsupport::SmallDisk::Programs::Refused);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  fs::permissions(temporary, fs::perms(0700));
  testsupport::ScriptedUser user;
  user.Press("OK");
  EXPECT_TRUE(Window().RelocateInstaller(kInstaller + "/Contents/Resources/Data#1"));
  EXPECT_TRUE(Window().fRelocationUndertaken);
  EXPECT_EQ(installtest::Messages(user), std::vector<std::string>{"Custom failure"});
  EXPECT_TRUE(fs::is_empty(temporary));
}

// A copy that meets a full disk leaves nothing of its own. A numbered folder that was there may
// hold an earlier copy that something opened from it still uses: that copy stays, and only the
// new copy and the hand-over written for it go.
TEST_F(Relocation, ACopyThatFailsRemovesOnlyWhatItMade) {
  BundleWriter::BundleContents contents = SplitContents();
  contents.extraFiles.push_back({"filler", std::string(2 << 20, 'f'), {}});
  WriteInstaller(contents);
  const std::string temporary = TemporaryPath();
  const fs::path numbered = Host(temporary + "1234");
  const testsupport::SmallDisk disk(Host(temporary), 8 << 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  fs::permissions(Host(temporary), fs::perms(0700));
  ASSERT_TRUE(disk.LeaveFree(1 << 20));
  for (const bool earlierCopy : {false, true}) {
    SCOPED_TRACE(earlierCopy ? "a folder with an earlier copy" : "a new folder");
    fs::remove_all(numbered);
    std::map<std::string, std::string> kept;
    if (earlierCopy) {
      WriteHandOver(temporary + "1234/", "/Volumes/Other/");
      root_.Write(temporary.substr(1) + "1234/Other.app/Contents/MacOS/Other", "still running");
      kept = testsupport::Snapshot(numbered);
      kept.erase("SourceFolder");  // rewritten for the new copy
    }

    EXPECT_FALSE(SplitSetup::Relocate(kInstaller, temporary, 1234).copied);

    EXPECT_EQ(fs::exists(numbered), earlierCopy);
    if (earlierCopy) {
      EXPECT_EQ(testsupport::Snapshot(numbered), kept);
    }
  }
}

// A relocated copy in folder 1234 of the temporary folder, handed over from the disc.
class RelocatedCopy : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    copy_ = TemporaryPath() + "1234/";
    WriteCopy();
    fw::SetExecutableFileForTests(Executable());
    ASSERT_TRUE(Window().ReadData());
    fs::create_directories(Host("/Applications"));
  }

  void WriteCopy() const {
    fs::create_directories(Host(copy_));
    BundleWriter::WrittenBundle written;
    std::string error;
    ASSERT_TRUE(BundleWriter::Write(SplitContents(), Host(copy_), written, error)) << error;
    WriteHandOver(copy_, kDisk);
  }
  std::string Executable() const { return copy_ + "Setup.app/Contents/MacOS/Setup"; }

  void WritePart(const std::string& name, const std::string& bytes) const {
    root_.Write(kDisk.substr(1) + "Data#" + name, bytes);
  }
  std::string FirstPart() const { return copy_ + "Setup.app/Contents/Resources/Data#1"; }
  fs::path Archive() const { return Host(kArchive); }

  static constexpr const char* kArchive = "/Applications/Product.zip";
  std::string copy_;
};

TEST_F(RelocatedCopy, TheNextDiscQuestionWaitsForTheMissingPart) {
  WritePart("2", "second ");
  fw::Clipboard().SetText("/Somewhere/else/");  // the hand-over, not the clipboard, tells
  testsupport::ScriptedUser user;
  user.Then([this](fw::Window&) {
        EXPECT_EQ(fw::TheApplication()->MouseCursor(), fw::Cursors::Wait);
        WritePart("3", "third ");
      })
      .Press("Btn2")  // Yes, with part 3 in
      .Then([this](fw::Window&) { WritePart("End", "last"); })
      .Press("Btn2");
  Window().CombineSplitSetup(FirstPart(), kArchive);

  ASSERT_EQ(user.Seen().size(), 2u);
  EXPECT_TRUE(user.Seen()[0].Shows("Custom next disc"));
  EXPECT_EQ(testsupport::ReadFile(Archive()), "first part second third last");
  EXPECT_EQ(fw::TheApplication()->MouseCursor(), std::nullopt);
  EXPECT_FALSE(fw::QuitRequested());
  EXPECT_TRUE(fw::RecordedShellCommands().empty());  // the source folder is on the start-up disk
}

TEST_F(RelocatedCopy, NoToTheNextDiscQuestionQuitsWithoutAnArchive) {
  WritePart("2", "second ");
  testsupport::WriteBytes(Archive(), "an archive of an earlier run");
  testsupport::ScriptedUser user;
  user.Press("Btn3");
  Window().CombineSplitSetup(FirstPart(), kArchive);
  EXPECT_TRUE(fw::QuitRequested());
  EXPECT_EQ(fw::QuitCode(), 0);
  EXPECT_TRUE(fs::is_empty(Host("/Applications")));
}

TEST_F(RelocatedCopy, NoToTheNextDiscEndsThePayloadStepBeforeAnythingElseRuns) {
  root_.Write(copy_.substr(1) + "Setup.app/Contents/Resources/After.txt", "the program the setup opens last");
  Window().fExecuteAfterName = "After.txt";
  testsupport::ScriptedUser user;
  user.Press("Btn3");
  Window().ExpandFolder();
  EXPECT_TRUE(fw::QuitRequested());
  EXPECT_TRUE(fw::RecordedDesktop().openedDocuments.empty());
  EXPECT_TRUE(fs::is_empty(Host("/Applications")));
}

TEST_F(RelocatedCopy, APartThatCannotBeReadIsReportedWithoutAnArchive) {
  fs::create_directories(Host(kDisk + "Data#2"));
  WritePart("End", "last");
  testsupport::ScriptedUser user;
  user.Press("OK");
  Window().CombineSplitSetup(FirstPart(), kArchive);
  ASSERT_EQ(user.Seen().size(), 1u);
  EXPECT_TRUE(user.Seen()[0].Shows("Custom failure"));
  EXPECT_EQ(fw::TheApplication()->MouseCursor(), std::nullopt);
  EXPECT_FALSE(fw::QuitRequested());
  EXPECT_TRUE(fs::is_empty(Host("/Applications")));
}

TEST_F(RelocatedCopy, TheVariantLeavesTheArchiveAloneUntilEveryPartIsRead) {
  testsupport::WriteBytes(Archive(), "an archive of an earlier run");
  testsupport::ScriptedUser user;
  user.Then([this](fw::Window&) {
        EXPECT_EQ(testsupport::ReadFile(Archive()), "an archive of an earlier run");
        WritePart("End", "last");
      })
      .Press("Btn2");
  Window().CombineSplitSetupX(FirstPart(), kArchive);
  EXPECT_EQ(testsupport::ReadFile(Archive()), "first part last");
}

TEST_F(RelocatedCopy, TheTrayCommandIsTheInternalDrivesAndPosixFoldersAreNoDisc) {
  Window().EjectCD();
  EXPECT_EQ(fw::RecordedShellCommands(),
            (std::vector<std::vector<std::string>>{{"/usr/bin/drutil", "tray", "eject", "-drive", "internal"}}));
  // No folder at all (no hand-over) is no disc either.
  for (const std::string& folder : {kDisk, std::string("/"), TemporaryPath(), std::string()})
    EXPECT_FALSE(Window().SourceFolderIsCD(folder)) << folder;
}

// Today's dialog would open in the numbered folder, where one click on Select installs the
// product into the temporary folder.
TEST_F(RelocatedCopy, TheFolderDialogStartsInTheFolderTheInstallerWasStartedFrom) {
  fs::create_directories(Host(kDisk));
  testsupport::ScriptedUser user;
  user.CancelFolder();
  EXPECT_EQ(Window().SelectTargetFolder(ViewConst::GetApplicationPath(), true), "");
  ASSERT_EQ(user.Seen().size(), 1u);
  EXPECT_EQ(user.Seen()[0].folder, "/Volumes/Disk");
}

// A start-up whose hand-over others could have written installs nothing: it says so and ends.
TEST_F(RelocatedCopy, AHandOverOthersMayHaveWrittenEndsTheStartUpWithTheFailureLabel) {
  const std::string temporary = TemporaryPath();
  struct Case {
    const char* name;
    std::function<void()> open;
  };
  const std::vector<Case> cases = {
      {"the temporary folder open to others",
       [this, temporary] { fs::permissions(Host(temporary), fs::perms(0777)); }},
      {"another user's hand-over, written while the numbered folder was open to others",
       [this] { HandOverSwappedByAnotherUser(copy_, root_.Path()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteHandOver(copy_, kDisk);
    fs::permissions(Host(temporary), fs::perms(0700));
    fw::ResetQuitForTests();
    c.open();
    testsupport::ScriptedUser user;
    user.Press("OK");
    Window().Event_Open();
    EXPECT_EQ(installtest::Messages(user), std::vector<std::string>{"Custom failure"});
    EXPECT_TRUE(fw::QuitRequested());
    EXPECT_TRUE(fs::is_empty(Host("/Applications")));
    EXPECT_TRUE(fs::exists(Host(copy_ + "Setup.app"))) << "a folder others could write is not ours to remove";
  }
}

// The whole copy of the bundle goes with the copy: nothing else cleans the temporary folder.
TEST_F(RelocatedCopy, ItsNumberedFolderGoesWhenItEnds) {
  testsupport::ScriptedUser user;
  user.Press("Btn3");  // No to the next disc: the installation ends
  Window().Event_Open();
  EXPECT_TRUE(fw::QuitRequested());
  EXPECT_FALSE(fs::exists(Host(copy_)));
  EXPECT_TRUE(fs::is_empty(Host(TemporaryPath())));
}

// A program opened from the copy, such as the execute-after program of its bundle, may still
// need it; so may the viewer of a document, which cannot be watched. (What was opened stays
// known for the rest of the test, so the rows that keep the folder come last.)
TEST_F(RelocatedCopy, ItsNumberedFolderStaysWhileSomethingOpenedFromItMayStillUseIt) {
  const std::string resources = copy_ + "Setup.app/Contents/Resources/";
  root_.Write(kDisk.substr(1) + "ReadMe.txt", "a document elsewhere");
  BundleWriter::WrittenBundle running;
  struct Case {
    const char* name;
    std::function<void()> open;
    bool removed;
  };
  const std::vector<Case> cases = {
      {"nothing opened", [] {}, true},
      {"a document elsewhere", [] { fw::Launch(fw::FolderItem(kDisk + "ReadMe.txt")); }, true},
      {"a program that has ended",
       [this, resources] {
         const auto program = peer::WriteBundle(Host(resources), "After", {"append ran"});
         fw::Launch(fw::FolderItem(resources + "After.app"));
         ASSERT_TRUE(peer::WaitUntilFinished(program));
         // Its last file is written just before it ends.
         for (int i = 0; i < 1200 && fw::OpenedFromStillInUse(fw::FolderItem(copy_)); ++i)
           std::this_thread::sleep_for(std::chrono::milliseconds(50));
       },
       true},
      {"a program that still runs",
       [this, resources, &running] {
         running = peer::WriteBundle(Host(resources), "After", {"await go"});
         fw::Launch(fw::FolderItem(resources + "After.app"));
       },
       false},
      {"a document", [resources] { fw::Launch(fw::FolderItem(resources + "Data#1")); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteCopy();
    c.open();
    SplitSetup::RemoveCopy(Executable(), TemporaryPath());
    EXPECT_EQ(fs::exists(Host(copy_)), !c.removed);
    if (!running.bundle.empty()) {
      testsupport::WriteBytes(running.resources / "go", "");
      ASSERT_TRUE(peer::WaitUntilFinished(running));
      running = {};
    }
  }
}

}  // namespace
