// The payload step's window-free work.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/HostRoot.h"
#include "framework/base/TestHooks.h"
#include "framework/base/UniqueFd.h"
#include "framework/files/ItemRecords.h"
#include "framework/files/Leftovers.h"
#include "framework/files/RecordedMoves.h"
#include "framework/files/UserFolders.h"
#include "framework/files/ZipHandler.h"
#include "framework/system/Shell.h"
#include "install/PayloadStep.h"
#include "setup/Scrambler.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/HeldChild.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Snapshot;
using Tree = std::map<std::string, std::string>;

TEST(PayloadStep, UnpackingWaitGrowsWithTheArchiveAndDropsAtTwoSizes) {
  struct Case {
    uint64_t length;
    int64_t ticks;
    int64_t slowTicks;
  };
  const Case cases[] = {
      {0, 30, 60},
      {2999999, 30, 60},
      {3000000, 60, 120},
      {30000000, 330, 660},
      {30000001, 165, 330},
      {100000000, 510, 1020},
      {300000000, 1515, 3030},
      {300000001, 757, 1515},
      {1000000000, 2505, 5010},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PayloadStep::UnpackingTicks(c.length, false), c.ticks) << c.length;
    EXPECT_EQ(PayloadStep::UnpackingTicks(c.length, true), c.slowTicks) << c.length;
  }
}

TEST(PayloadStep, OnlyMinorVersionThirteenIsSlow) {
  struct Case {
    std::optional<int64_t> major;
    std::optional<int64_t> minor;
    bool slow;
  };
  const Case cases[] = {
      {10, 13, true},
      {14, 13, true},
      {10, 12, false},
      {std::nullopt, 13, false},  // the minor version is only asked after the major one
      {10, std::nullopt, false},
  };
  for (const Case& c : cases) {
    fw::SetGestaltAnswerForTests("sys1", c.major);
    fw::SetGestaltAnswerForTests("sys2", c.minor);
    EXPECT_EQ(PayloadStep::SlowSystem(), c.slow) << c.major.value_or(-1) << "." << c.minor.value_or(-1);
  }
}

// A fresh machine below a temporary host root.
class PayloadSources : public testing::Test {
 protected:
  void SetUp() override { fw::HostRoot::Set(root_.Path()); }
  fs::path Host(const std::string& systemPath) const { return fw::HostRoot::ToHost(systemPath); }

  // An installation of many files under "/Applications/Product", as the user has it.
  Tree Installed(const std::string& version) const {
    for (int i = 0; i < 20; ++i) root_.Write("Applications/Product/file " + std::to_string(i), version);
    return Snapshot(Host("/Applications/Product"));
  }
  // The names in the Applications folder, hidden ones included, in name order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Host("/Applications"))) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Writes the working archive of `product`, notes it and has the zip handler unpack it beside
  // itself, as the step does; true once the product stands complete under the target name.
  static bool Unpacked(PayloadStep::Attempt& attempt, const std::vector<testsupport::ZipEntry>& product) {
    testsupport::WriteZip(fw::HostRoot::ToHost(attempt.archivePath), product);
    if (!PayloadStep::NoteArchiveMade(attempt)) return false;
    fw::ZipHandler::Open(fw::FolderItem(attempt.archivePath), attempt.made);
    attempt.opened = true;
    while (PayloadStep::UnpackingOf(fw::FolderItem(attempt.archivePath)) == PayloadStep::Unpacking::Running)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return PayloadStep::StandsComplete(attempt);
  }
  // Runs `work` in a run that is killed once its removal of a tree has taken a part of the
  // installation whose files hold `version` (the working archive, removed first, gone).
  static void KilledWhileRemoving(const std::function<void()>& work, const std::string& version) {
    testsupport::HeldChild killed([&work, &version](const testsupport::HeldChild::Hold& hold) {
      fw::BeforeRemovingTreeForTests([&hold, &version] {
        if (fs::exists(fw::HostRoot::ToHost("/Applications/Product.zip"))) return;
        for (const auto& entry : fs::recursive_directory_iterator(fw::HostRoot::ToHost("/Applications"))) {
          if (entry.path().filename() != "file 0" || testsupport::ReadFile(entry.path()) != version) continue;
          fs::remove(entry.path());
          hold();
        }
      });
      work();
    });
    ASSERT_TRUE(killed.Held());
    killed.Kill();
  }

  // Lets another user (nobody) rename items in the Applications folder, as its admin group may, and
  // gives them a folder of theirs there, "Theirs".
  void SharedWithAnotherUser() const {
    fs::permissions(root_.Path(), fs::perms(0755));
    fs::create_directories(Host("/Applications"));
    testsupport::ShareWithUnprivilegedGroup(Host("/Applications"));
    const fs::path theirs = Host("/Applications/Theirs");
    ASSERT_TRUE(testsupport::AsUnprivilegedUser([&theirs] {
      if (::mkdir(theirs.c_str(), 0755) != 0) return false;
      testsupport::WriteBytes(theirs / "mine", "theirs");
      return true;
    }));
  }
  // The other user exchanges their folder with the installation set aside, or back.
  void ExchangedByTheOtherUser() const {
    const fs::path setAside = Host("/Applications/.Product.previous");
    const fs::path theirs = Host("/Applications/Theirs");
    ASSERT_TRUE(testsupport::AsUnprivilegedUser(
        [&] { return ::renameat2(AT_FDCWD, setAside.c_str(), AT_FDCWD, theirs.c_str(), RENAME_EXCHANGE) == 0; }));
  }

  testsupport::TempFolder root_;
};

// The bundle is the one whose last "Contents" folder holds the executable, even when a folder
// higher up is named "Contents" too.
TEST_F(PayloadSources, LieInTheResourcesOfTheExecutablesBundle) {
  struct Case {
    std::optional<std::string> executable;
    std::string afterName;
    std::string resources;  // empty: none found
    bool executeAfter;
  };
  const Case cases[] = {
      {"/Volumes/Disk/Setup.app/Contents/MacOS/Setup", "after", "/Volumes/Disk/Setup.app/Contents/Resources", true},
      {"/Contents/Setup.app/Contents/MacOS/Setup", "", "/Contents/Setup.app/Contents/Resources", false},
      {"/usr/local/bin/setup", "after", "", false},
      {std::nullopt, "after", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable.value_or("(none)"));
    const auto sources = PayloadStep::Locate(
        c.executable ? std::optional<fw::FolderItem>(fw::FolderItem(*c.executable)) : std::nullopt, c.afterName);
    EXPECT_EQ(sources.data2Path, c.resources.empty() ? "" : c.resources + "/Data2");
    EXPECT_EQ(sources.firstPartPath, c.resources.empty() ? "" : c.resources + "/Data#1");
    ASSERT_EQ(sources.executeAfter.has_value(), c.executeAfter);
    if (c.executeAfter) {
      EXPECT_EQ(sources.executeAfter->NativePath(), c.resources + "/" + c.afterName);
    }
  }
}

// Each attempt opens the noted archive to its owner (never to others), through the file it checked,
// and deletes it, a second apart, ten at the most; another file put in its place after the copy, or
// a link to one, is left alone, its mode too.
TEST_F(PayloadSources, TheWorkingArchiveIsRemovedOrGivenUpAfterTenAttempts) {
  int64_t clock = 0;
  fw::SetTestClock([&clock] { return clock; }, [&clock] { clock += 6; });
  const auto made = [this](const std::string& name) {
    PayloadStep::Attempt attempt;
    attempt.archivePath = "/Applications/" + name;
    root_.Write("Applications/" + name, "zip");
    EXPECT_TRUE(PayloadStep::NoteArchiveMade(attempt));
    return attempt;
  };
  const auto mode = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; };
  fw::RecordShellForTests(true);
  PayloadStep::RemoveWorkingArchive(made("P.zip"));
  EXPECT_FALSE(fs::exists(Host("/Applications/P.zip")));
  EXPECT_EQ(clock, 60);  // the one pause after the deletion

  const fs::path others = root_.Write("Applications/other", "the user's");
  fs::permissions(others, fs::perms(0400));
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link to another file" : "another file");
    const auto swapped = made("Q.zip");
    const fs::path planted = Host("/Applications/planted");
    if (link) {
      fs::create_symlink(others, planted);
    } else {
      fs::copy_file(others, planted);
    }
    fs::rename(planted, Host("/Applications/Q.zip"));
    clock = 0;
    PayloadStep::RemoveWorkingArchive(swapped);
    EXPECT_EQ(testsupport::ReadFile(Host("/Applications/Q.zip")), "the user's");
    EXPECT_EQ(mode(Host("/Applications/Q.zip")), fs::perms(0400));
    EXPECT_EQ(mode(others), fs::perms(0400));
    EXPECT_EQ(clock, 0);
    fs::remove(Host("/Applications/Q.zip"));
  }

  // A file mounted on itself cannot be deleted: it resists every attempt, opened to its owner.
  const auto resisting = made("R.zip");
  const std::string mountPoint = Host("/Applications/R.zip");
  fs::permissions(mountPoint, fs::perms(0404));
  if (::mount(mountPoint.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "cannot mount here: " << std::strerror(errno);
  PayloadStep::RemoveWorkingArchive(resisting);
  ::umount2(mountPoint.c_str(), MNT_DETACH);
  EXPECT_TRUE(fs::exists(mountPoint));
  EXPECT_EQ(mode(mountPoint), fs::perms(0704));
  EXPECT_EQ(clock, 600);
  // No command is run for it: the mode is given through the descriptor of the file checked.
  EXPECT_TRUE(fw::RecordedShellCommands().empty());

  PayloadStep::RemoveWorkingArchive(PayloadStep::Attempt{});
}

// The installation is set aside in one rename that replaces nothing: a name already taken, by
// anything, is passed over.
TEST_F(PayloadSources, AnInstallationIsSetAsideUnderAFreeHiddenName) {
  root_.Write("Applications/Product/file", "old");
  root_.Write("Applications/.Product.previous", "someone else's file");
  fs::create_symlink("/nowhere", Host("/Applications/.Product.previous-1"));
  EXPECT_EQ(PayloadStep::SetAside("/Applications/Product")->name, ".Product.previous-2");
  EXPECT_EQ(testsupport::ReadFile(Host("/Applications/.Product.previous-2/file")), "old");
  EXPECT_EQ(testsupport::ReadFile(Host("/Applications/.Product.previous")), "someone else's file");
  EXPECT_FALSE(fs::exists(fs::symlink_status(Host("/Applications/Product"))));
  EXPECT_EQ(PayloadStep::SetAside("/Applications/Product"), std::nullopt);  // nothing there
}

// The restore rewrites the working archive the copy made and nothing else: not a file that a
// link put in its place leads to, nor another file put under its name.
TEST_F(PayloadSources, TheRestoreTouchesOnlyTheArchiveThatWasMade) {
  struct Case {
    std::string what;
    bool replacedByLink;
    bool replacedByFile;
    bool restored;
  };
  const Case cases[] = {
      {"the archive made", false, false, true},
      {"a link in its place", true, false, false},
      {"another file in its place", false, true, false},
  };
  const std::string plain = "PK the archive's bytes";
  const fs::path other = root_.Write("Users/Shared/private", "the user's own bytes");
  fs::permissions(other, fs::perms(0600));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path archive = Host("/Applications/P.zip");
    fs::remove(archive);
    root_.Write("Applications/P.zip", ViewConst::Encrypt(plain));
    PayloadStep::Attempt attempt;
    attempt.archivePath = "/Applications/P.zip";
    ASSERT_TRUE(PayloadStep::NoteArchiveMade(attempt));
    // Made beside it and renamed over it, so that the new item cannot take over its inode.
    const fs::path planted = Host("/Applications/planted");
    if (c.replacedByLink) fs::create_symlink(other, planted);
    if (c.replacedByFile) fs::copy_file(other, planted);
    if (c.replacedByLink || c.replacedByFile) fs::rename(planted, archive);

    EXPECT_EQ(PayloadStep::RestoreArchive(attempt), c.restored);

    EXPECT_EQ(testsupport::ReadFile(other), "the user's own bytes");
    if (c.restored) {
      EXPECT_EQ(testsupport::ReadFile(archive), plain);
    }
    if (c.replacedByFile) {
      EXPECT_EQ(testsupport::ReadFile(archive), "the user's own bytes");
    }
  }
  PayloadStep::Attempt nothing;
  nothing.archivePath = "/Applications/Missing.zip";
  EXPECT_FALSE(PayloadStep::NoteArchiveMade(nothing));
  EXPECT_FALSE(PayloadStep::RestoreArchive(nothing));
}

// After any number of interrupted runs, recovery puts back the installation set aside last, and
// only one that was recorded as set aside: not a folder of the user's that someone renamed into a
// set-aside name, however late it came.
TEST_F(PayloadSources, RecoveryPutsBackTheLastInstallationSetAsideAndNothingElse) {
  std::vector<Tree> versions;
  for (const std::string version : {"1", "2", "3"}) {
    versions.push_back(Installed(version));
    ASSERT_TRUE(PayloadStep::SetAside("/Applications/Product"));
  }
  root_.Write("Applications/Notes/mine", "the user's notes");
  fs::rename(Host("/Applications/Notes"), Host("/Applications/.Product.previous-7"));
  ASSERT_EQ(Names(), (std::vector<std::string>{".Product.previous", ".Product.previous-1", ".Product.previous-2",
                                               ".Product.previous-7"}));

  for (size_t back = versions.size(); back-- > 0;) {
    PayloadStep::RecoverSetAside("/Applications/Product");
    EXPECT_EQ(Snapshot(Host("/Applications/Product")), versions[back]) << "version " << back + 1;
    // The user then removes it, and the next run finds the one before.
    fs::remove_all(Host("/Applications/Product"));
  }
  PayloadStep::RecoverSetAside("/Applications/Product");
  EXPECT_EQ(Names(), std::vector<std::string>{".Product.previous-7"});
  EXPECT_EQ(testsupport::ReadFile(Host("/Applications/.Product.previous-7/mine")), "the user's notes");
}

// The installation set aside is removed after a complete install; killed half way, the removal
// leaves nothing under a set-aside name, and what it left is never put back, even under such a
// name: the next run removes it where it is, and leaves alone what another user renamed.
TEST_F(PayloadSources, AHalfRemovedInstallationIsNeverPutBack) {
  for (const bool renamed : {false, true}) {
    SCOPED_TRACE(renamed ? "renamed to a set-aside name" : "left where it was");
    fs::remove_all(Host("/Applications"));
    const Tree old = Installed("old");
    PayloadStep::Attempt attempt;
    attempt.targetFolder = "/Applications/Product";
    attempt.setAside = PayloadStep::SetAside(attempt.targetFolder);
    ASSERT_TRUE(attempt.setAside);
    root_.Write("Applications/Product/new", "the new product");

    KilledWhileRemoving([&attempt] { PayloadStep::RemoveSetAside(attempt); }, "old");

    ASSERT_EQ(Names(), (std::vector<std::string>{".Product.removing", "Product"}));
    // The old installation, half removed, under its removal name.
    Tree halfRemoved = old;
    halfRemoved.erase("file 0");
    EXPECT_EQ(Snapshot(Host("/Applications/.Product.removing")), halfRemoved);
    // The user then removes the product.
    fs::remove_all(Host("/Applications/Product"));
    if (renamed) fs::rename(Host("/Applications/.Product.removing"), Host("/Applications/.Product.previous"));

    PayloadStep::RecoverSetAside(attempt.targetFolder);

    EXPECT_EQ(Names(), renamed ? std::vector<std::string>{".Product.previous"} : std::vector<std::string>{});
  }
}

// The rollback takes the placed product off the target name before the installation set aside
// takes it again: killed while it removes the product, it leaves no part of the product under the
// name, and the next run has the old installation whole and nothing else.
TEST_F(PayloadSources, AKillInTheRollbackLeavesTheOldInstallationWhole) {
  int64_t clock = 0;
  fw::SetTestClock([&clock] { return clock; }, [&clock] { clock += 6; });
  const Tree old = Installed("old");
  PayloadStep::Attempt attempt;
  attempt.targetFolder = "/Applications/Product";
  attempt.archivePath = "/Applications/Product.zip";
  attempt.setAside = PayloadStep::SetAside(attempt.targetFolder);
  ASSERT_TRUE(attempt.setAside);
  std::vector<testsupport::ZipEntry> product;
  for (int i = 0; i < 20; ++i)
    product.push_back({"Product/file " + std::to_string(i), testsupport::ZipEntry::File, "new"});
  ASSERT_TRUE(Unpacked(attempt, product));

  KilledWhileRemoving([&attempt] { PayloadStep::RollBack(attempt); }, "new");

  if (fs::exists(Host("/Applications/Product"))) {
    EXPECT_EQ(Snapshot(Host("/Applications/Product")), old);
  }
  PayloadStep::RecoverSetAside(attempt.targetFolder);
  EXPECT_EQ(Snapshot(Host("/Applications/Product")), old);
  EXPECT_EQ(Names(), std::vector<std::string>{"Product"});
}

// The roll-back removes the item the unpacking placed, and nothing that another user who may rename
// items beside it (as a shared Applications folder's group may) has put under its name since: not a
// folder of the victim's renamed to it, nor a link of theirs to one.
TEST_F(PayloadSources, TheRollBackRemovesOnlyTheItemTheUnpackingPlaced) {
  struct Case {
    std::string what;
    std::string exchangedWith;  // "": nothing exchanged; else the item of Applications put in its place
    bool link;                  // that item is a link the other user makes to the victim's folder
  };
  const Case cases[] = {
      {"the placed product", "", false},
      {"a folder of the victim's renamed to its name", "Notes", false},
      {"a link to a folder of the victim's", ".theirs", true},
  };
  int64_t clock = 0;  // the working archive's removal pauses
  fw::SetTestClock([&clock] { return clock; }, [&clock] { clock += 6; });
  fs::permissions(root_.Path(), fs::perms(0755));
  const fs::path victim = Host("/Users/victim/Documents");
  const std::map<std::string, std::string> documents = {
      {"letter", "f 0600 dear"}, {"photos", "d 0700"}, {"photos/1", "f 0600 jpg"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("/Applications"));
    fs::create_directories(Host("/Applications"));
    testsupport::ShareWithUnprivilegedGroup(Host("/Applications"));
    const fs::path documentsFolder = c.link ? victim : Host("/Applications/Notes");
    fs::remove_all(victim);
    root_.Write(fs::relative(documentsFolder / "letter", root_.Path()), "dear");
    root_.Write(fs::relative(documentsFolder / "photos/1", root_.Path()), "jpg");
    for (const auto& [name, item] : documents)
      fs::permissions(documentsFolder / name, fs::perms(item.starts_with("d") ? 0700 : 0600));
    PayloadStep::Attempt attempt;
    attempt.targetFolder = "/Applications/Product";
    attempt.archivePath = "/Applications/Product.zip";
    ASSERT_TRUE(Unpacked(attempt, {{"Product/readme", testsupport::ZipEntry::File, "r"}}));
    if (!c.exchangedWith.empty()) {
      const fs::path placed = Host(attempt.targetFolder);
      const fs::path other = Host("/Applications/" + c.exchangedWith);
      ASSERT_TRUE(testsupport::AsUnprivilegedUser([&] {
        if (c.link && ::symlink(victim.c_str(), other.c_str()) != 0) return false;
        return ::renameat2(AT_FDCWD, placed.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) == 0;
      }));
    }

    PayloadStep::RollBack(attempt);

    EXPECT_FALSE(fs::exists(Host("/Applications/Product.zip")));
    // The victim's folder as it was: behind the link, under its own name or under the product's.
    const bool renamed = !c.exchangedWith.empty() && !c.link;
    EXPECT_EQ(testsupport::Snapshot(c.link ? victim : Host(renamed ? "/Applications/Product" : "/Applications/Notes")),
              documents);
    if (c.exchangedWith.empty()) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(Host("/Applications/Product"))));
    }
  }
}

// Each sweep acts only on an item whose record makes it what that sweep handles at the very name it
// stands at, in the very folder it was recorded in: an item of the installer's that someone renamed
// into another family's names (or another product's into this one's), or moved in from another
// folder, stays, whatever it was made for.
TEST_F(PayloadSources, ASweepActsOnlyOnWhatTheRecordMakesAnItemWhereItStands) {
  struct Family {
    fw::MadeFor kind;
    std::string name;  // a name of the family beside "/Applications/Product"
  };
  const Family families[] = {{fw::MadeFor::SetAside, ".Product.previous-3"},
                             {fw::MadeFor::Removal, ".Product.removing-3"},
                             {fw::MadeFor::Staging, ".Product.zip.unpacking-3"},
                             {fw::MadeFor::Working, "Product.zip-3.part"},
                             // Another product's, set aside beside this one.
                             {fw::MadeFor::SetAside, ".Other.previous"}};
  const auto nameOf = [&](fw::MadeFor kind) {
    return std::find_if(std::begin(families), std::end(families), [kind](const auto& f) { return f.kind == kind; })
        ->name;
  };
  struct Sweep {
    std::string what;
    fw::MadeFor handles;
    bool productStands;  // an installation stands under the product's name as the sweep runs
    bool putsBack;       // what it acts on it puts back; otherwise it removes it
    std::function<void()> run;
  };
  const std::string target = "/Applications/Product";
  const Sweep sweeps[] = {
      {"the zip handler's leftovers", fw::MadeFor::Staging, true, false,
       [] {
         fw::RemoveLeftovers("/Applications", fw::NewItemKind::Folder, fw::NumberedName(".Product.zip.unpacking", ""),
                             10, fw::MadeFor::Staging, fw::Sweep::UnderTargetLock);
       }},
      {"the join's leftovers", fw::MadeFor::Working, true, false,
       [] {
         fw::RemoveLeftovers("/Applications", fw::NewItemKind::File, fw::NumberedName("Product.zip", ".part"), 10,
                             fw::MadeFor::Working, fw::Sweep::UnderTargetLock);
       }},
      {"a killed removal's leftovers", fw::MadeFor::Removal, true, false,
       [&target] { PayloadStep::RecoverSetAside(target); }},
      {"the recovery of a set-aside", fw::MadeFor::SetAside, false, true,
       [&target] { PayloadStep::RecoverSetAside(target); }},
      {"the removal after an install", fw::MadeFor::SetAside, true, false,
       [&target] {
         PayloadStep::Attempt attempt;
         attempt.targetFolder = target;
         PayloadStep::RemoveSetAside(attempt);
       }},
  };
  // How the item comes to stand under the sweep's name.
  enum class Mode { RenamedInto, MovedFromElsewhere, RecordedThere };
  const auto records = fw::ItemRecords::Open();
  ASSERT_TRUE(records);
  for (const Sweep& sweep : sweeps) {
    for (const Family& family : families) {
      for (const Mode mode : {Mode::RenamedInto, Mode::MovedFromElsewhere, Mode::RecordedThere}) {
        const char* modes[] = {"renamed into the sweep's names", "moved in from another folder",
                               "recorded there as it"};
        SCOPED_TRACE(sweep.what + ": an item made for " + family.name + ", " + modes[static_cast<int>(mode)]);
        fs::remove_all(Host("/Applications"));
        fs::remove_all(Host("/Elsewhere"));
        fs::create_directories(Host("/Applications"));
        if (sweep.productStands) root_.Write("Applications/Product/readme", "the product");
        // Then it stands under a name of the sweep's own family.
        const std::string sweptName = nameOf(sweep.handles);
        const fs::path swept = Host("/Applications/" + sweptName);
        const std::string folder = mode == Mode::MovedFromElsewhere ? "Elsewhere" : "Applications";
        const std::string name = mode == Mode::RecordedThere ? sweptName : family.name;
        // A file for the join's sweep, which takes nothing else; a folder for the others.
        const bool file = sweep.handles == fw::MadeFor::Working;
        const fs::path made = root_.Write(folder + "/" + name + (file ? "" : "/mine"), "the user's");
        const fs::path item = file ? made : made.parent_path();
        const fw::UniqueFd opened(::open(Host("/" + folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(records->Record(*fw::IdentityAt(opened.Get(), name), opened.Get(), Host("/" + folder),
                                    {{name, family.kind}}));
        if (item != swept) fs::rename(item, swept);

        sweep.run();

        const bool acted = mode == Mode::RenamedInto ? family.name == sweptName
                                                     : mode == Mode::RecordedThere && family.kind == sweep.handles;
        EXPECT_EQ(fs::exists(swept), !acted);
        if (!acted) {
          EXPECT_EQ(testsupport::ReadFile(file ? swept : swept / "mine"), "the user's");
        }
        EXPECT_EQ(fs::exists(Host(target + "/mine")), acted && sweep.putsBack);
      }
    }
  }
}

// A run killed at any moment of a move of an item of the installer's (once the move is recorded, and
// once the item is renamed) leaves every item where the next run finds it for what it is: the
// installation the user had is back whole, or kept aside for the next run while a whole new product
// stands, and a product taken back is removed.
TEST_F(PayloadSources, AKillAtAnyMomentOfAMoveLeavesNothingUnrecorded) {
  using Moment = fw::RecordedMoveMoment;
  enum class Operation { SetAside, RemovalAfterInstall, RollBack };
  struct Case {
    std::string what;
    Operation operation;
    Moment moment;
    std::string leaving;  // the name the killed move leaves
    bool newStands;       // after the next run's recovery the new product stands, the old one kept aside
  };
  const Case cases[] = {
      {"setting aside, recorded", Operation::SetAside, Moment::Recorded, "Product", false},
      {"setting aside, renamed", Operation::SetAside, Moment::Moved, "Product", false},
      {"the removal after an install, recorded", Operation::RemovalAfterInstall, Moment::Recorded, ".Product.previous",
       true},
      {"the roll-back, the product recorded", Operation::RollBack, Moment::Recorded, "Product", true},
      {"the roll-back, the product renamed", Operation::RollBack, Moment::Moved, "Product", false},
      {"the roll-back, the installation put back", Operation::RollBack, Moment::Moved, ".Product.previous", false},
  };
  int64_t clock = 0;  // the working archive's removal pauses
  fw::SetTestClock([&clock] { return clock; }, [&clock] { clock += 6; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("/Applications"));
    const Tree old = Installed("old");
    PayloadStep::Attempt attempt;
    attempt.targetFolder = "/Applications/Product";
    attempt.archivePath = "/Applications/Product.zip";
    if (c.operation != Operation::SetAside) {
      attempt.setAside = PayloadStep::SetAside(attempt.targetFolder);
      ASSERT_TRUE(attempt.setAside);
      ASSERT_TRUE(Unpacked(attempt, {{"Product/new", testsupport::ZipEntry::File, "new"}}));
      if (c.operation == Operation::RemovalAfterInstall) PayloadStep::RemoveWorkingArchive(attempt);
    }
    testsupport::HeldChild killed([&](const testsupport::HeldChild::Hold& hold) {
      fw::AroundRecordedMoveForTests([&](Moment moment, const std::string& leaving) {
        if (moment == c.moment && leaving == c.leaving) hold();
      });
      switch (c.operation) {
        case Operation::SetAside: PayloadStep::SetAside(attempt.targetFolder); break;
        case Operation::RemovalAfterInstall: PayloadStep::RemoveSetAside(attempt); break;
        case Operation::RollBack: PayloadStep::RollBack(attempt); break;
      }
    });
    ASSERT_TRUE(killed.Held());
    killed.Kill();

    PayloadStep::RecoverSetAside(attempt.targetFolder);

    if (c.newStands) {
      EXPECT_EQ(testsupport::ReadFile(Host("/Applications/Product/new")), "new");
      EXPECT_EQ(Names(), (std::vector<std::string>{".Product.previous", "Product"}));
      // The user then removes it, and the next run finds the old installation.
      fs::remove_all(Host("/Applications/Product"));
      PayloadStep::RecoverSetAside(attempt.targetFolder);
    }
    // Checked first: a snapshot of nothing throws, and an exception shows no row.
    ASSERT_TRUE(fs::is_directory(Host("/Applications/Product"))) << testing::PrintToString(Names());
    EXPECT_EQ(Snapshot(Host("/Applications/Product")), old);
    EXPECT_EQ(Names(), std::vector<std::string>{"Product"});
  }
}

// A removal killed once its item is renamed leaves it whole under its removal name; the next run
// removes it there, and nothing else: the new product stays.
TEST_F(PayloadSources, ARemovalKilledOnceRenamedIsFinishedByTheNextRun) {
  Installed("old");
  PayloadStep::Attempt attempt;
  attempt.targetFolder = "/Applications/Product";
  attempt.setAside = PayloadStep::SetAside(attempt.targetFolder);
  ASSERT_TRUE(attempt.setAside);
  root_.Write("Applications/Product/new", "the new product");
  testsupport::HeldChild killed([&attempt](const testsupport::HeldChild::Hold& hold) {
    fw::AroundRecordedMoveForTests([&hold](fw::RecordedMoveMoment moment, const std::string&) {
      if (moment == fw::RecordedMoveMoment::Moved) hold();
    });
    PayloadStep::RemoveSetAside(attempt);
  });
  ASSERT_TRUE(killed.Held());
  killed.Kill();
  ASSERT_EQ(Names(), (std::vector<std::string>{".Product.removing", "Product"}));

  PayloadStep::RecoverSetAside(attempt.targetFolder);

  EXPECT_EQ(Names(), std::vector<std::string>{"Product"});
  EXPECT_EQ(testsupport::ReadFile(Host("/Applications/Product/new")), "the new product");
}

// A move whose item someone exchanged between the look and the rename moves the other item back
// where it stood and reports nothing moved; a set-aside whose name is taken when it is to go back
// stays aside, recorded, until the name is free.
TEST_F(PayloadSources, AMoveThatMetAnotherItemOrATakenNameMovesNothing) {
  const Tree old = Installed("old");
  fw::AroundRecordedMoveForTests([this](fw::RecordedMoveMoment moment, const std::string&) {
    if (moment != fw::RecordedMoveMoment::Recorded) return;
    fw::AroundRecordedMoveForTests(nullptr);
    fs::rename(Host("/Applications/Product"), Host("/Applications/Moved away"));
    root_.Write("Applications/Product/theirs", "another user's");
  });
  EXPECT_FALSE(PayloadStep::SetAside("/Applications/Product"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"Moved away", "Product"}));
  EXPECT_EQ(testsupport::ReadFile(Host("/Applications/Product/theirs")), "another user's");
  fs::remove_all(Host("/Applications/Product"));
  fs::rename(Host("/Applications/Moved away"), Host("/Applications/Product"));

  PayloadStep::Attempt attempt;
  attempt.targetFolder = "/Applications/Product";
  attempt.setAside = PayloadStep::SetAside(attempt.targetFolder);
  ASSERT_TRUE(attempt.setAside);
  root_.Write("Applications/Product/theirs", "another user's");
  PayloadStep::RollBack(attempt);
  EXPECT_EQ(Names(), (std::vector<std::string>{".Product.previous", "Product"}));
  EXPECT_EQ(testsupport::ReadFile(Host("/Applications/Product/theirs")), "another user's");
  fs::remove_all(Host("/Applications/Product"));
  PayloadStep::RecoverSetAside(attempt.targetFolder);
  EXPECT_EQ(Snapshot(Host("/Applications/Product")), old);
}

// A record that cannot be written (the home folder's disk is full) stops the move it was for: the
// installation is not set aside unrecorded, and stays as it was under its name.
TEST_F(PayloadSources, ARecordThatCannotBeWrittenStopsTheMove) {
  const Tree old = Installed("old");
  // The disk holds the private folders, its filler beside the records folder, where no sweep of the
  // records takes it for a stray record.
  const fs::path privateFolders = Host(fw::UserHomeText() + "/.cache/vornel");
  fs::create_directories(privateFolders);
  const testsupport::SmallDisk disk(privateFolders, 1 << 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  fs::permissions(privateFolders, fs::perms(0700));
  ASSERT_TRUE(fw::ItemRecords::Open());  // the records folder, made
  ASSERT_TRUE(disk.LeaveFree(0));

  EXPECT_FALSE(PayloadStep::SetAside("/Applications/Product"));

  EXPECT_EQ(Names(), std::vector<std::string>{"Product"});
  ASSERT_TRUE(fs::is_directory(Host("/Applications/Product")));
  EXPECT_EQ(Snapshot(Host("/Applications/Product")), old);
}

// A put-back whose set-aside another user exchanged for a folder of theirs between its look and its
// rename gives that folder back its name, and keeps the installation's record: once they exchange
// back, the next run puts the installation back, and their folder stays theirs.
TEST_F(PayloadSources, APutBackThatMovedAnotherItemGivesItBackAndKeepsTheRecord) {
  SharedWithAnotherUser();
  const Tree old = Installed("old");
  const std::string target = "/Applications/Product";
  PayloadStep::Attempt attempt;
  attempt.targetFolder = target;
  attempt.setAside = PayloadStep::SetAside(target);
  ASSERT_TRUE(attempt.setAside);
  fw::AroundRecordedMoveForTests([this](fw::RecordedMoveMoment moment, const std::string&) {
    if (moment != fw::RecordedMoveMoment::Checked) return;
    fw::AroundRecordedMoveForTests(nullptr);
    ExchangedByTheOtherUser();
  });

  PayloadStep::RollBack(attempt);

  EXPECT_EQ(Names(), (std::vector<std::string>{".Product.previous", "Theirs"}));
  EXPECT_EQ(Snapshot(Host("/Applications/Theirs")), old);
  ExchangedByTheOtherUser();
  attempt = {};  // the run ends
  PayloadStep::RecoverSetAside(target);
  ASSERT_TRUE(fs::is_directory(Host(target)));
  EXPECT_EQ(Snapshot(Host(target)), old);
  EXPECT_EQ(testsupport::ReadFile(Host("/Applications/Theirs/mine")), "theirs");
}

// A run holds the record of the installation it set aside: another run's sweep while another user
// has it away from its names keeps it, and once they exchange it back, the next run puts it back.
TEST_F(PayloadSources, ARunHoldsTheRecordOfItsSetAside) {
  SharedWithAnotherUser();
  const Tree old = Installed("old");
  const std::string target = "/Applications/Product";
  testsupport::HeldChild first([&target](const testsupport::HeldChild::Hold& hold) {
    const auto setAside = PayloadStep::SetAside(target);
    if (setAside) hold();
  });
  ASSERT_TRUE(first.Held());
  ExchangedByTheOtherUser();
  // A second run on another target records an item of its own, and sweeps the records.
  const auto made = fw::MakeMarked("/Applications", fw::NewItemKind::Folder,
                                   fw::NumberedName(".Other.zip.unpacking", ""), 1, fw::MadeFor::Staging);
  ASSERT_TRUE(made.mark);
  ExchangedByTheOtherUser();
  first.Kill();

  PayloadStep::RecoverSetAside(target);

  ASSERT_TRUE(fs::is_directory(Host(target)));
  EXPECT_EQ(Snapshot(Host(target)), old);
  EXPECT_EQ(testsupport::ReadFile(Host("/Applications/Theirs/mine")), "theirs");
}

}  // namespace
