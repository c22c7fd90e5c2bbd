#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Clipboard.h"
#include "framework/SpecialFolder.h"
#include "framework/TestHooks.h"
#include "install/SplitSetup.h"
#include "library/ApplicationPath.h"
#include "library/Globals.h"
#include "tests/window/InstallerTest.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/ScriptedUser.h"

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

// The setup of a split product: the first part in the bundle; field 6 holds the labels.
BundleWriter::BundleContents SplitContents() {
  BundleWriter::BundleContents contents;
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

using Relocation = InstallerTest;

TEST_F(Relocation, TheCopyLandsInItsNumberedFolderBesideTheHandOverReplacingAnEarlierOne) {
  WriteInstaller(SplitContents());
  const std::string temporary = TemporaryPath();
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

TEST_F(Relocation, TheHandOverNamesAnAbsoluteFolderOrNothing) {
  const std::string folder = TemporaryPath() + "1234/";
  EXPECT_EQ(SplitSetup::ReadHandOver(folder), std::nullopt);  // none written
  for (const std::string text : {"", "/Volumes/Disk", "Volumes/Disk/", "/"}) {
    root_.Write(folder.substr(1) + "SourceFolder", text);
    EXPECT_EQ(SplitSetup::ReadHandOver(folder), text == "/" ? std::optional<std::string>("/") : std::nullopt) << text;
  }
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
    if (c.handOver) root_.Write(c.folder.substr(1) + "SourceFolder", kDisk);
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

// A relocated copy in folder 1234 of the temporary folder, handed over from the disc.
class RelocatedCopy : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    copy_ = TemporaryPath() + "1234/";
    fs::create_directories(Host(copy_));
    BundleWriter::WrittenBundle written;
    std::string error;
    ASSERT_TRUE(BundleWriter::Write(SplitContents(), Host(copy_), written, error)) << error;
    root_.Write(copy_.substr(1) + "SourceFolder", kDisk);
    fw::SetExecutableFileForTests(copy_ + "Setup.app/Contents/MacOS/Setup");
    ASSERT_TRUE(Window().ReadData());
    fs::create_directories(Host("/Applications"));
  }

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
  for (const std::string& folder : {kDisk, std::string("/"), TemporaryPath()})
    EXPECT_FALSE(Window().SourceFolderIsCD(folder)) << folder;
}

}  // namespace
