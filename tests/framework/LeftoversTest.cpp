// The working items a run makes under names of its own: made, marked as in use and recorded in one
// step, and swept once their run is gone; one that a killed run left half made only by a sweep whose
// caller holds the target's lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "framework/base/HostRoot.h"
#include "framework/base/TestHooks.h"
#include "framework/base/UniqueFd.h"
#include "framework/files/HeldFolder.h"
#include "framework/files/Leftovers.h"
#include "framework/files/UserFolders.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/FuseMounts.h"
#include "tests/support/HeldChild.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using fw::MadeFor;
using fw::NewItemKind;
using fw::Sweep;

constexpr int kAttempts = 10;

class Leftovers : public testing::Test {
 protected:
  void SetUp() override {
    fw::HostRoot::Set(root_.Path());
    fs::create_directories(Apps());
    apps_ = fw::UniqueFd(::open(Apps().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(apps_.Valid());
  }

  fs::path Apps() const { return root_.Path() / "Apps"; }
  fs::path StateFolder() const { return fw::HostRoot::ToHost(fw::UserHomeText() + "/.cache/vornel"); }

  // Makes an item of `kind` under the names of `stem` in Apps, recorded in the user's records.
  fw::MarkedNewItem Make(NewItemKind kind, const std::string& stem, MadeFor madeFor) const {
    const auto records = fw::ItemRecords::Open();
    return fw::MakeMarked(apps_.Get(), "/Apps", kind, fw::NumberedName(stem, ""), kAttempts,
                          {records ? &*records : nullptr, Apps(), madeFor});
  }
  void SweepApps(NewItemKind kind, const std::string& stem, MadeFor madeFor, Sweep sweep) const {
    fw::RemoveLeftoversAt(apps_.Get(), kind, fw::NumberedName(stem, ""), kAttempts, madeFor, sweep);
  }
  // What the record of the item at `name` in Apps makes it there; none without one.
  std::optional<MadeFor> RecordedAs(const std::string& name) const {
    const auto records = fw::ItemRecords::Open();
    const auto identity = fw::IdentityAt(apps_.Get(), name);
    const auto entry = records && identity ? records->Find(*identity, apps_.Get(), name) : std::nullopt;
    if (!entry) return std::nullopt;
    return entry->madeFor;
  }
  // An item of the user's as a maker killed before it marked it leaves it: empty, bearing the sign.
  fs::path HalfMade(const std::string& name, NewItemKind kind) const {
    const fs::path item = Apps() / name;
    if (kind == NewItemKind::File) {
      testsupport::WriteBytes(item, "");
    } else {
      fs::create_directory(item);
    }
    fs::permissions(item, fs::perms(kind == NewItemKind::File ? 01644 : 01755));
    return item;
  }

  testsupport::TempFolder root_;
  fw::UniqueFd apps_;
};

bool BearsTheSign(const fs::path& item) {
  return (fs::symlink_status(item).permissions() & fs::perms::sticky_bit) != fs::perms::none;
}

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Whether some run holds the in-use mark of the item.
bool MarkedAsInUse(const fs::path& item) {
  const fw::UniqueFd again(::open(item.c_str(), O_RDONLY | O_CLOEXEC));
  return again.Valid() && ::flock(again.Get(), LOCK_EX | LOCK_NB) != 0;
}

// A working item of each kind the installer makes under names of its own.
struct NewItem {
  NewItemKind kind;
  std::string stem;
  MadeFor madeFor;
};
const NewItem kNewItems[] = {{NewItemKind::Folder, ".P.zip.unpacking", MadeFor::Staging},
                             {NewItemKind::File, "P.zip.part", MadeFor::Working},
                             {NewItemKind::Folder, "P_Choice", MadeFor::Temporary}};

// A run killed between the making of its item and its mark leaves it empty, bearing the sign and
// unrecorded. A sweep whose caller does not hold the target's lock cannot tell it from an item still
// being made and leaves it; one whose caller does removes it, and the name is free again.
TEST_F(Leftovers, AnItemLeftHalfMadeByAKilledRunGoesInASweepUnderTheTargetsLock) {
  for (const NewItem& c : kNewItems) {
    SCOPED_TRACE(c.stem);
    testsupport::HeldChild killed([&](const testsupport::HeldChild::Hold& hold) {
      fw::AfterMakingForTests([&](const std::string&) { hold(); });
      Make(c.kind, c.stem, c.madeFor);
    });
    ASSERT_TRUE(killed.Held());
    killed.Kill();
    const fs::path left = Apps() / c.stem;
    ASSERT_TRUE(BearsTheSign(left));
    ASSERT_FALSE(RecordedAs(c.stem));

    SweepApps(c.kind, c.stem, c.madeFor, Sweep::Unlocked);
    EXPECT_TRUE(fs::exists(left));
    SweepApps(c.kind, c.stem, c.madeFor, Sweep::UnderTargetLock);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(Make(c.kind, c.stem, c.madeFor).name, c.stem);
    fs::remove_all(left);
  }
}

// Under the target's lock a sweep removes, and a download's temporary folder takes over, an item that
// bears the sign only while it is the user's, empty, free of anyone's mark and under one of the names
// the installer makes its working items under; taken over, it is recorded and rid of the sign. Without
// the lock nothing bearing the sign is touched.
TEST_F(Leftovers, OnlyAnEmptyItemOfTheUsersBearingTheSignIsTakenForAKilledMakersAndOnlyUnderTheLock) {
  struct Case {
    std::string what;
    NewItemKind kind;
    std::string name;
    MadeFor madeFor;
    std::function<void(const fs::path& item)> then;  // after it was left half made
    bool taken;                                      // under the lock
  };
  std::optional<fw::UniqueFd> otherRun;
  const auto nothing = [](const fs::path&) {};
  const std::vector<Case> cases = {
      {"a staging folder", NewItemKind::Folder, ".P.zip.unpacking-3", MadeFor::Staging, nothing, true},
      {"a working file", NewItemKind::File, "P.zip-3.part", MadeFor::Working, nothing, true},
      {"a temporary folder", NewItemKind::Folder, "P_Option", MadeFor::Temporary, nothing, true},
      {"one recorded there", NewItemKind::Folder, "P_Option", MadeFor::Temporary,
       [&](const fs::path&) {
         const auto records = fw::ItemRecords::Open();
         ASSERT_TRUE(records->Record(*fw::IdentityAt(apps_.Get(), "P_Option"), apps_.Get(), Apps(),
                                     {{"P_Option", MadeFor::Temporary}}));
       },
       true},
      {"a folder with an entry", NewItemKind::Folder, "P_Option", MadeFor::Temporary,
       [](const fs::path& item) { testsupport::WriteBytes(item / "theirs", "kept"); }, false},
      {"a file with bytes", NewItemKind::File, "P.zip-3.part", MadeFor::Working,
       [](const fs::path& item) { testsupport::WriteBytes(item, "kept"); }, false},
      {"another user's", NewItemKind::Folder, "P_Option", MadeFor::Temporary,
       [](const fs::path& item) { ASSERT_EQ(::lchown(item.c_str(), 65534, 65534), 0); }, false},
      {"one whose mark another run holds", NewItemKind::Folder, "P_Option", MadeFor::Temporary,
       [&](const fs::path& item) {
         otherRun.emplace(::open(item.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
         ASSERT_EQ(::flock(otherRun->Get(), LOCK_EX | LOCK_NB), 0);
       },
       false},
      // An installation that bears the sticky bit and holds nothing may stand at these.
      {"at a set-aside name", NewItemKind::Folder, ".P.previous", MadeFor::SetAside, nothing, false},
      {"at a removal name", NewItemKind::Folder, ".P.removing", MadeFor::Removal, nothing, false},
  };
  for (const Case& c : cases) {
    for (const Sweep sweep : {Sweep::Unlocked, Sweep::UnderTargetLock}) {
      for (const bool takeOver : {false, true}) {
        SCOPED_TRACE(c.what + (sweep == Sweep::UnderTargetLock ? ", under the lock" : ", without it") +
                     (takeOver ? ", taken over" : ", swept"));
        fs::remove_all(Apps());
        fs::create_directories(Apps());
        apps_ = fw::UniqueFd(::open(Apps().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        otherRun.reset();
        const fs::path item = HalfMade(c.name, c.kind);
        c.then(item);
        const auto before = testsupport::Snapshot(Apps());
        const bool taken = c.taken && sweep == Sweep::UnderTargetLock;

        if (takeOver) {
          const auto records = fw::ItemRecords::Open();
          const auto mark = fw::TakeOverLeftoverAt(apps_.Get(), c.name, c.kind, {&*records, Apps(), c.madeFor}, sweep);
          EXPECT_EQ(mark.has_value(), taken);
          if (taken) {
            EXPECT_FALSE(BearsTheSign(item));
            EXPECT_EQ(RecordedAs(c.name), c.madeFor);
            // Marked as in use by this process: no one else's sweep takes it.
            const fw::UniqueFd again(::open(item.c_str(), O_RDONLY | O_CLOEXEC));
            EXPECT_NE(::flock(again.Get(), LOCK_EX | LOCK_NB), 0);
          }
        } else {
          fw::RemoveLeftoversAt(apps_.Get(), c.kind, fw::OnlyName(c.name), 1, c.madeFor, sweep);
          EXPECT_EQ(fs::exists(item), !taken);
        }
        if (!taken) {
          EXPECT_EQ(testsupport::Snapshot(Apps()), before);
        }
      }
    }
  }
}

// No record, no item: a record that meets a full disk fails the making, and the item just made goes
// again, whether MakeMarked made it or took it over from a killed run; a temporary folder of the
// choices and options is not made at all when the user's records cannot be opened.
TEST_F(Leftovers, AnItemThatCannotBeRecordedIsNotKept) {
  const auto apps = fw::HeldFolder::Open("/Apps");
  ASSERT_TRUE(apps);
  ASSERT_TRUE(fw::ItemRecords::Open());
  fs::permissions(StateFolder() / "records", fs::perms(0775));
  EXPECT_FALSE(fw::OwnFolder::Make(*apps, "P_Choice", MadeFor::Temporary));
  EXPECT_TRUE(fs::is_empty(Apps()));

  const testsupport::SmallDisk disk(StateFolder(), 1 << 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  fs::permissions(StateFolder(), fs::perms(0700));
  ASSERT_TRUE(fw::ItemRecords::Open());
  ASSERT_TRUE(disk.LeaveFree(0));
  const fs::path halfMade = HalfMade("P_Option", NewItemKind::Folder);

  for (const auto& [kind, stem, madeFor] : {std::tuple{NewItemKind::Folder, ".P.zip.unpacking", MadeFor::Staging},
                                            std::tuple{NewItemKind::File, "P.zip.part", MadeFor::Working}}) {
    SCOPED_TRACE(stem);
    const auto made = Make(kind, stem, madeFor);
    EXPECT_FALSE(made.mark);
    EXPECT_NE(made.error.find("record"), std::string::npos) << made.error;
    EXPECT_FALSE(fs::exists(Apps() / stem));
  }
  EXPECT_FALSE(fw::OwnFolder::Make(*apps, "P_Choice", MadeFor::Temporary));
  EXPECT_FALSE(fw::OwnFolder::TakeOver(*apps, "P_Option", MadeFor::Temporary, Sweep::UnderTargetLock));
  EXPECT_TRUE(fs::is_empty(Apps()));
}

// Waits until the clock new items are stamped with is in a later second than the birth of the item
// `name` of `folder` (the making compares whole seconds).
void UntilBornBeforeNow(int folder, const std::string& name) {
  const auto identity = fw::IdentityAt(folder, name);
  ASSERT_TRUE(identity);
  for (timespec now{}; ::clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 && now.tv_sec <= identity->bornSeconds;)
    ::usleep(10000);
}

// A folder of the user's that bears the sticky bit, exchanged for the new one before it is opened, is
// not taken for it when it was born before the making (on a file system this kernel stamps itself) or
// holds anything: the making fails, nothing is recorded, and that folder stays as it was.
struct ExchangedFolder {
  std::string what;
  bool bornBefore;
  bool withEntry;
};
void PrintTo(const ExchangedFolder& c, std::ostream* out) { *out << c.what; }

class Exchanged : public Leftovers, public testing::WithParamInterface<ExchangedFolder> {};

TEST_P(Exchanged, OnlyTheItemMadeIsTakenForIt) {
  const ExchangedFolder& c = GetParam();
  if (c.bornBefore) {
    fw::SetFileSystemKindForTests(EXT4_SUPER_MAGIC);
    HalfMade("Other", NewItemKind::Folder);
    UntilBornBeforeNow(apps_.Get(), "Other");
    if (fw::IdentityAt(apps_.Get(), "Other")->bornSeconds == 0) GTEST_SKIP() << "no birth times kept here";
  }
  fw::AfterMakingForTests([&](const std::string& name) {
    if (!c.bornBefore) HalfMade("Other", NewItemKind::Folder);
    if (c.withEntry) testsupport::WriteBytes(Apps() / "Other" / "mine", "the user's");
    ASSERT_EQ(::renameat2(apps_.Get(), name.c_str(), apps_.Get(), "Other", RENAME_EXCHANGE), 0);
  });
  const auto before = c.bornBefore ? fw::IdentityAt(apps_.Get(), "Other") : std::nullopt;

  const auto made = Make(NewItemKind::Folder, ".P.zip.unpacking", MadeFor::Staging);
  fw::AfterMakingForTests(nullptr);

  EXPECT_FALSE(made.mark);
  EXPECT_NE(made.error.find("no longer the item made"), std::string::npos) << made.error;
  EXPECT_FALSE(RecordedAs(".P.zip.unpacking"));
  EXPECT_TRUE(BearsTheSign(Apps() / ".P.zip.unpacking"));
  if (before) {
    EXPECT_EQ(fw::IdentityAt(apps_.Get(), ".P.zip.unpacking"), before);
  }
  EXPECT_EQ(fs::exists(Apps() / ".P.zip.unpacking/mine"), c.withEntry);
}

INSTANTIATE_TEST_SUITE_P(Leftovers, Exchanged,
                         testing::Values(ExchangedFolder{"EmptyBornBefore", true, false},
                                         ExchangedFolder{"WithAnEntryMadeMeanwhile", false, true}),
                         [](const auto& row) { return row.param.what; });

// exFAT, NTFS and bindfs drop the sticky bit as an item is made. There the new file is still the one
// its exclusive creation opened, and a new folder without the sign is taken for the one made once
// probes beside it show that this file system keeps the sign neither on files nor on folders: each
// item is made, marked, recorded and bears no sign, and the probes are gone again.
TEST_F(Leftovers, WhereNoSignIsKeptAtCreationTheItemsMadeAreStillTaken) {
  fw::DropSignAtCreationForTests(true, true);
  std::vector<fw::MarkedNewItem> made;
  for (const NewItem& item : kNewItems) {
    SCOPED_TRACE(item.stem);
    made.push_back(Make(item.kind, item.stem, item.madeFor));

    EXPECT_TRUE(made.back().mark) << made.back().error;
    EXPECT_EQ(made.back().name, item.stem);
    EXPECT_EQ(RecordedAs(item.stem), item.madeFor);
    EXPECT_FALSE(BearsTheSign(Apps() / item.stem));
    EXPECT_TRUE(MarkedAsInUse(Apps() / item.stem));
  }
  EXPECT_EQ(NamesIn(Apps()), (std::set<std::string>{".P.zip.unpacking", "P.zip.part", "P_Choice"}));
}

// A folder without the sign is refused unless the file system keeps the sign neither on new files nor
// on new folders: an older empty folder of the user's exchanged for the new one where new items keep
// it, or where only files lose it (the birth check left out, as on a file server's share, so that the
// sign alone tells), and a new folder where only folders lose it. The making fails, nothing is
// recorded, what stands there stays, and the probes are gone. Where only files lose it, someone who
// may rename items there and exchanges the folder probe for a folder without the sign (another
// user's, or one holding an item) learns the making nothing: that folder tells nothing and stays as
// it is, and no answer is kept, so the next making probes again and refuses the next exchange too.
enum class Probe { AsMade, ExchangedForAnotherUsers, ExchangedForOneWithAnItem };

struct SignlessFolder {
  std::string what;
  bool exchanged;               // for an older folder without the sign
  bool filesDropped;            // the file system drops the sign on new files
  bool foldersDropped;          // and on new folders
  Probe probe = Probe::AsMade;  // what the folder probe's name holds when the probe is opened
};
void PrintTo(const SignlessFolder& c, std::ostream* out) { *out << c.what; }

class Signless : public Leftovers, public testing::WithParamInterface<SignlessFolder> {};

TEST_P(Signless, AFolderWithoutTheSignIsRefusedWhereAnyNewItemKeepsIt) {
  const SignlessFolder& c = GetParam();
  fw::SetFileSystemKindForTests(NFS_SUPER_MAGIC);
  fw::DropSignAtCreationForTests(c.filesDropped, c.foldersDropped);
  std::string otherName = "Other";
  std::optional<fw::ItemIdentity> other;
  if (c.exchanged) {
    fs::create_directory(Apps() / otherName);
    other = fw::IdentityAt(apps_.Get(), otherName);
    fw::AfterMakingForTests([&](const std::string& name) {
      ASSERT_EQ(::renameat2(apps_.Get(), name.c_str(), apps_.Get(), otherName.c_str(), RENAME_EXCHANGE), 0);
    });
  }
  std::optional<fw::ItemIdentity> theirs;
  if (c.probe != Probe::AsMade) {
    const fs::path folder = Apps() / "Theirs";
    fs::create_directory(folder);
    if (c.probe == Probe::ExchangedForAnotherUsers) {
      ASSERT_EQ(::lchown(folder.c_str(), 65534, 65534), 0);
    } else {
      testsupport::WriteBytes(folder / "kept", "theirs");
    }
    theirs = fw::IdentityAt(apps_.Get(), "Theirs");
  }
  int folderProbes = 0;
  fw::AfterFolderProbeMadeForTests([&](const std::string& name) {
    if (++folderProbes == 1 && theirs) {
      ASSERT_EQ(::renameat2(apps_.Get(), name.c_str(), apps_.Get(), "Theirs", RENAME_EXCHANGE), 0);
    }
  });

  const auto made = Make(NewItemKind::Folder, ".P.zip.unpacking", MadeFor::Staging);

  EXPECT_FALSE(made.mark);
  EXPECT_NE(made.error.find("no longer the item made"), std::string::npos) << made.error;
  EXPECT_FALSE(RecordedAs(".P.zip.unpacking"));
  if (other) {
    EXPECT_EQ(fw::IdentityAt(apps_.Get(), ".P.zip.unpacking"), other);
    EXPECT_FALSE(BearsTheSign(Apps() / ".P.zip.unpacking"));
  }
  std::set<std::string> left =
      c.exchanged ? std::set<std::string>{".P.zip.unpacking", "Other"} : std::set<std::string>{".P.zip.unpacking"};
  if (theirs) {
    // The probe made went to "Theirs" in the exchange; neither it nor what took its name is removed.
    EXPECT_EQ(fw::IdentityAt(apps_.Get(), ".vornel-probe"), theirs);
    EXPECT_EQ(fs::exists(Apps() / ".vornel-probe/kept"), c.probe == Probe::ExchangedForOneWithAnItem);
    left.insert({".vornel-probe", "Theirs"});
  }
  EXPECT_EQ(NamesIn(Apps()), left);
  if (!theirs) return;

  // No answer was kept: the next making probes again, and its own folder probe tells.
  otherName = "Other-2";
  fs::create_directory(Apps() / otherName);
  const auto again = Make(NewItemKind::Folder, ".P.zip.unpacking", MadeFor::Staging);

  EXPECT_FALSE(again.mark);
  EXPECT_EQ(folderProbes, 2);
  EXPECT_FALSE(RecordedAs(again.name));
}

INSTANTIATE_TEST_SUITE_P(
    Leftovers, Signless,
    testing::Values(SignlessFolder{"AnOlderFolderExchangedWhereItemsKeepTheSign", true, false, false},
                    SignlessFolder{"AnOlderFolderExchangedWhereOnlyFilesLoseTheSign", true, true, false},
                    SignlessFolder{"ANewFolderWhereOnlyFoldersLoseTheSign", false, false, true},
                    SignlessFolder{"AFolderProbeExchangedForAnotherUsersFolder", true, true, false,
                                   Probe::ExchangedForAnotherUsers},
                    SignlessFolder{"AFolderProbeExchangedForAFolderHoldingAnItem", true, true, false,
                                   Probe::ExchangedForOneWithAnItem}),
    [](const auto& row) { return row.param.what; });

// Lets go of the mounted folder before its mount goes, which waits for that.
struct LetGo {
  fw::UniqueFd& folder;
  ~LetGo() { folder = fw::UniqueFd(); }
};

// On a real bindfs mount, which keeps no sign at creation and refuses every change of mode, a folder
// and a file are made, marked and recorded.
TEST_F(Leftovers, OnBindfsTheItemsMadeAreTaken) {
  fs::create_directory(root_.Path() / "Mirrored");
  const testsupport::FuseMount mirror(testsupport::FuseMount::BindfsChmodDenied, root_.Path() / "Mirrored", Apps());
  REQUIRE_FUSE_MOUNT(mirror);
  const LetGo letGo{apps_};
  apps_ = fw::UniqueFd(::open(Apps().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(apps_.Valid());
  std::vector<fw::MarkedNewItem> made;
  for (const NewItem& item : kNewItems) {
    SCOPED_TRACE(item.stem);
    made.push_back(Make(item.kind, item.stem, item.madeFor));

    EXPECT_TRUE(made.back().mark) << made.back().error;
    EXPECT_EQ(RecordedAs(item.stem), item.madeFor);
    EXPECT_TRUE(fs::exists(root_.Path() / "Mirrored" / item.stem));
  }
  EXPECT_EQ(NamesIn(Apps()), (std::set<std::string>{".P.zip.unpacking", "P.zip.part", "P_Choice"}));
}

// A file server's share (NFS, SMB) or a FUSE file system stamps new items from its own clock, which
// may be seconds behind this machine's: no making compares the two. A file is the item its exclusive
// creation opened; a folder is checked for its birth only where this kernel stamps it.
TEST_F(Leftovers, NoMakingComparesThisMachinesClockWithAnothers) {
  struct Case {
    std::string what;
    NewItemKind kind;
    std::optional<int64_t> fileSystem;  // none: the one the folder is on
    std::string name;
    MadeFor madeFor;
  };
  constexpr int64_t kNfs = 0x6969;
  constexpr int64_t kSmb2 = 0xFE534D42;
  constexpr int64_t kFuse = 0x65735546;
  const std::string part = "P.zip.part";
  const std::string staging = ".P.zip.unpacking";
  const Case cases[] = {
      {"a file on the local file system", NewItemKind::File, std::nullopt, part, MadeFor::Working},
      {"a file on a share", NewItemKind::File, kNfs, part, MadeFor::Working},
      {"a folder on an NFS share", NewItemKind::Folder, kNfs, staging, MadeFor::Staging},
      {"a folder on an SMB share", NewItemKind::Folder, kSmb2, staging, MadeFor::Staging},
      {"a folder on a FUSE file system", NewItemKind::Folder, kFuse, staging, MadeFor::Staging},
  };
  timespec now{};
  ASSERT_EQ(::clock_gettime(CLOCK_REALTIME_COARSE, &now), 0);
  // The file system's clock 5 s behind the machine's.
  fw::SetMakingClockForTests([&] { return now.tv_sec + 5; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fw::SetFileSystemKindForTests(c.fileSystem);
    fs::remove_all(Apps() / c.name);

    const auto made = Make(c.kind, c.name, c.madeFor);

    ASSERT_TRUE(made.mark) << made.error;
    EXPECT_EQ(made.name, c.name);
    EXPECT_EQ(RecordedAs(c.name), c.madeFor);
    EXPECT_FALSE(BearsTheSign(Apps() / c.name));
  }
}

}  // namespace
