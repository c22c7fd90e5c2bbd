// The records of the items the installer made, kept in the user's private folder while other
// runs of the user record and drop theirs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/HostRoot.h"
#include "framework/base/TestHooks.h"
#include "framework/files/ItemRecords.h"
#include "framework/files/UserFolders.h"
#include "tests/support/HeldChild.h"
#include "tests/support/NoFreeDescriptors.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using fw::MadeFor;

class ItemRecords : public testing::Test {
 protected:
  void SetUp() override {
    fw::HostRoot::Set(root_.Path());
    fs::create_directories(Apps());
    apps_ = OpenFolder(Apps());
    ASSERT_GE(apps_, 0);
  }
  void TearDown() override { ::close(apps_); }

  static int OpenFolder(const fs::path& path) { return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }
  fs::path Apps() const { return root_.Path() / "Apps"; }
  fs::path RecordsFolder() const { return fw::HostRoot::ToHost(fw::UserHomeText() + "/.cache/vornel/records"); }
  size_t RecordFiles() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(RecordsFolder()), fs::directory_iterator()));
  }
  // A new folder in Apps and its identity.
  fw::ItemIdentity Made(const std::string& name) const {
    fs::create_directory(Apps() / name);
    return *fw::IdentityAt(apps_, name);
  }
  // Records the item of Apps as standing at `name`, made for `madeFor` there.
  bool RecordIn(const fw::ItemRecords& records, const fw::ItemIdentity& identity, const std::string& name,
                MadeFor madeFor) const {
    return records.Record(identity, apps_, Apps(), {{name, madeFor}}).has_value();
  }
  static fw::ItemRecords Records() {
    auto records = fw::ItemRecords::Open();
    if (!records) throw std::runtime_error("no records folder");
    return std::move(*records);
  }

  testsupport::TempFolder root_;
  int apps_ = -1;
};

// A record gives its item a kind only at the names it was written for, in the folder it was put in,
// whatever path text reaches that folder; an item made after the recorded one went, should it be
// given the same inode, is another item; a record of an earlier format matches nothing.
TEST_F(ItemRecords, ARecordMakesItsItemSomethingOnlyAtItsNamesInItsFolder) {
  const auto records = Records();
  const fw::ItemIdentity made = Made(".X.previous");
  ASSERT_TRUE(records.Record(made, apps_, Apps(), {{"X", MadeFor::None}, {".X.previous", MadeFor::SetAside}}));
  fs::create_directories(root_.Path() / "Other");
  fs::create_directory_symlink(Apps(), root_.Path() / "Linked");
  const int other = OpenFolder(root_.Path() / "Other");
  const int linked = OpenFolder(root_.Path() / "Linked");
  struct Case {
    std::string what;
    fw::ItemIdentity identity;
    int folder;
    std::string name;
    bool found;
  };
  const Case cases[] = {
      {"its set-aside name", made, apps_, ".X.previous", true},
      {"its folder by another path", made, linked, ".X.previous", true},
      {"the product's name, which carries no kind", made, apps_, "X", false},
      {"a name it was not recorded for", made, apps_, ".X.previous-4", false},
      {"another folder", made, other, ".X.previous", false},
      {"an item born at another moment",
       {made.item, made.bornSeconds + 1, made.bornNanoseconds},
       apps_,
       ".X.previous",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto entry = records.Find(c.identity, c.folder, c.name);
    ASSERT_EQ(entry.has_value(), c.found);
    if (c.found) {
      EXPECT_EQ(entry->madeFor, MadeFor::SetAside);
    }
  }
  ::close(other);
  ::close(linked);

  // Recorded again, a record names its new names only; dropped, it matches nothing.
  ASSERT_TRUE(RecordIn(records, made, ".X.removing", MadeFor::Removal));
  EXPECT_FALSE(records.Find(made, apps_, ".X.previous"));
  EXPECT_EQ(records.Find(made, apps_, ".X.removing")->madeFor, MadeFor::Removal);
  records.Drop(made);
  EXPECT_FALSE(records.Find(made, apps_, ".X.removing"));

  // The earlier format: the kind, the order, the folder's path and the name.
  const auto files = [&] {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(RecordsFolder())) found.push_back(entry.path());
    return found;
  };
  ASSERT_TRUE(RecordIn(records, made, ".X.removing", MadeFor::Removal));
  ASSERT_EQ(files().size(), 1u);
  testsupport::WriteBytes(files().front(), std::string("removal\0"
                                                       "1\0",
                                                       10) +
                                               Apps().string() + std::string("\0.X.removing\0", 13));
  EXPECT_FALSE(records.Find(made, apps_, ".X.removing"));
}

// The order only grows: one greater than every record's, whatever the clock says.
TEST_F(ItemRecords, ALaterRecordComesLater) {
  const auto records = Records();
  std::vector<fw::ItemIdentity> items;
  for (const std::string name : {".X.previous-2", ".X.previous", ".X.previous-1"}) {
    items.push_back(Made(name));
    ASSERT_TRUE(RecordIn(records, items.back(), name, MadeFor::SetAside));
  }
  const auto order = [&](size_t item, const std::string& name) {
    return records.Find(items[item], apps_, name)->order;
  };
  EXPECT_LT(order(0, ".X.previous-2"), order(1, ".X.previous"));
  EXPECT_LT(order(1, ".X.previous"), order(2, ".X.previous-1"));

  // A record that keeps a late order, as a set-aside's rewritten for its removal does.
  constexpr uint64_t kLate = std::numeric_limits<uint64_t>::max() / 2;
  ASSERT_TRUE(records.Record(items[0], apps_, Apps(), {{".X.previous-2", MadeFor::SetAside}}, kLate));
  EXPECT_EQ(order(0, ".X.previous-2"), kLate);
  items.push_back(Made(".X.previous-3"));
  ASSERT_TRUE(RecordIn(records, items.back(), ".X.previous-3", MadeFor::SetAside));
  EXPECT_EQ(order(3, ".X.previous-3"), kLate + 1);
}

// A record whose item stands at none of its names that carry a kind goes when the next record is
// made, unless a live run holds it (its item is on its way), and so does a record a writer was
// killed in the middle of; one still being written stays.
TEST_F(ItemRecords, StaleRecordsDoNotPileUp) {
  const auto records = Records();
  struct Item {
    std::string name;
    std::string after;  // where it then stands: "" removed
    bool kept;
  };
  const std::vector<Item> items = {
      {"kept", "kept", true},
      {"removed", "", false},
      {"moved", "elsewhere", false},
      {"under the product's name", "X", false},
  };
  std::vector<fw::ItemIdentity> identities;
  for (const Item& item : items) {
    identities.push_back(Made(item.name));
    ASSERT_TRUE(
        records.Record(identities.back(), apps_, Apps(), {{"X", MadeFor::None}, {item.name, MadeFor::Staging}}));
  }
  for (const Item& item : items) {
    if (item.after.empty()) fs::remove(Apps() / item.name);
    if (!item.after.empty() && item.after != item.name) fs::rename(Apps() / item.name, Apps() / item.after);
  }
  // A run on its way with an item: its record held while the item stands at no name of it yet.
  const fw::ItemIdentity moving = Made("moving");
  testsupport::HeldChild mover([&](const testsupport::HeldChild::Hold& hold) {
    const auto held =
        Records().Record(moving, apps_, Apps(), {{"moving", MadeFor::None}, {".moved", MadeFor::Removal}});
    if (held) hold();
  });
  ASSERT_TRUE(mover.Held());
  testsupport::WriteBytes(RecordsFolder() / ".pending-1-2", "staging");

  const fw::ItemIdentity next = Made("next");
  ASSERT_TRUE(RecordIn(records, next, "next", MadeFor::Working));

  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(items[i].name);
    EXPECT_EQ(records.Find(identities[i], apps_, items[i].name).has_value(), items[i].kept);
  }
  EXPECT_EQ(records.Find(next, apps_, "next")->madeFor, MadeFor::Working);
  EXPECT_FALSE(fs::exists(RecordsFolder() / ".pending-1-2"));
  EXPECT_EQ(RecordFiles(), 3u);  // kept, moving and next

  // Once the mover is gone, its record is as stale as any.
  mover.Kill();
  ASSERT_TRUE(RecordIn(records, Made("last"), "last", MadeFor::Working));
  EXPECT_EQ(RecordFiles(), 3u);  // kept, next and last
}

// Runs of the user on other targets record, drop and sweep at the same time: no record of an
// item still in place is lost, and none of a removed item stays once the next is made.
TEST_F(ItemRecords, RunsRecordingAtOnceLoseNoRecord) {
  constexpr int kRuns = 6;
  constexpr int kItems = 40;
  std::vector<pid_t> runs;
  for (int run = 0; run < kRuns; ++run) {
    fs::create_directory(Apps() / std::to_string(run));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      bool ok = true;
      const fs::path folder = Apps() / std::to_string(run);
      const auto records = fw::ItemRecords::Open();
      const int open = OpenFolder(folder);
      for (int item = 0; ok && records && item < kItems; ++item) {
        const std::string name = std::to_string(item);
        fs::create_directory(folder / name);
        ok = records->Record(*fw::IdentityAt(open, name), open, folder, {{name, MadeFor::Staging}}).has_value();
        // Every other item is gone again, its record left to the others' sweeps.
        if (item % 2 == 1) fs::remove(folder / name);
      }
      ::_exit(ok && records ? 0 : 1);
    }
    runs.push_back(child);
  }
  for (const pid_t run : runs) {
    int status = 0;
    ASSERT_EQ(::waitpid(run, &status, 0), run);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto records = Records();
  ASSERT_TRUE(RecordIn(records, Made("last"), "last", MadeFor::Staging));
  for (int run = 0; run < kRuns; ++run) {
    const int open = OpenFolder(Apps() / std::to_string(run));
    for (int item = 0; item < kItems; item += 2) {
      const std::string name = std::to_string(item);
      EXPECT_TRUE(records.Find(*fw::IdentityAt(open, name), open, name));
    }
    ::close(open);
  }
  EXPECT_EQ(RecordFiles(), kRuns * kItems / 2 + 1u);
}

// Another run's installation set aside stands at its name while a record is made with two
// descriptors left: one serves the records folder, the other each record in turn, and none the look
// at the folder a record names. That is no evidence that the set-aside went: its record stays, and
// the new record comes after it.
TEST_F(ItemRecords, ARecordWhoseFolderCannotBeLookedAtStays) {
  const auto records = Records();
  const fw::ItemIdentity setAside = Made(".X.previous");
  ASSERT_TRUE(RecordIn(records, setAside, ".X.previous", MadeFor::SetAside));
  const fw::ItemIdentity next = Made("next");
  bool recorded = false;
  {
    const testsupport::NoFreeDescriptors twoLeft(2);
    recorded = RecordIn(records, next, "next", MadeFor::Working);
  }
  ASSERT_TRUE(recorded);
  const auto kept = records.Find(setAside, apps_, ".X.previous");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->madeFor, MadeFor::SetAside);
  EXPECT_LT(kept->order, records.Find(next, apps_, "next")->order);
}

// A record is not made while the records cannot all be seen: their folder cannot be listed (the
// descriptors taken for the listing alone), or another run of the user's holds them (stopped in the
// middle of its record, as Ctrl+Z stops it). Its order could come before a kept one's, and a run
// that waits for a stopped one never ends. Every record there stays; once they can be seen, it is
// made after them.
TEST_F(ItemRecords, ARecordIsNotMadeWhileTheRecordsCannotBeSeen) {
  const auto records = Records();
  const fw::ItemIdentity setAside = Made(".X.previous");
  ASSERT_TRUE(RecordIn(records, setAside, ".X.previous", MadeFor::SetAside));
  std::optional<testsupport::NoFreeDescriptors> none;
  std::optional<testsupport::HeldChild> otherRun;
  int64_t ticks = 0;
  const std::pair<std::string, std::function<void()>> hindrances[] = {
      {"the records folder cannot be listed",
       [&none] {
         fw::AroundRecordsListingForTests([&none](bool before) {
           if (before) {
             none.emplace();
           } else {
             none.reset();
           }
         });
       }},
      {"another run holds the records",
       [&] {
         otherRun.emplace([this](const testsupport::HeldChild::Hold& hold) {
           const int folder = ::open(RecordsFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
           if (folder >= 0 && ::flock(folder, LOCK_EX) == 0) hold();
         });
         ASSERT_TRUE(otherRun->Held());
         // Every pause of a wait lets a second go by.
         fw::SetTestClock([&ticks] { return ticks; }, [&ticks] { ticks += 60; });
       }},
  };
  for (const auto& [what, hinder] : hindrances) {
    SCOPED_TRACE(what);
    const std::string name = "next " + what;
    const fw::ItemIdentity next = Made(name);
    hinder();
    const bool recorded = RecordIn(records, next, name, MadeFor::Working);
    fw::AroundRecordsListingForTests(nullptr);
    fw::SetTestClock({}, {});
    otherRun.reset();

    EXPECT_FALSE(recorded);
    EXPECT_FALSE(records.Find(next, apps_, name));
    EXPECT_EQ(records.Find(setAside, apps_, ".X.previous")->madeFor, MadeFor::SetAside);
    ASSERT_TRUE(RecordIn(records, next, name, MadeFor::Working));
    EXPECT_LT(records.Find(setAside, apps_, ".X.previous")->order, records.Find(next, apps_, name)->order);
  }
}

// Records kept where another user could add or change one would let them name any item as the
// installer's: there are none then.
TEST_F(ItemRecords, ThereAreNoneInAFolderThatIsNotTheUsersAlone) {
  ASSERT_TRUE(fw::ItemRecords::Open());
  fs::permissions(RecordsFolder(), fs::perms(0775));
  EXPECT_FALSE(fw::ItemRecords::Open());
}

}  // namespace
