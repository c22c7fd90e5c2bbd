// The records of the items the installer made, kept in the user's private folder while other
// runs of the user record and drop theirs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/HostRoot.h"
#include "framework/ItemRecords.h"
#include "framework/UserFolders.h"
#include "tests/support/HeldChild.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class ItemRecords : public testing::Test {
 protected:
  void SetUp() override {
    fw::HostRoot::Set(root_.Path());
    fs::create_directories(Apps());
    apps_ = ::open(Apps().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(apps_, 0);
  }
  void TearDown() override { ::close(apps_); }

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
  static fw::ItemRecords Records() {
    auto records = fw::ItemRecords::Open();
    if (!records) throw std::runtime_error("no records folder");
    return std::move(*records);
  }

  testsupport::TempFolder root_;
  int apps_ = -1;
};

// An item keeps its record under another name; an item made under its name after it is gone is
// another item, even should it be given the same inode.
TEST_F(ItemRecords, ARecordMatchesItsItemWhereverItIsMovedAndNoOtherItem) {
  const auto records = Records();
  const fw::ItemIdentity made = Made(".X.previous");
  ASSERT_TRUE(records.Record(made, Apps(), ".X.previous", fw::MadeFor::SetAside));
  EXPECT_EQ(records.Find(made)->madeFor, fw::MadeFor::SetAside);
  // The same device and inode born at another moment: an item made after the recorded one went.
  EXPECT_FALSE(records.Find({made.item, made.bornSeconds + 1, made.bornNanoseconds}));

  fs::rename(Apps() / ".X.previous", Apps() / ".X.previous-4");
  EXPECT_EQ(fw::IdentityAt(apps_, ".X.previous-4"), made);
  EXPECT_TRUE(records.Find(made));

  fs::remove(Apps() / ".X.previous-4");
  const fw::ItemIdentity again = Made(".X.previous-4");
  EXPECT_NE(again, made);
  EXPECT_FALSE(records.Find(again));

  // Recorded again, a record takes the new kind; dropped, it matches nothing.
  ASSERT_TRUE(records.Record(again, Apps(), ".X.previous-4", fw::MadeFor::SetAside));
  ASSERT_TRUE(records.Record(again, Apps(), ".X.removing", fw::MadeFor::Removal));
  EXPECT_EQ(records.Find(again)->madeFor, fw::MadeFor::Removal);
  records.Drop(again);
  EXPECT_FALSE(records.Find(again));
}

TEST_F(ItemRecords, ALaterRecordComesLater) {
  const auto records = Records();
  std::vector<fw::ItemIdentity> items;
  for (const std::string name : {".X.previous-2", ".X.previous", ".X.previous-1"}) {
    items.push_back(Made(name));
    ASSERT_TRUE(records.Record(items.back(), Apps(), name, fw::MadeFor::SetAside));
  }
  EXPECT_LT(records.Find(items[0])->order, records.Find(items[1])->order);
  EXPECT_LT(records.Find(items[1])->order, records.Find(items[2])->order);
}

// A record whose item was removed, or moved from where it was put, goes when the next record is
// made, and so does a record a writer was killed in the middle of; one still being written stays.
TEST_F(ItemRecords, StaleRecordsDoNotPileUp) {
  const auto records = Records();
  const fw::ItemIdentity removed = Made("removed");
  const fw::ItemIdentity moved = Made("moved");
  const fw::ItemIdentity kept = Made("kept");
  for (const auto& [identity, name] :
       std::vector<std::pair<fw::ItemIdentity, std::string>>{{removed, "removed"}, {moved, "moved"}, {kept, "kept"}})
    ASSERT_TRUE(records.Record(identity, Apps(), name, fw::MadeFor::Staging));
  fs::remove(Apps() / "removed");
  fs::rename(Apps() / "moved", Apps() / "elsewhere");
  testsupport::WriteBytes(RecordsFolder() / ".pending-1-2", "staging");
  const fs::path writing = RecordsFolder() / ".pending-3-4";
  testsupport::WriteBytes(writing, "stag");
  testsupport::HeldChild writer([&writing](const testsupport::HeldChild::Hold& hold) {
    const int file = ::open(writing.c_str(), O_RDONLY | O_CLOEXEC);
    if (file >= 0 && ::flock(file, LOCK_EX) == 0) hold();
  });
  ASSERT_TRUE(writer.Held());

  const fw::ItemIdentity next = Made("next");
  ASSERT_TRUE(records.Record(next, Apps(), "next", fw::MadeFor::Working));

  EXPECT_FALSE(records.Find(removed));
  EXPECT_FALSE(records.Find(moved));
  EXPECT_TRUE(records.Find(kept));
  EXPECT_EQ(records.Find(next)->madeFor, fw::MadeFor::Working);
  EXPECT_FALSE(fs::exists(RecordsFolder() / ".pending-1-2"));
  EXPECT_TRUE(fs::exists(writing));
  EXPECT_EQ(RecordFiles(), 3u);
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
      const int open = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      for (int item = 0; ok && records && item < kItems; ++item) {
        const std::string name = std::to_string(item);
        fs::create_directory(folder / name);
        ok = records->Record(*fw::IdentityAt(open, name), folder, name, fw::MadeFor::Staging);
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
  const fw::ItemIdentity last = Made("last");
  ASSERT_TRUE(records.Record(last, Apps(), "last", fw::MadeFor::Staging));
  for (int run = 0; run < kRuns; ++run) {
    const int open = ::open((Apps() / std::to_string(run)).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (int item = 0; item < kItems; item += 2) EXPECT_TRUE(records.Find(*fw::IdentityAt(open, std::to_string(item))));
    ::close(open);
  }
  EXPECT_EQ(RecordFiles(), kRuns * kItems / 2 + 1u);
}

// Records kept where another user could add or change one would let them name any item as the
// installer's: there are none then.
TEST_F(ItemRecords, ThereAreNoneInAFolderThatIsNotTheUsersAlone) {
  ASSERT_TRUE(fw::ItemRecords::Open());
  fs::permissions(RecordsFolder(), fs::perms(0775));
  EXPECT_FALSE(fw::ItemRecords::Open());
}

}  // namespace
