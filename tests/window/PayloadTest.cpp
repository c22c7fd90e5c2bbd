// The payload step on real bundles: the product unpacked from "Data2" into real folders below a
// host root, the questions and messages answered by the scripted user.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/Launch.h"
#include "framework/SpecialFolder.h"
#include "framework/TestHooks.h"
#include "framework/Ticks.h"
#include "framework/ZipHandler.h"
#include "setup/Scrambler.h"
#include "tests/window/InstallerTest.h"
#include "tests/peer/PeerBundle.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using installtest::Messages;
using testsupport::Snapshot;
using Tree = std::map<std::string, std::string>;

constexpr char kProduct[] = "/Applications/Sample Product";

class Payload : public installtest::InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    fs::create_directories(Host("/Applications"));
    work_.Write("Product/Tool.app/Contents/MacOS/Tool", "#!/bin/sh\n");
    fs::permissions(work_.Path() / "Product/Tool.app/Contents/MacOS/Tool", fs::perms(0755));
    work_.Write("Product/read only", "r");
    fs::permissions(work_.Path() / "Product/read only", fs::perms(0444));
    fs::create_directories(work_.Path() / "Product/Empty");
    fs::permissions(work_.Path() / "Product/Empty", fs::perms(0700));
    fs::create_symlink("Tool.app/Contents/MacOS/Tool", work_.Path() / "Product/Tool");
    // Waits pass at once: every look at the clock moves it on a tick.
    fw::SetTestClock([this] { return clock_++; }, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
  }

  // A setup that installs the product into the Applications folder, with an execute-after
  // program that notes each of its runs in "<name>.runs" beside itself.
  BundleWriter::BundleContents Contents(const std::string& afterName = "after") const {
    work_.Write(afterName, "#!/bin/sh\necho ran >> \"$(dirname \"$0\")/" + afterName + ".runs\"\n");
    fs::permissions(work_.Path() / afterName, fs::perms(0755));
    BundleWriter::BundleContents contents;
    contents.dataFields = {{2, "1"}};
    contents.textFields = {{7, "Sample Product"}};
    contents.payload = work_.Path() / "Product";
    contents.executeAfter = work_.Path() / afterName;
    return contents;
  }

  Tree ProductTree() const { return Snapshot(work_.Path() / "Product"); }
  Tree Applications() const { return Snapshot(Host("/Applications")); }
  // Whether the execute-after program of that name has run (it is not waited for).
  static bool AfterProgramRan(const BundleWriter::WrittenBundle& bundle, const std::string& afterName = "after") {
    for (int i = 0; i < 6000 && !fs::exists(bundle.resources / (afterName + ".runs")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(bundle.resources / (afterName + ".runs"));
  }

  testsupport::TempFolder work_;
  std::atomic<int64_t> clock_{0};
};

TEST_F(Payload, InstallsTheProductIntoTheApplicationsFolder) {
  const auto bundle = WriteInstaller(Contents());
  root_.Write("Applications/Sample Product.zip", "left from before");
  Window().InfoBtn().SetVisible(true);
  testsupport::ScriptedUser user;

  Window().ExpandFolder();

  EXPECT_TRUE(user.Seen().empty());
  EXPECT_EQ(Window().fTargetFolder, kProduct);
  EXPECT_EQ(Snapshot(Host(kProduct)), ProductTree());
  // The working archive is gone, and nothing else was left beside the product.
  EXPECT_EQ(fs::directory_iterator(Host("/Applications"))->path().filename(), "Sample Product");
  EXPECT_EQ(std::distance(fs::directory_iterator(Host("/Applications")), fs::directory_iterator()), 1);
  EXPECT_FALSE(Window().InfoBtn().Visible());
  EXPECT_EQ(Window().MessageLabel().Text(), "Install in Progress...");
  EXPECT_TRUE(Window().ProgressBar1().Visible());
  EXPECT_EQ(Window().ProgressBar1().Maximum(), 30);
  EXPECT_EQ(Window().ProgressBar1().Value(), 30);
  EXPECT_TRUE(AfterProgramRan(bundle));
}

// The user picks the folder that is to hold the product; cancelled, the step ends with no target
// after the pre-install commands have run.
TEST_F(Payload, InstallsIntoAPickedFolderOrNowhereWhenCancelled) {
  struct Case {
    std::string what;
    bool pick;
    std::string target;
  };
  const std::vector<Case> cases = {
      {"picked", true, "/Volumes/Data/Apps/Sample Product"},
      {"cancelled", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("/Volumes/Data"));
    fs::create_directories(Host("/Volumes/Data/Apps"));
    auto contents = Contents();
    contents.dataFields[2] = "0";
    contents.textFields[29] = "preinstalldelete=/Applications/Pre";
    WriteInstaller(contents);
    root_.Write("Applications/Pre", "removed by the pre-install commands");
    testsupport::ScriptedUser user;
    if (c.pick) {
      user.PickFolder("/Volumes/Data/Apps");
    } else {
      user.CancelFolder();
    }

    Window().ExpandFolder();

    EXPECT_EQ(Window().fTargetFolder, c.target);
    EXPECT_FALSE(fs::exists(Host("/Applications/Pre")));
    if (c.pick) {
      EXPECT_EQ(Snapshot(Host(c.target)), ProductTree());
      EXPECT_EQ(std::distance(fs::directory_iterator(Host("/Volumes/Data/Apps")), fs::directory_iterator()), 1);
    } else {
      EXPECT_TRUE(fs::is_empty(Host("/Volumes/Data/Apps")));
    }
  }
}

// An existing installation goes, asked or not; declined, nothing at all changes.
TEST_F(Payload, ReplacesAnExistingInstallationAsTheSetupSays) {
  struct Case {
    std::string what;
    bool prompt;
    std::string press;  // empty: no question
    std::string labels;
    std::vector<std::string> question;  // title, then the texts shown
    bool replaced;
  };
  const std::vector<std::string> ownTexts = {
      "Confirmation", "Destination folder already exists.", "Delete folder to continue?", kProduct, "OK", "Cancel"};
  const std::vector<Case> cases = {
      {"no question", false, "", "", {}, true},
      {"accepted", true, "OKBtn", "", ownTexts, true},
      {"accepted with Return", true, "Return", "", ownTexts, true},
      {"declined", true, "CancelBtn", "", ownTexts, false},
      {"labels",
       true,
       "CancelBtn",
       "|||Stop|Go||||||Sure?|Old copy found.|Remove it?",
       {"Sure?", "Old copy found.", "Remove it?", kProduct, "Go", "Stop"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("/Applications"));
    root_.Write("Applications/Sample Product/old file", "old");
    auto contents = Contents();
    contents.dataFields[7] = c.prompt ? "1" : "0";
    contents.textFields[6] = c.labels;
    WriteInstaller(contents);
    const Tree before = Applications();
    testsupport::ScriptedUser user;
    if (c.press == "Return") {
      user.Return();
    } else if (!c.press.empty()) {
      user.Press(c.press);
    }

    Window().ExpandFolder();

    ASSERT_EQ(user.Seen().size(), c.question.empty() ? 0u : 1u);
    if (!c.question.empty()) {
      EXPECT_EQ(user.Seen()[0].title, c.question[0]);
      for (size_t i = 1; i < c.question.size(); ++i) EXPECT_TRUE(user.Seen()[0].Shows(c.question[i])) << c.question[i];
    }
    EXPECT_EQ(Window().fTargetFolder, kProduct);
    if (c.replaced) {
      EXPECT_EQ(Snapshot(Host(kProduct)), ProductTree());
    } else {
      EXPECT_EQ(Applications(), before);
    }
  }
}

// Something puts the folder back as soon as it is gone (a program still running from it, say).
TEST_F(Payload, AFolderThatCannotBeRemovedStopsTheStep) {
  WriteInstaller(Contents());
  root_.Write("Applications/Sample Product/old file", "old");
  std::atomic<bool> done = false;
  std::thread keeper([&] {
    while (!done) {
      fs::create_directories(Host(kProduct));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  testsupport::ScriptedUser user;
  user.Press("OK");

  Window().ExpandFolder();
  done = true;
  keeper.join();

  EXPECT_EQ(Messages(user), (std::vector<std::string>{
                                "Install Aborted\n\nUnable to delete existing installed folder.  Reboot the computer "
                                "and try again or manually delete the previously installed application folder."}));
  EXPECT_EQ(Window().fTargetFolder, kProduct);
  EXPECT_EQ(Applications(), (Tree{{"Sample Product", "d 0755"}}));
}

// However the payload fails, the user hears of it once, nothing shows under the product's name,
// and the rest of the step still runs.
TEST_F(Payload, AFailedPayloadIsReportedOnceAndLeavesNothingHalfInstalled) {
  struct Case {
    std::string what;
    std::function<void(const fs::path& data2)> spoil;
  };
  const std::vector<Case> cases = {
      {"truncated", [](const fs::path& data2) { fs::resize_file(data2, fs::file_size(data2) / 2); }},
      {"missing", [](const fs::path& data2) { fs::remove(data2); }},
      {"not a zip", [](const fs::path& data2) { testsupport::WriteBytes(data2, ViewConst::Encrypt("no zip")); }},
      {"empty", [](const fs::path& data2) { testsupport::WriteBytes(data2, ""); }},
  };
  // Ten files that do not compress, so that half the archive is half the product.
  for (int i = 0; i < 10; ++i) work_.Write("Product/data " + std::to_string(i), std::string(100000, 'a' + i));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("/Applications"));
    fs::create_directories(Host("/Applications"));
    const std::string afterName = "after " + c.what;
    auto contents = Contents(afterName);
    contents.textFields[29] = "createfolder=/Applications/Made after";
    const auto bundle = WriteInstaller(contents);
    c.spoil(bundle.resources / "Data2");
    testsupport::ScriptedUser user;
    user.Press("OK");

    Window().ExpandFolder();

    EXPECT_EQ(Messages(user), std::vector<std::string>{"Installation Failed"});
    EXPECT_EQ(Applications(), (Tree{{"Made after", "d 0755"}}));
    EXPECT_TRUE(AfterProgramRan(bundle, afterName));
  }
}

// A patch unpacks beside the installed folder, into "<name>Patch", which the patch step applies
// and removes; an old staging folder goes without a question.
TEST_F(Payload, APatchIsUnpackedBesideTheInstalledFolderAndApplied) {
  fs::remove_all(work_.Path() / "Product");
  work_.Write("Product/readme", "new");
  work_.Write("Product/Docs/added", "added");
  auto contents = Contents();
  contents.textFields[13] = "1";
  contents.dataFields[7] = "1";  // asks before a replacement, but a staging folder is no installation
  WriteInstaller(contents);
  root_.Write("Applications/Sample Product/readme", "old");
  root_.Write("Applications/Sample Product/kept", "kept");
  root_.Write("Applications/Sample ProductPatch/stale", "stale");
  testsupport::ScriptedUser user;

  Window().ExpandFolder();

  EXPECT_TRUE(user.Seen().empty());
  EXPECT_EQ(Window().fTargetFolder, std::string(kProduct) + "Patch");
  EXPECT_EQ(Applications(), (Tree{{"Sample Product", "d 0755"},
                                  {"Sample Product/Docs", "d 0755"},
                                  {"Sample Product/Docs/added", "f 0644 added"},
                                  {"Sample Product/kept", "f 0644 kept"},
                                  {"Sample Product/readme", "f 0644 new"}}));
}

TEST_F(Payload, APatchWithoutAnInstallationStops) {
  auto contents = Contents();
  contents.textFields[13] = "1";
  contents.textFields[6] = "||||||||||||||||||Nothing to patch";
  WriteInstaller(contents);
  testsupport::ScriptedUser user;
  user.Press("OK");

  Window().ExpandFolder();

  EXPECT_EQ(Messages(user), std::vector<std::string>{"Nothing to patch"});
  EXPECT_EQ(Window().fTargetFolder, kProduct);
  EXPECT_TRUE(Applications().empty());
}

// The name is the setup's: deleting "/Applications/" + name would take the whole folder.
TEST_F(Payload, ATargetNameThatIsNoItemNameStopsBeforeAnythingIsTouched) {
  root_.Write("Applications/Other/keep", "keep");
  root_.Write("Users/Shared/keep", "keep");
  for (const std::string name : {"", ".", "..", "Sample/.."}) {
    SCOPED_TRACE(name);
    auto contents = Contents();
    contents.payload.clear();
    contents.extraFiles.push_back({"Data2", "zip", {}});
    contents.dataFields[7] = "0";
    contents.textFields = {{7, name}, {29, "delete=/Applications/Other"}};
    WriteInstaller(contents);
    fw::SpecialFolder::Temporary();  // the system's own, made on first use
    const Tree before = Snapshot(root_.Path());
    testsupport::ScriptedUser user;
    user.Press("OK");

    Window().ExpandFolder();

    EXPECT_EQ(Messages(user), std::vector<std::string>{"Installation Failed"});
    EXPECT_EQ(Window().fTargetFolder, "");
    EXPECT_EQ(Snapshot(root_.Path()), before);
  }
}

// The wait lasts the estimate even when the unpacking is done at once, and for as long as the
// unpacking runs past it; what follows finds the product complete.
TEST_F(Payload, TheUnpackingIsWaitedForAtLeastTheEstimate) {
  WriteInstaller(Contents());
  const fw::FolderItem archive("/Applications/Product.zip");
  testsupport::WriteZip(Host("/Applications/Product.zip"), {{"Product/x", testsupport::ZipEntry::File, "x"}});

  const int64_t fastStart = clock_;
  fw::Launch(archive);
  Window().ZipFileProcess(archive.NativePath(), archive);
  EXPECT_GT(clock_ - fastStart, 30);
  EXPECT_TRUE(fs::exists(Host("/Applications/Product/x")));

  // The worker is held until the wait is well past its estimate.
  fs::remove_all(Host("/Applications/Product"));
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  fw::SlowZipHandlerForTests([&] {
    std::unique_lock lock(mutex);
    released.wait(lock, [&] { return release; });
  });
  const int64_t slowStart = clock_;
  std::atomic<int64_t> releasedAt = -1;
  std::thread releaser([&] {
    while (clock_ - slowStart < 300) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    releasedAt = clock_.load();
    const std::lock_guard lock(mutex);
    release = true;
    released.notify_all();
  });
  fw::Launch(archive);
  Window().ZipFileProcess(archive.NativePath(), archive);
  const bool placed = fs::exists(Host("/Applications/Product/x"));
  releaser.join();

  EXPECT_GE(releasedAt, 0);
  EXPECT_TRUE(placed);
  EXPECT_EQ(Window().ProgressBar1().Value(), Window().ProgressBar1().Maximum());
}

// Opened once before the archive goes and once at the end; a program that still runs from the
// first opening is not started again.
TEST_F(Payload, TheExecuteAfterProgramStillRunningIsNotStartedTwice) {
  auto contents = Contents();
  contents.executeAfter = peer::Program();
  contents.extraFiles = {{"peer.script", "append runs\nawait go\n", {}}};
  const auto bundle = WriteInstaller(contents);

  Window().ExpandFolder();

  testsupport::WriteBytes(bundle.resources / "go", "");
  ASSERT_TRUE(peer::WaitUntilFinished(bundle));
  EXPECT_EQ(peer::Saved(bundle, "runs"), "ran\n");
}

// A program named through a special prefix is opened once, from where the prefix leads.
TEST_F(Payload, AnExecuteAfterProgramWithAPrefixIsOpenedOnceFromItsPlace) {
  auto contents = Contents();
  contents.executeAfter.clear();
  contents.dataFields[3] = "UserAccount/Tools/Bin/after";
  WriteInstaller(contents);
  const fs::path tools = Host(fw::SpecialFolder::UserHome().NativePath()) / "Tools";
  fs::create_directories(tools / "Bin");
  fs::create_directories(tools / "Resources");
  fs::copy_file(peer::Program(), tools / "Bin/after");
  testsupport::WriteBytes(tools / "Resources/peer.script", "append runs\n");

  Window().ExpandFolder();

  const BundleWriter::WrittenBundle program{tools, tools / "Resources", tools / "Bin/after"};
  ASSERT_TRUE(peer::WaitUntilFinished(program));
  EXPECT_EQ(peer::Saved(program, "runs"), "ran\n");
  EXPECT_EQ(Window().fExecuteAfterName, fw::SpecialFolder::UserHome().NativePath() + "/Tools/Bin/after");
}

}  // namespace
