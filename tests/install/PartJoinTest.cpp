#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/HostRoot.h"
#include "framework/base/TestHooks.h"
#include "framework/files/Leftovers.h"
#include "framework/files/UserFolders.h"
#include "install/PartJoin.h"
#include "tests/support/HeldChild.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;
using PartJoin::Outcome;
using testsupport::ReadFile;

constexpr const char* kFirst = "/Setup.app/Contents/Resources/Data#1";
constexpr const char* kSource = "/Disc/";
constexpr const char* kArchive = "/Applications/Product.zip";

// Parts of a split setup on a machine below a temporary host root: the first in the bundle,
// the further ones in the source folder, each with bytes of its own.
class Joining : public testing::Test {
 protected:
  void SetUp() override {
    fw::HostRoot::Set(root_.Path());
    fs::create_directories(Host("/Applications"));
    fs::create_directories(Host(kSource));
  }

  fs::path Host(const std::string& path) const { return fw::HostRoot::ToHost(path); }

  // Writes "Data#<name>" (the first part for "1") and returns its bytes.
  std::string WritePart(const std::string& name, size_t size = 1000) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + name.size() * 7 + name[0]) % 251);
    bytes.replace(0, std::min(size, name.size()), name.substr(0, size));
    root_.Write(name == "1" ? std::string(kFirst).substr(1) : std::string(kSource).substr(1) + "Data#" + name, bytes);
    return bytes;
  }

  // Joins with the given answers to the next-disc question (one per question, in order),
  // each after `beforeAnswer` has run for the part asked for; under the target's lock, as the
  // payload step joins, unless `sweep` says otherwise.
  Outcome Join(std::vector<bool> answers = {}, std::function<void(int64_t)> beforeAnswer = {},
               bool removeOldArchiveFirst = true, fw::Sweep sweep = fw::Sweep::UnderTargetLock) {
    PartJoin::Steps steps;
    steps.partWritten = [this] { ++partsWritten_; };
    steps.nextDiscReady = [this, answers, beforeAnswer](int64_t number) {
      asked_.push_back(number);
      if (asked_.size() > answers.size()) return false;
      if (beforeAnswer) beforeAnswer(number);
      return bool(answers[asked_.size() - 1]);
    };
    return PartJoin::Join(kFirst, kSource, kArchive, removeOldArchiveFirst, steps, sweep);
  }

  // What the archive's folder holds besides the archive: no working file may stay.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Host("/Applications")))
      if (entry.path().filename() != "Product.zip") names.push_back(entry.path().filename().string());
    return names;
  }

  testsupport::TempFolder root_;
  std::vector<int64_t> asked_;
  int partsWritten_ = 0;
};

TEST_F(Joining, PartsFollowEachOtherWithoutAGapAndTheLastPartEndsTheWalk) {
  struct Case {
    const char* name;
    std::vector<std::string> parts;   // written, the first part always
    std::vector<std::string> joined;  // in this order
  };
  const std::vector<Case> cases = {
      {"three numbered and the last", {"2", "3", "End"}, {"1", "2", "3", "End"}},
      {"only the first and the last", {"End"}, {"1", "End"}},
      {"nine is followed by ten, a leading zero is never read",
       {"2", "3", "4", "5", "6", "7", "8", "9", "09", "10", "End"},
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "End"}},
      {"the last part beats a numbered one after a gap", {"2", "4", "End"}, {"1", "2", "End"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Host(kSource));
    fs::create_directories(Host(kSource));
    std::map<std::string, std::string> bytes{{"1", WritePart("1")}};
    for (const std::string& part : c.parts) bytes[part] = WritePart(part);
    partsWritten_ = 0;
    asked_.clear();

    EXPECT_EQ(Join(), Outcome::Joined);
    std::string expected;
    for (const std::string& part : c.joined) expected += bytes[part];
    EXPECT_TRUE(ReadFile(Host(kArchive)) == expected);
    EXPECT_EQ(partsWritten_, static_cast<int>(c.joined.size()));
    EXPECT_TRUE(asked_.empty());
    EXPECT_TRUE(Leftovers().empty());
  }
}

TEST_F(Joining, AGapAsksForTheMissingPartAndTakesTheNextOnlyAfterIt) {
  const std::string one = WritePart("1");
  const std::string two = WritePart("2");
  const std::string four = WritePart("4");
  std::string three;
  std::string end;
  // The disc with part 3 comes in while the question for it is up; then the one with the end.
  const auto discs = [&](int64_t number) {
    if (number == 3) three = WritePart("3");
    if (number == 5) end = WritePart("End");
  };
  EXPECT_EQ(Join({true, true}, discs), Outcome::Joined);
  EXPECT_EQ(asked_, (std::vector<int64_t>{3, 5}));
  EXPECT_TRUE(ReadFile(Host(kArchive)) == one + two + three + four + end);
}

TEST_F(Joining, YesWithoutTheDiscAsksForTheSamePartAgain) {
  const std::string one = WritePart("1");
  std::string end;
  int askedForTwo = 0;
  EXPECT_EQ(Join({true, true, true},
                 [&](int64_t number) {
                   if (number == 2 && ++askedForTwo == 3) end = WritePart("End");
                 }),
            Outcome::Joined);
  EXPECT_EQ(asked_, (std::vector<int64_t>{2, 2, 2}));
  EXPECT_TRUE(ReadFile(Host(kArchive)) == one + end);
}

TEST_F(Joining, NoFurtherDiscLeavesNoPartOfTheArchive) {
  WritePart("1", 3 << 20);
  WritePart("2", 3 << 20);
  for (const bool removeOldArchiveFirst : {true, false}) {
    SCOPED_TRACE(removeOldArchiveFirst);
    root_.Write("Applications/Product.zip", "an archive of an earlier run");
    asked_.clear();
    EXPECT_EQ(Join({}, {}, removeOldArchiveFirst), Outcome::Declined);
    EXPECT_EQ(asked_, (std::vector<int64_t>{3}));
    // The variant that reads every part first never touches the archive until then.
    EXPECT_EQ(fs::exists(Host(kArchive)), !removeOldArchiveFirst);
    EXPECT_TRUE(Leftovers().empty());
  }
}

TEST_F(Joining, TheJoinedArchiveReplacesAnEarlierOne) {
  const std::string one = WritePart("1");
  const std::string end = WritePart("End");
  for (const bool removeOldArchiveFirst : {true, false}) {
    root_.Write("Applications/Product.zip", std::string(5000, 'x'));
    EXPECT_EQ(Join({}, {}, removeOldArchiveFirst), Outcome::Joined);
    EXPECT_TRUE(ReadFile(Host(kArchive)) == one + end);
  }
}

// A run killed in the middle of the joining leaves its working file; the next joining into that
// archive removes it, and only it: not the working file of a joining still at work, nor an item
// that merely bears such a name.
TEST_F(Joining, TheNextJoiningRemovesTheWorkingFileOfAKilledOne) {
  const std::string one = WritePart("1");
  const std::string end = WritePart("End");
  const auto joiningHeld = [](const testsupport::HeldChild::Hold& hold) {
    PartJoin::Steps steps;
    steps.partWritten = hold;
    steps.nextDiscReady = [](int64_t) { return false; };
    PartJoin::Join(kFirst, kSource, kArchive, true, steps, fw::Sweep::UnderTargetLock);
  };
  testsupport::HeldChild killed(joiningHeld);
  ASSERT_TRUE(killed.Held());
  testsupport::HeldChild running(joiningHeld);
  ASSERT_TRUE(running.Held());
  killed.Kill();
  fs::create_directories(Host("/Applications/Product.zip-2.part"));
  root_.Write("Applications/Product.zip-3.part", "another user's");
  ASSERT_EQ(::chown(Host("/Applications/Product.zip-3.part").c_str(), 65534, 65534), 0);
  root_.Write("Elsewhere/mine", "mine");
  fs::create_symlink(Host("/Elsewhere/mine"), Host("/Applications/Product.zip-4.part"));
  root_.Write("Applications/Product.zip-5.part", "the user's, renamed to it by someone");
  ASSERT_EQ(ReadFile(Host("/Applications/Product.zip.part")), one) << "the killed run's working file";
  ASSERT_EQ(ReadFile(Host("/Applications/Product.zip-1.part")), one) << "the running one's";

  EXPECT_EQ(Join(), Outcome::Joined);

  EXPECT_TRUE(ReadFile(Host(kArchive)) == one + end);
  auto left = Leftovers();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Product.zip-1.part", "Product.zip-2.part", "Product.zip-3.part",
                                            "Product.zip-4.part", "Product.zip-5.part"}));
  EXPECT_EQ(ReadFile(Host("/Elsewhere/mine")), "mine");
}

// Another joining's clean-up of leftovers, at the moment the working file has just been made and is
// not yet marked, leaves it alone; a mark that someone else holds fails the joining as a failed
// creation does, and once they let go the file, still bearing the sign of being made, goes in the
// next joining under the target's lock.
TEST_F(Joining, TheWorkingFileIsMarkedAsInUseFromItsFirstMoment) {
  const std::string one = WritePart("1");
  const std::string end = WritePart("End");
  fw::AfterMakingForTests([](const std::string&) {
    fw::AfterMakingForTests(nullptr);
    fw::RemoveLeftovers("/Applications", fw::NewItemKind::File, fw::NumberedName("Product.zip", ".part"), 100,
                        fw::MadeFor::Working, fw::Sweep::Unlocked);
  });
  EXPECT_EQ(Join(), Outcome::Joined);
  EXPECT_EQ(ReadFile(Host(kArchive)), one + end);
  EXPECT_TRUE(Leftovers().empty());
  // Once it is the archive, the working file keeps no record.
  const fs::path records = Host(fw::UserHomeText() + "/.cache/vornel/records");
  EXPECT_TRUE(fs::is_empty(records));

  std::optional<int> held;
  fw::AfterMakingForTests([&](const std::string& name) {
    held = ::open(Host("/Applications/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(*held, LOCK_EX | LOCK_NB), 0);
  });
  EXPECT_EQ(Join(), Outcome::Failed);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"Product.zip.part"});
  EXPECT_FALSE(fs::exists(Host(kArchive)));
  ASSERT_TRUE(held);
  ::close(*held);
  fw::AfterMakingForTests(nullptr);
  EXPECT_EQ(Join(), Outcome::Joined);
  EXPECT_TRUE(Leftovers().empty());
}

// A run killed between the making of its working file and its mark leaves an empty file bearing the
// sign. A joining outside any lock leaves it, as it cannot tell it from one still being made; the
// payload step's, under the target's lock, removes it.
TEST_F(Joining, AJoiningUnderTheTargetsLockRemovesAWorkingFileLeftHalfMade) {
  const std::string one = WritePart("1");
  const std::string end = WritePart("End");
  testsupport::HeldChild killed([](const testsupport::HeldChild::Hold& hold) {
    fw::AfterMakingForTests([&](const std::string&) { hold(); });
    PartJoin::Join(kFirst, kSource, kArchive, true, {}, fw::Sweep::UnderTargetLock);
  });
  ASSERT_TRUE(killed.Held());
  killed.Kill();
  ASSERT_EQ(Leftovers(), std::vector<std::string>{"Product.zip.part"});

  EXPECT_EQ(Join({}, {}, true, fw::Sweep::Unlocked), Outcome::Joined);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"Product.zip.part"});
  EXPECT_EQ(Join({}, {}, true, fw::Sweep::UnderTargetLock), Outcome::Joined);
  EXPECT_TRUE(Leftovers().empty());
  EXPECT_EQ(ReadFile(Host(kArchive)), one + end);
}

TEST_F(Joining, WithoutAUsableSourceFolderEveryFurtherPartIsMissing) {
  WritePart("1");
  WritePart("End");
  for (const std::string source : {"", "Disc/", "/Disc", "relative/Disc/"}) {
    SCOPED_TRACE(source);
    asked_.clear();
    PartJoin::Steps steps;
    steps.partWritten = [] {};
    steps.nextDiscReady = [this](int64_t number) {
      asked_.push_back(number);
      return false;
    };
    EXPECT_EQ(PartJoin::Join(kFirst, source, kArchive, true, steps, fw::Sweep::UnderTargetLock), Outcome::Declined);
    EXPECT_EQ(asked_, (std::vector<int64_t>{2}));
    EXPECT_EQ(PartJoin::PartPath(source, 2), "");
  }
}

TEST_F(Joining, APartThatCannotBeReadEndsTheJoiningWithoutAnArchive) {
  WritePart("1");
  WritePart("End");
  fs::create_directories(Host("/Disc/Data#2"));  // a folder where a part should be
  EXPECT_EQ(Join(), Outcome::Failed);
  EXPECT_FALSE(fs::exists(Host(kArchive)));
  EXPECT_TRUE(Leftovers().empty());

  fs::remove(Host("/Disc/Data#2"));
  fs::remove(Host(kFirst));
  EXPECT_EQ(Join(), Outcome::Failed);  // no first part at all

  WritePart("1");
  for (const std::string archive : {"", "Product.zip", "/Missing/Product.zip"}) {
    SCOPED_TRACE(archive);
    PartJoin::Steps steps;
    steps.partWritten = [] {};
    steps.nextDiscReady = [](int64_t) { return false; };
    EXPECT_EQ(PartJoin::Join(kFirst, kSource, archive, true, steps, fw::Sweep::UnderTargetLock), Outcome::Failed);
  }
}

TEST_F(Joining, APartTheUserMayNotReadEndsTheJoiningWithoutAnArchive) {
  WritePart("1");
  WritePart("2", 2 << 20);
  WritePart("End");
  fs::permissions(Host("/Disc/Data#2"), fs::perms::owner_write);
  // The unprivileged user owns the machine's folders, so only the part's mode stops it.
  for (auto it = fs::recursive_directory_iterator(root_.Path()); it != fs::recursive_directory_iterator(); ++it)
    ASSERT_EQ(::lchown(it->path().c_str(), 65534, 65534), 0);
  ASSERT_EQ(::lchown(root_.Path().c_str(), 65534, 65534), 0);
  EXPECT_TRUE(testsupport::AsUnprivilegedUser([this] { return Join() == Outcome::Failed && Leftovers().empty(); }));
  EXPECT_FALSE(fs::exists(Host(kArchive)));
}

}  // namespace
