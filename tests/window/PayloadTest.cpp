// The payload step on real bundles: the product unpacked from "Data2" into real folders below a
// host root, the questions and messages answered by the scripted user.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/TestHooks.h"
#include "framework/base/Ticks.h"
#include "framework/files/HeldFolder.h"
#include "framework/files/Leftovers.h"
#include "framework/files/RecordedMoves.h"
#include "framework/files/SpecialFolder.h"
#include "framework/files/TargetLock.h"
#include "framework/files/UserFolders.h"
#include "framework/files/ZipHandler.h"
#include "framework/ui/Application.h"
#include "framework/ui/Launch.h"
#include "install/PayloadStep.h"
#include "install/SplitSetup.h"
#include "setup/Scrambler.h"
#include "tests/peer/PeerBundle.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/HeldChild.h"
#include "tests/support/HttpServers.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"
#include "tests/window/InstallerTest.h"

namespace {

namespace fs = std::filesystem;
using installtest::Messages;
using testsupport::Snapshot;
using testsupport::ZipEntry;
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

  // A split setup of `parts` parts as its relocated copy runs it: the bundle on the disc with its
  // further parts beside it, copied into folder 1234 of the temporary folder with the hand-over.
  void WriteSplitInstaller(BundleWriter::BundleContents contents, int parts) {
    contents.payloadParts = parts;
    WriteInstaller(contents);
    const std::string temporary = fw::SpecialFolder::Temporary().NativePath() + "/";
    const auto copy = SplitSetup::Relocate(installtest::kInstaller, temporary, 1234);
    ASSERT_TRUE(copy.copied);
    fw::SetExecutableFileForTests(copy.copyPath + "/Contents/MacOS/Setup");
    ASSERT_TRUE(Window().ReadData());
  }

  // Runs the step, expecting it to fail with its one message and to leave the Applications
  // folder as it found it, with no target for what follows.
  void ExpectAFailureThatChangesNothing() {
    const Tree before = Applications();
    testsupport::ScriptedUser user;
    user.Press("OK");

    Window().ExpandFolder();

    EXPECT_EQ(Messages(user), std::vector<std::string>{"Installation Failed"});
    EXPECT_EQ(Applications(), before);
    EXPECT_EQ(Window().fTargetFolder, "");
  }

  // Starts a case of a table afresh: no bundle on the disc, the disc's installer the one running.
  void NewDisc() const {
    fs::remove_all(Host(installtest::kDisk));
    fw::SetExecutableFileForTests(installtest::kInstaller + "/Contents/MacOS/Setup");
  }

  Tree ProductTree() const { return Snapshot(work_.Path() / "Product"); }
  Tree Applications() const { return Snapshot(Host("/Applications")); }
  // The names in a folder, hidden ones included.
  static std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    if (fs::exists(folder))
      for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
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
  // The execute-after program is opened while the working archive is still there.
  std::optional<bool> archiveAtLaunch;
  fw::BeforeLaunchingForTests([&](const std::string& path) {
    if (path.ends_with("/after") && !archiveAtLaunch)
      archiveAtLaunch = fs::exists(Host("/Applications/Sample Product.zip"));
  });
  testsupport::ScriptedUser user;

  Window().ExpandFolder();

  EXPECT_EQ(archiveAtLaunch, std::optional<bool>(true));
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
      // Escape and the window manager's close leave the question up; a quit never lets the folder go.
      {"Escape and close do nothing", true, "Escape,Close,CancelBtn", "", ownTexts, false},
      {"Ctrl+Q", true, "Ctrl+Q", "", ownTexts, false},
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
    for (size_t at = 0; at < c.press.size();) {
      const size_t end = std::min(c.press.find(',', at), c.press.size());
      const std::string act = c.press.substr(at, end - at);
      at = end + 1;
      user.Act(act);
    }
    fw::ResetQuitForTests();

    Window().ExpandFolder();

    ASSERT_EQ(user.Seen().size(), c.question.empty() ? 0u : 1u);
    if (!c.question.empty()) {
      EXPECT_EQ(user.Seen()[0].title, c.question[0]);
      for (size_t i = 1; i < c.question.size(); ++i) EXPECT_TRUE(user.Seen()[0].Shows(c.question[i])) << c.question[i];
    }
    EXPECT_EQ(Window().fTargetFolder, kProduct);
    if (c.replaced) {
      EXPECT_EQ(Snapshot(Host(kProduct)), ProductTree());
      EXPECT_EQ(Names(Host("/Applications")), std::vector<std::string>{"Sample Product"});
    } else {
      EXPECT_EQ(Applications(), before);
    }
  }
}

constexpr char kInstallAborted[] =
    "Install Aborted\n\nUnable to delete existing installed folder.  Reboot the computer and try again or manually "
    "delete the previously installed application folder.";

// A disk mounted on the folder in the way: an installation cannot be set aside, nor an old
// patch staging folder removed, so nothing is installed.
TEST_F(Payload, AFolderInTheWayThatCannotBeMovedOrRemovedStopsTheStep) {
  struct Case {
    std::string what;
    bool patch;
    std::string folder;
  };
  const std::vector<Case> cases = {
      {"an installation", false, kProduct},
      {"a patch staging folder", true, std::string(kProduct) + "Patch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("/Applications"));
    root_.Write("Applications/Sample Product/old file", "old");
    auto contents = Contents();
    if (c.patch) contents.textFields[13] = "1";
    WriteInstaller(contents);
    fs::create_directories(Host(c.folder));
    const testsupport::SmallDisk mounted(Host(c.folder), 1 << 20);
    if (!mounted.Mounted()) GTEST_SKIP() << mounted.Why();
    root_.Write(c.folder.substr(1) + "/in the way", "kept");
    const Tree before = Applications();
    testsupport::ScriptedUser user;
    user.Press("OK");

    Window().ExpandFolder();

    EXPECT_EQ(Messages(user), std::vector<std::string>{kInstallAborted});
    EXPECT_EQ(Window().fTargetFolder, c.folder);
    if (c.patch) {
      EXPECT_EQ(Names(Host("/Applications")), (std::vector<std::string>{"Sample Product", "Sample ProductPatch"}));
    } else {
      EXPECT_EQ(Applications(), before);
    }
  }
}

// However the payload fails, the user hears of it once, and the step stops there: the
// installation that was there is back as it was (or nothing shows under the product's name),
// and neither the post-install commands nor the execute-after program run.
TEST_F(Payload, AFailedPayloadKeepsTheInstallationThatWasThere) {
  struct Case {
    std::string what;
    std::function<void(const fs::path& data2)> spoil;
  };
  const std::vector<Case> cases = {
      {"truncated", [](const fs::path& data2) { fs::resize_file(data2, fs::file_size(data2) / 2); }},
      {"missing", [](const fs::path& data2) { fs::remove(data2); }},
      {"not a zip", [](const fs::path& data2) { testsupport::WriteBytes(data2, ViewConst::Encrypt("no zip")); }},
      {"empty", [](const fs::path& data2) { testsupport::WriteBytes(data2, ""); }},
      // Data that differs from its checksum, which only reading the data finds.
      {"a bit flipped in a stored entry",
       [](const fs::path& data2) {
         testsupport::WriteZip(data2, {{"Sample Product/", ZipEntry::Folder, "", 0755},
                                       {"Sample Product/first", ZipEntry::File, "first", 0644, true},
                                       {"Sample Product/damaged", ZipEntry::File, "as it was packed", 0644, true}});
         std::string bytes = testsupport::ReadFile(data2);
         testsupport::DamageZipEntry(bytes, "Sample Product/damaged", testsupport::ZipDamage::FlippedDataBit);
         testsupport::WriteBytes(data2, ViewConst::Encrypt(bytes));
       }},
      // Unpacked whole, but not under the target folder's name.
      {"one top-level item of another name",
       [](const fs::path& data2) {
         testsupport::WriteZip(
             data2, {{"Other Product/", ZipEntry::Folder, "", 0755}, {"Other Product/file", ZipEntry::File, "new"}});
         testsupport::WriteBytes(data2, ViewConst::Encrypt(testsupport::ReadFile(data2)));
       }},
      {"the CRC of a deflated entry changed",
       [](const fs::path& data2) {
         std::string bytes = testsupport::ReadFile(data2);
         ViewConst::DecryptStr(bytes);
         testsupport::DamageZipEntry(bytes, "Sample Product/data 3", testsupport::ZipDamage::ChangedCrc);
         testsupport::WriteBytes(data2, ViewConst::Encrypt(bytes));
       }},
  };
  // Ten files that do not compress, so that half the archive is half the product.
  for (int i = 0; i < 10; ++i) work_.Write("Product/data " + std::to_string(i), std::string(100000, 'a' + i));
  const fs::path runs = work_.Path() / "runs";
  work_.Write("marks its run", "#!/bin/sh\necho ran >> '" + runs.string() + "'\n");
  fs::permissions(work_.Path() / "marks its run", fs::perms(0755));
  for (const bool installed : {false, true}) {
    for (const Case& c : cases) {
      const std::string what = c.what + (installed ? ", over an installation" : "");
      SCOPED_TRACE(what);
      fs::remove_all(Host("/Applications"));
      fs::create_directories(Host("/Applications"));
      if (installed) root_.Write("Applications/Sample Product/old file", "old");
      auto contents = Contents();
      contents.executeAfter = work_.Path() / "marks its run";
      contents.textFields[29] = "createfolder=/Applications/Made after";
      c.spoil(WriteInstaller(contents).resources / "Data2");
      ExpectAFailureThatChangesNothing();
    }
  }
  // Had the program been opened after the first failure, it would have run by now.
  EXPECT_FALSE(fs::exists(runs));
}

// The installation that was there stays until the new one stands complete: a quit asked for on
// the way (the next-disc question's No, or during the unpacking wait) puts it back, and nothing
// of the new one stays.
TEST_F(Payload, AQuitOnTheWayBringsTheInstallationBack) {
  struct Case {
    std::string what;
    bool split;
  };
  const std::vector<Case> cases = {
      {"No to the next disc", true},
      {"a quit while the unpacking is waited for", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fw::ResetQuitForTests();
    NewDisc();
    fs::remove_all(Host("/Applications"));
    root_.Write("Applications/Sample Product/old file", "old");
    const Tree before = Applications();
    auto contents = Contents();
    contents.textFields[29] = "createfolder=/Applications/Made after";
    testsupport::ScriptedUser user;
    bool quitInTheWait = false;
    if (c.split) {
      WriteSplitInstaller(contents, 2);
      fs::remove(Host(installtest::kDisk + "Data#End"));
      user.Press("Btn3");
    } else {
      WriteInstaller(contents);
      quitInTheWait = true;
    }
    fw::SetTestClock(
        [&] {
          if (quitInTheWait && Window().ProgressBar1().Visible()) fw::Quit(0);
          return clock_++;
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });

    Window().ExpandFolder();

    EXPECT_TRUE(fw::QuitRequested());
    EXPECT_EQ(user.StepsLeft(), 0u);
    EXPECT_EQ(Applications(), before);
    EXPECT_EQ(Window().fTargetFolder, "");
  }
}

// While the copy's failure shows, another user who may write the Applications folder puts a
// link to the user's private file where the archive was to be: nothing is restored after a
// failed copy, and the link, which the run did not make, stays without its file being touched.
TEST_F(Payload, NothingIsRestoredAfterAFailedCopy) {
  const auto bundle = WriteInstaller(Contents());
  fs::remove(bundle.resources / "Data2");
  const fs::path secret = root_.Write("Users/Shared/secret", "the user's own bytes");
  fs::permissions(secret, fs::perms(0600));
  testsupport::ScriptedUser user;
  user.Then([&](fw::Window& message) {
    fs::create_symlink(secret, Host("/Applications/Sample Product.zip"));
    testsupport::PressControl(message, "OK");
  });

  Window().ExpandFolder();

  EXPECT_EQ(Messages(user), std::vector<std::string>{"Installation Failed"});
  EXPECT_EQ(testsupport::ReadFile(secret), "the user's own bytes");
  EXPECT_EQ(fs::status(secret).permissions(), fs::perms(0600));
  EXPECT_EQ(Names(Host("/Applications")), std::vector<std::string>{"Sample Product.zip"});
  EXPECT_TRUE(fs::is_symlink(Host("/Applications/Sample Product.zip")));
}

// Another file put in the working archive's place once the copy made it (a zip archive of the
// user's, or one that would install something else as the product) is the run's no more: it is
// neither unpacked nor removed, whether it comes as the archive is to be opened (the install then
// fails and the installation that was there is back) or once the product stands.
TEST_F(Payload, AnArchiveSwappedAfterTheCopyIsNeitherOpenedNorRemoved) {
  struct Case {
    std::string what;
    std::string launched;  // the end of the path whose opening the swap comes before
    bool installed;
  };
  const std::vector<Case> cases = {
      {"as it is opened", ".zip", false},
      {"once the product stands", "/after", true},
  };
  const fs::path archive = Host("/Applications/Sample Product.zip");
  const fs::path theirs = work_.Path() / "theirs.zip";
  testsupport::WriteZip(theirs, {{"Sample Product/letter", testsupport::ZipEntry::File, "dear"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("/Applications"));
    root_.Write("Applications/Sample Product/old file", "old");
    WriteInstaller(Contents());
    bool swapped = false;
    fw::BeforeLaunchingForTests([&](const std::string& path) {
      if (swapped || !path.ends_with(c.launched)) return;
      const fs::path beside = Host("/Applications/theirs.zip");
      fs::copy_file(theirs, beside);
      fs::rename(beside, archive);
      swapped = true;
    });
    testsupport::ScriptedUser user;
    if (!c.installed) user.Press("OK");

    Window().ExpandFolder();

    EXPECT_TRUE(swapped);
    EXPECT_EQ(Messages(user),
              c.installed ? std::vector<std::string>{} : std::vector<std::string>{"Installation Failed"});
    EXPECT_EQ(testsupport::ReadFile(archive), testsupport::ReadFile(theirs));
    EXPECT_EQ(Names(Host("/Applications")), (std::vector<std::string>{"Sample Product", "Sample Product.zip"}));
    if (c.installed) {
      EXPECT_EQ(Snapshot(Host(kProduct)), ProductTree());
    } else {
      EXPECT_EQ(Snapshot(Host(kProduct)), (Tree{{"old file", "f 0644 old"}}));
    }
  }
}

// A run that was killed before the new product stood complete left the installation set aside
// under a hidden name: it comes back while the product's name is free, and goes only once a new
// product stands complete. A folder of the user's that merely bears such a name is neither.
TEST_F(Payload, AnInstallationLeftSetAsideComesBackOrGoesOnceTheNewOneIsWhole) {
  root_.Write("Applications/.Other.previous/kept", "another product's");
  root_.Write("Applications/Sample Product/old file", "old");
  ASSERT_TRUE(PayloadStep::SetAside(kProduct));

  // Found, and then the existing installation the question is about.
  auto contents = Contents();
  contents.dataFields[7] = "1";
  WriteInstaller(contents);
  testsupport::ScriptedUser declining;
  declining.Press("CancelBtn");
  Window().ExpandFolder();
  EXPECT_EQ(declining.Seen().size(), 1u);
  EXPECT_EQ(Applications(), (Tree{{".Other.previous", "d 0755"},
                                  {".Other.previous/kept", "f 0644 another product's"},
                                  {"Sample Product", "d 0755"},
                                  {"Sample Product/old file", "f 0644 old"}}));

  // Beside a product that stands under the name, they stay until the new one is whole.
  ASSERT_TRUE(PayloadStep::SetAside(kProduct));
  root_.Write("Applications/Sample Product/half", "what a killed run placed");
  root_.Write("Applications/.Sample Product.previous-3/notes", "the user's");
  WriteInstaller(Contents());
  Window().ExpandFolder();
  EXPECT_EQ(Snapshot(Host(kProduct)), ProductTree());
  EXPECT_EQ(Names(Host("/Applications")),
            (std::vector<std::string>{".Other.previous", ".Sample Product.previous-3", "Sample Product"}));
}

// Another user who may rename items in the Applications folder (as its admin group may) gives
// folders of the user's the installer's hidden names, one of them while the product's name is free:
// none is put back as the product, and a complete install removes none of them.
TEST_F(Payload, FoldersOfTheUsersRenamedIntoTheInstallersNamesAreNeitherRemovedNorPutBack) {
  fs::permissions(root_.Path(), fs::perms(0755));
  const fs::path apps = Host("/Applications");
  testsupport::ShareWithUnprivilegedGroup(apps);
  const std::vector<std::pair<std::string, std::string>> renames = {
      {"Other App", ".Sample Product.previous-3"},
      {"Notes", ".Sample Product.zip.unpacking-2"},
      {"Letters", ".Sample Product.previous"},
  };
  for (const auto& [name, hidden] : renames) root_.Write("Applications/" + name + "/mine", name);
  ASSERT_TRUE(testsupport::AsUnprivilegedUser([&] {
    for (const auto& [name, hidden] : renames)
      if (::rename((apps / name).c_str(), (apps / hidden).c_str()) != 0) return false;
    // Their own removal of them is refused.
    return ::unlink((apps / ".Sample Product.previous/mine").c_str()) != 0;
  }));
  const Tree renamed = Applications();
  WriteInstaller(Contents());

  Window().ExpandFolder();

  EXPECT_EQ(Window().fTargetFolder, kProduct);
  EXPECT_EQ(Snapshot(Host(kProduct)), ProductTree());
  Tree beside = Applications();
  std::erase_if(beside, [](const auto& item) { return item.first.starts_with("Sample Product"); });
  EXPECT_EQ(beside, renamed);
}

// The step holds the record of the installation it set aside to its end: when the payload fails and
// another user exchanges the installation with a folder of theirs just before it is put back, a run's
// sweep of the records meanwhile keeps its record, the folder goes back to its name, and once they
// exchange back, the next run puts the installation back.
TEST_F(Payload, TheStepHoldsTheRecordOfTheInstallationItSetAside) {
  fs::permissions(root_.Path(), fs::perms(0755));
  const fs::path apps = Host("/Applications");
  testsupport::ShareWithUnprivilegedGroup(apps);
  root_.Write("Applications/Sample Product/old file", "old");
  const Tree old = Snapshot(Host(kProduct));
  fs::create_directories(Host("/Users/Shared"));
  const auto exchange = [&apps] {
    return testsupport::AsUnprivilegedUser([&apps] {
      return ::renameat2(AT_FDCWD, (apps / ".Sample Product.previous").c_str(), AT_FDCWD, (apps / "Theirs").c_str(),
                         RENAME_EXCHANGE) == 0;
    });
  };
  ASSERT_TRUE(testsupport::AsUnprivilegedUser([&apps] {
    if (::mkdir((apps / "Theirs").c_str(), 0755) != 0) return false;
    testsupport::WriteBytes(apps / "Theirs/mine", "theirs");
    return true;
  }));
  testsupport::WriteBytes(WriteInstaller(Contents()).resources / "Data2", ViewConst::Encrypt("no zip"));
  bool exchanged = false;
  fw::AroundRecordedMoveForTests([&](fw::RecordedMoveMoment moment, const std::string&) {
    if (moment != fw::RecordedMoveMoment::Checked) return;
    fw::AroundRecordedMoveForTests(nullptr);
    exchanged = exchange();
    // A run's record of an item of its own, which first sweeps the records.
    fw::MakeMarked("/Users/Shared", fw::NewItemKind::Folder, fw::NumberedName("Made", ""), 1, fw::MadeFor::Staging);
  });
  testsupport::ScriptedUser user;
  user.Press("OK");

  Window().ExpandFolder();

  EXPECT_EQ(Messages(user), std::vector<std::string>{"Installation Failed"});
  ASSERT_TRUE(exchanged);
  EXPECT_EQ(Snapshot(apps / "Theirs"), old);
  ASSERT_TRUE(exchange());
  PayloadStep::RecoverSetAside(kProduct);
  ASSERT_EQ(Names(apps), (std::vector<std::string>{"Sample Product", "Theirs"}));
  EXPECT_EQ(Snapshot(Host(kProduct)), old);
}

// After a complete install nothing of the installer's own is left beside the product or in the
// user's temporary folder (but the relocated copy, which is not the payload step's), nor anything a
// run killed between the making of a working item and its mark left half made (the zip handler's
// staging folder, the join's working file: empty, bearing the sign of being made): the payload step
// holds the target's lock and tells its sweeps so.
TEST_F(Payload, ACompleteInstallLeavesNothingOfItsOwn) {
  const auto killedMaking = [](fw::NewItemKind kind, const fw::NameForAttempt& name, fw::MadeFor madeFor) {
    testsupport::HeldChild killed([&](const testsupport::HeldChild::Hold& hold) {
      fw::AfterMakingForTests([&](const std::string&) { hold(); });
      fw::MakeMarked("/Applications", kind, name, 1, madeFor);
    });
    ASSERT_TRUE(killed.Held());
    killed.Kill();
  };
  for (const bool split : {false, true}) {
    SCOPED_TRACE(split ? "split" : "whole");
    NewDisc();
    fs::remove_all(Host("/Applications"));
    root_.Write("Applications/Sample Product/old file", "old");
    killedMaking(fw::NewItemKind::Folder, fw::NumberedName(".Sample Product.zip.unpacking", ""), fw::MadeFor::Staging);
    // Only a joining makes, and sweeps, working files.
    if (split) {
      killedMaking(fw::NewItemKind::File, fw::NumberedName("Sample Product.zip", ".part"), fw::MadeFor::Working);
    }
    ASSERT_EQ(Names(Host("/Applications")).size(), split ? 3u : 2u);
    if (split) {
      WriteSplitInstaller(Contents(), 3);
    } else {
      WriteInstaller(Contents());
    }

    Window().ExpandFolder();

    EXPECT_EQ(Snapshot(Host(kProduct)), ProductTree());
    EXPECT_EQ(Names(Host("/Applications")), std::vector<std::string>{"Sample Product"});
    EXPECT_EQ(Names(Host(fw::SpecialFolder::Temporary().NativePath())),
              split ? std::vector<std::string>{"1234"} : std::vector<std::string>{});
  }
}

// The payload step on a disk of its own, small enough to fill: the host root is a tmpfs.
class PayloadOnASmallDisk : public Payload {
 protected:
  void SetUp() override {
    disk_.emplace(root_.Path(), 32 << 20);
    if (!disk_->Mounted()) GTEST_SKIP() << disk_->Why();
    Payload::SetUp();
    // A product that does not compress, so that the archive is as large as the product.
    std::string data(kProductBytes, '\0');
    uint32_t seed = 7;
    for (char& ch : data) ch = static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
    work_.Write("Product/data", data);
  }

  static constexpr uint64_t kProductBytes = 2 << 20;
  static constexpr uint64_t kPage = 4096;
  std::optional<testsupport::SmallDisk> disk_;
};

// Whichever write meets the full disk fails the install: the user hears of it, nothing of the
// new product stays, and the installation that was there is back as it was.
TEST_F(PayloadOnASmallDisk, AFullDiskKeepsTheInstallationThatWasThere) {
  struct Case {
    std::string what;
    bool split;
    std::function<uint64_t(uint64_t archive)> free;
  };
  const std::vector<Case> cases = {
      {"the copy of Data2", false, [](uint64_t archive) { return archive / 2; }},
      {"the join", true, [](uint64_t archive) { return archive / 2; }},
      // The restore rewrites the archive in place and needs no space: the unpacking fails.
      {"the restore on the disk the copy filled", false,
       [](uint64_t archive) { return (archive + kPage - 1) / kPage * kPage; }},
      {"the unpacking", false, [](uint64_t archive) { return archive + kProductBytes / 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(root_.Path() / ".filler");
    NewDisc();
    fs::remove_all(Host("/Applications"));
    root_.Write("Applications/Sample Product/old file", "old");
    auto contents = Contents();
    contents.textFields[29] = "createfolder=/Applications/Made after";
    uint64_t archive = 0;
    if (c.split) {
      WriteSplitInstaller(contents, 2);
      archive = fs::file_size(Host(installtest::kInstaller + "/Contents/Resources/Data#1")) +
                fs::file_size(Host(installtest::kDisk + "Data#End"));
    } else {
      archive = fs::file_size(WriteInstaller(contents).resources / "Data2");
    }
    ASSERT_TRUE(disk_->LeaveFree(c.free(archive)));
    ExpectAFailureThatChangesNothing();
  }
}

// A downloaded option that does not fit is reported, and nothing of it stays.
TEST_F(PayloadOnASmallDisk, AnOptionThatDoesNotFitIsNotStored) {
  WriteInstaller(Contents());
  Window().ExpandFolder();
  ASSERT_EQ(Snapshot(Host(kProduct)), ProductTree());
  testsupport::HttpServer server;
  server.Serve("/files/extras.zip", std::string(200000, 'z'));
  fw::SetTestClock({}, {});  // the download waits on the real clock
  ASSERT_TRUE(disk_->LeaveFree(100000));
  testsupport::ScriptedUser user;
  user.Wait().Press("OK");

  const auto installation = PickInstall::OpenInstallation(kProduct, Window().fTargetItem);
  ASSERT_TRUE(installation) << "the payload step notes the product it placed";
  auto beside = PickInstall::Place(*installation, "Sample Product", "_Option");
  ASSERT_TRUE(beside);

  EXPECT_FALSE(Window().DownloadURL(server.Url("/files/extras.zip"), "extras.zip", *beside));

  EXPECT_TRUE(user.Seen().back().Shows("Install of download failed.  Check account permissions."));
  EXPECT_EQ(Snapshot(Host(kProduct)), ProductTree());
  EXPECT_EQ(Names(Host("/Applications")), std::vector<std::string>{"Sample Product"});
  EXPECT_EQ(Names(Host(fw::SpecialFolder::Temporary().NativePath())), std::vector<std::string>{});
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
  // The post-install commands come after the patch: they find what it added.
  contents.textFields[29] = "delete=/Applications/Sample Product/Docs/added";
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

// The choices and options that follow go into the folder the step leaves under the target name and
// into no other: the product it placed, the installation that stayed when its replacement was
// declined, and none when a patch finds nothing to patch.
TEST_F(Payload, TheStepNotesTheFolderItLeavesForTheChoicesAndOptions) {
  struct Case {
    const char* what;
    bool installed;  // an installation stands there before
    bool patch;
    const char* answer;  // to the replacement question; none without one
    bool left;
  };
  const Case cases[] = {
      {"the product placed", true, false, nullptr, true},
      {"the replacement declined", true, false, "CancelBtn", true},
      {"a patch with nothing to patch", false, true, "OK", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("/Applications"));
    fs::create_directories(Host("/Applications"));
    if (c.installed) root_.Write("Applications/Sample Product/old file", "old");
    auto contents = Contents();
    if (c.answer != nullptr && !c.patch) contents.dataFields[7] = "1";
    if (c.patch) contents.textFields[13] = "1";
    WriteInstaller(contents);
    testsupport::ScriptedUser user;
    if (c.answer != nullptr) user.Press(c.answer);

    Window().ExpandFolder();

    EXPECT_EQ(Window().fTargetFolder, kProduct);
    EXPECT_EQ(Window().fTargetItem, c.left ? fw::IdentityAtPath(kProduct) : std::nullopt);
    EXPECT_EQ(Window().fTargetItem.has_value(), c.left);
  }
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

// Whether a second process can have the target's lock now.
bool TakenElsewhere(const std::string& folder, const std::string& name) {
  const testsupport::HeldChild other([&](const testsupport::HeldChild::Hold& hold) {
    if (const auto lock = fw::TargetLock::Take(folder, name)) hold();
  });
  return other.Held();
}

// Another run of the user's on the target (a second process holding its lock) stops the step
// before anything is touched: the installation a killed run left set aside is not put back, no
// question comes, nothing is copied. The target is the folder, however it is reached, and the
// bare name, in a patch run too; other targets are free.
TEST_F(Payload, ARunOnTheSameTargetStopsTheStepBeforeAnythingIsTouched) {
  fs::create_directories(Host("/Volumes/Data"));
  fs::create_directory_symlink(Host("/Applications"), Host("/Volumes/Link"));
  struct Case {
    std::string what;
    std::string folder;  // of the other run's target
    std::string name;
    bool patch;
    bool stopped;
  };
  const std::vector<Case> cases = {
      {"the same target", "/Applications/", "Sample Product", false, true},
      {"the same folder through a link", "/Volumes/Link", "Sample Product", false, true},
      {"a patch of the same target", "/Applications/", "Sample Product", true, true},
      {"another name", "/Applications/", "Sample Product 2", false, false},
      {"the same name in another folder", "/Volumes/Data/", "Sample Product", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("/Applications"));
    root_.Write("Applications/Sample Product/old file", "old");
    ASSERT_TRUE(PayloadStep::SetAside(kProduct));  // as a killed run left it
    auto contents = Contents();
    contents.dataFields[7] = "1";
    if (c.patch) contents.textFields[13] = "1";
    WriteInstaller(contents);
    // The last case's run has ended; a child made while it held the lock would hold it too.
    Window().fTargetLock.reset();
    const testsupport::HeldChild other([&](const testsupport::HeldChild::Hold& hold) {
      if (const auto lock = fw::TargetLock::Take(c.folder, c.name)) hold();
    });
    ASSERT_TRUE(other.Held());
    if (c.stopped) {
      ExpectAFailureThatChangesNothing();
      continue;
    }
    testsupport::ScriptedUser user;
    user.Press("OKBtn");  // the installation put back is replaced

    Window().ExpandFolder();

    EXPECT_EQ(user.Seen().size(), 1u);
    EXPECT_EQ(Window().fTargetFolder, kProduct);
    EXPECT_EQ(Snapshot(Host(kProduct)), ProductTree());
  }
}

// The system lets go of a run's lock when its process ends, however it ends.
TEST_F(Payload, TheTargetIsFreeOnceTheProcessHoldingItEnds) {
  WriteInstaller(Contents());
  testsupport::HeldChild other([](const testsupport::HeldChild::Hold& hold) {
    if (const auto lock = fw::TargetLock::Take("/Applications/", "Sample Product")) hold();
  });
  ASSERT_TRUE(other.Held());
  ExpectAFailureThatChangesNothing();

  other.Kill();
  WriteInstaller(Contents());
  Window().ExpandFolder();

  EXPECT_EQ(Window().fTargetFolder, kProduct);
  EXPECT_EQ(Snapshot(Host(kProduct)), ProductTree());
}

// A lock folder others may enter or swap could be held against the user, or emptied under a run,
// and records kept there could name any item as the installer's: either is treated as the other
// private folders are, and the run touches nothing, the installation there included.
TEST_F(Payload, ALockOrRecordsFolderThatIsNotTheUsersAloneStopsTheStep) {
  const fs::path elsewhere = root_.Path() / "elsewhere";
  root_.Write("Applications/Sample Product/mine", "the installation");
  for (const std::string folder : {"locks", "records"}) {
    const fs::path spoilt = Host(fw::UserHomeText() + "/.cache/vornel/" + folder);
    struct Case {
      std::string what;
      std::function<void()> spoil;
    };
    const std::vector<Case> cases = {
        {"open to others", [&] { fs::permissions(spoilt, fs::perms(0777)); }},
        {"a link to a private folder",
         [&] {
           fs::rename(spoilt, elsewhere);
           fs::create_directory_symlink(elsewhere, spoilt);
         }},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(folder + ": " + c.what);
      fs::remove_all(spoilt);
      fs::remove_all(elsewhere);
      fw::MakePrivateFolders(spoilt);
      c.spoil();
      WriteInstaller(Contents());
      ExpectAFailureThatChangesNothing();
      fs::remove_all(spoilt);
      fw::MakePrivateFolders(spoilt);
    }
  }
}

// The run holds its target from the payload step to its end, through the release notes, and
// lets go as it ends, though the execute-after program it started still runs.
TEST_F(Payload, TheRunHoldsItsTargetUntilItEnds) {
  auto contents = Contents();
  contents.executeAfter = peer::Program();
  contents.extraFiles = {{"peer.script", "await go\n", {}}};
  contents.textFields[28] = "Release notes";
  const auto bundle = WriteInstaller(contents);
  std::vector<bool> takenAtLaunches;  // of the archive and the program
  fw::BeforeLaunchingForTests(
      [&](const std::string&) { takenAtLaunches.push_back(TakenElsewhere("/Applications/", "Sample Product")); });
  std::optional<bool> takenAtNotes;
  testsupport::ScriptedUser user;
  user.Then([&](fw::Window& notes) {
    takenAtNotes = TakenElsewhere("/Applications/", "Sample Product");
    testsupport::PressControl(notes, "OKBtn");
  });

  Window().OKBtnClicked();

  EXPECT_GE(takenAtLaunches.size(), 2u);
  EXPECT_EQ(std::count(takenAtLaunches.begin(), takenAtLaunches.end(), true), 0);
  EXPECT_EQ(takenAtNotes, std::optional<bool>(false));
  EXPECT_TRUE(fw::QuitRequested());
  EXPECT_TRUE(TakenElsewhere("/Applications/", "Sample Product"));
  testsupport::WriteBytes(bundle.resources / "go", "");
  EXPECT_TRUE(peer::WaitUntilFinished(bundle));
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
  // Released well past the estimate, or as soon as the wait has ended, so that a wait that ends
  // too early fails instead of holding the worker for ever.
  std::atomic<bool> waitEnded = false;
  std::thread releaser([&] {
    while (clock_ - slowStart < 300 && !waitEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    releasedAt = clock_.load();
    const std::lock_guard lock(mutex);
    release = true;
    released.notify_all();
  });
  fw::Launch(archive);
  Window().ZipFileProcess(archive.NativePath(), archive);
  const bool placed = fs::exists(Host("/Applications/Product/x"));
  waitEnded = true;
  releaser.join();

  EXPECT_GE(releasedAt - slowStart, 300);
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
