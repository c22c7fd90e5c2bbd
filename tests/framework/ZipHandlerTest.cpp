#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/HostRoot.h"
#include "framework/base/TestHooks.h"
#include "framework/files/BinaryStream.h"
#include "framework/files/FileIdentity.h"
#include "framework/files/UserFolders.h"
#include "framework/files/ZipHandler.h"
#include "framework/ui/Desktop.h"
#include "framework/ui/Launch.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/HeldChild.h"
#include "tests/support/NoFreeDescriptors.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Snapshot;
using testsupport::ZipEntry;
using Tree = std::map<std::string, std::string>;

class ZipHandler : public testing::Test {
 protected:
  void SetUp() override {
    fw::HostRoot::Set(root_.Path());
    fs::create_directories(Host("Apps"));
  }
  fs::path Host(const std::string& relative) const { return root_.Path() / relative; }
  void WriteArchive(const std::string& name, const std::vector<ZipEntry>& entries) const {
    testsupport::WriteZip(Host("Apps/" + name), entries);
  }
  // The folder without the archives: what the unpacking added or left.
  Tree Unpacked() const {
    Tree tree = Snapshot(Host("Apps"));
    std::erase_if(tree, [](const auto& item) { return item.first.ends_with(".zip") || item.first.ends_with(".ZIP"); });
    return tree;
  }
  static fw::ZipHandler::Outcome WaitForOutcome(const fw::FolderItem& archive) {
    for (int i = 0; i < 3000; ++i) {
      const auto outcome = fw::ZipHandler::Latest(archive);
      if (outcome && outcome->finished) return *outcome;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the unpacking of " << archive.NativePath() << " did not finish";
    return {};
  }

  testsupport::TempFolder root_;
};

// Bytes that do not compress, so that half an archive is half its data.
std::string Noise(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1103515245 + 12345;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

const std::vector<ZipEntry> kProduct = {
    {"Product/", ZipEntry::Folder, "", 0755},
    {"Product/Tool.app/Contents/MacOS/Tool", ZipEntry::File, "#!", 0755},
    {"Product/Empty/", ZipEntry::Folder, "", 0700},
    {"Product/readme", ZipEntry::File, "r", 0444},
    {"Product/Tool", ZipEntry::Link, "Tool.app/Contents/MacOS/Tool"},
    {"__MACOSX/Product/._readme", ZipEntry::File, "fork"},
};
// kProduct as it is unpacked.
const Tree kProductUnpacked = {
    {"Product", "d 0755"},
    {"Product/Empty", "d 0700"},
    {"Product/Tool", "l Tool.app/Contents/MacOS/Tool"},
    {"Product/Tool.app", "d 0755"},
    {"Product/Tool.app/Contents", "d 0755"},
    {"Product/Tool.app/Contents/MacOS", "d 0755"},
    {"Product/Tool.app/Contents/MacOS/Tool", "f 0755 #!"},
    {"Product/readme", "f 0444 r"},
};

TEST_F(ZipHandler, UnpacksTheWholeTreeBesideTheArchive) {
  WriteArchive("Product.zip", kProduct);
  const auto outcome = fw::ZipHandler::UnpackBeside(fw::FolderItem("/Apps/Product.zip"));
  EXPECT_TRUE(outcome.finished);
  EXPECT_TRUE(outcome.succeeded) << outcome.error;
  EXPECT_EQ(outcome.placed, "/Apps/Product");
  EXPECT_EQ(Unpacked(), kProductUnpacked);
}

// Where the result goes, and that nothing already there is ever replaced.
TEST_F(ZipHandler, PlacesOneItemUnderItsNameAndSeveralInAFolderNamedLikeTheArchive) {
  struct Case {
    std::string what;
    std::string archive;
    std::vector<ZipEntry> entries;
    Tree existing;  // files ("f ..."), folders ("d") and links ("l target") made first
    std::string placed;
  };
  const std::vector<ZipEntry> severalItems = {{"a", ZipEntry::File, "1"}, {"b/c", ZipEntry::File, "2"}};
  const std::vector<Case> cases = {
      {"one folder", "Data.zip", {{"Product/x", ZipEntry::File, "x"}}, {}, "/Apps/Product"},
      {"one folder, name taken",
       "Data.zip",
       {{"Product/x", ZipEntry::File, "x"}},
       {{"Product", "d"}, {"Product 2", "f old"}, {"Product 3", "l Product"}},
       "/Apps/Product 4"},
      {"one file, name taken",
       "Data.zip",
       {{"notes.txt", ZipEntry::File, "n"}},
       {{"notes.txt", "f old"}},
       "/Apps/notes 2.txt"},
      {"one hidden file, name taken",
       "Data.zip",
       {{".hidden", ZipEntry::File, "n"}},
       {{".hidden", "f old"}},
       "/Apps/.hidden 2"},
      {"one link", "Data.zip", {{"link", ZipEntry::Link, "elsewhere"}}, {}, "/Apps/link"},
      {"several items", "Bundle.ZIP", severalItems, {}, "/Apps/Bundle"},
      {"several items, name taken", "Bundle.zip", severalItems, {{"Bundle", "f old"}}, "/Apps/Bundle 2"},
      {"metadata does not count",
       "Data.zip",
       {{"Product/x", ZipEntry::File, "x"},
        {"__MACOSX/Product/._x", ZipEntry::File, "m"},
        {"._y", ZipEntry::File, "m"}},
       {},
       "/Apps/Product"},
      {"nothing inside", "Data.zip", {}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("Apps"));
    fs::create_directories(Host("Apps"));
    for (const auto& [name, kind] : c.existing) {
      if (kind == "d") fs::create_directories(Host("Apps/" + name));
      if (kind.starts_with("f ")) root_.Write("Apps/" + name, kind.substr(2));
      if (kind.starts_with("l ")) fs::create_symlink(kind.substr(2), Host("Apps/" + name));
    }
    const Tree before = Unpacked();
    WriteArchive(c.archive, c.entries);

    const auto outcome = fw::ZipHandler::UnpackBeside(fw::FolderItem("/Apps/" + c.archive));

    EXPECT_TRUE(outcome.succeeded) << outcome.error;
    EXPECT_EQ(outcome.placed, c.placed);
    Tree added = Unpacked();
    for (const auto& [name, item] : before) {
      EXPECT_EQ(added[name], item) << name << " was changed";
      added.erase(name);
    }
    // Everything new lies below the placed item: no staging folder is left.
    for (const auto& [name, item] : added) EXPECT_TRUE(("/Apps/" + name).starts_with(c.placed)) << name;
    EXPECT_EQ(added.empty(), c.placed.empty());
  }
}

// Hostile or broken archives: the unpacking fails, and nothing of it is left, nor anything
// written outside the archive's folder.
TEST_F(ZipHandler, ABadArchiveFailsAndLeavesNothing) {
  root_.Write("Outside/victim", "victim");
  fs::create_symlink(Host("Outside"), Host("Apps/Product"));  // an unpacking through it would escape
  struct Case {
    std::string what;
    std::vector<ZipEntry> entries;
    std::function<void(std::string&)> damage = nullptr;  // to the archive's bytes
  };
  using testsupport::ZipCentralDirectoryOffset;
  const auto cutInHalf = [](std::string& bytes) { bytes.resize(bytes.size() / 2); };
  // Cut short, or its central directory gone: only that directory knows the modes and the links.
  const auto cutAfterTheData = [](std::string& bytes) { bytes.resize(ZipCentralDirectoryOffset(bytes)); };
  const auto cutInTheCentralDirectory = [](std::string& bytes) { bytes.resize(ZipCentralDirectoryOffset(bytes) + 50); };
  const auto centralDirectoryGone = [](std::string& bytes) {
    const size_t central = ZipCentralDirectoryOffset(bytes);
    bytes.erase(central, testsupport::ZipEndRecordOffset(bytes) - central);
  };
  const std::vector<Case> cases = {
      {"dot-dot", {{"Product/ok", ZipEntry::File, "1"}, {"../escaped", ZipEntry::File, "x"}}},
      {"dot-dot inside", {{"Product/../../escaped", ZipEntry::File, "x"}}},
      {"absolute", {{"/Outside/victim", ZipEntry::File, "x"}}},
      {"absolute host", {{Host("Outside/victim").string(), ZipEntry::File, "x"}}},
      {"through its own link",
       {{"evil", ZipEntry::Link, Host("Outside").string()}, {"evil/victim", ZipEntry::File, "x"}}},
      {"relative link", {{"up", ZipEntry::Link, "../../Outside"}, {"up/new", ZipEntry::File, "x"}}},
      {"truncated", {{"Product/big", ZipEntry::File, Noise(100000)}, {"Product/z", ZipEntry::File, "z"}}, cutInHalf},
      {"cut right after the last entry's data", kProduct, cutAfterTheData},
      {"cut in the central directory", kProduct, cutInTheCentralDirectory},
      {"central directory gone, end record kept", kProduct, centralDirectoryGone},
  };
  const Tree outside = Snapshot(Host("Outside"));
  // Beside them only the user's records of the installer's items, and none left in them.
  const std::string records =
      fs::relative(fw::HostRoot::ToHost(fw::UserHomeText() + "/.cache/vornel/records"), root_.Path()).string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteArchive("Hostile.zip", c.entries);
    if (c.damage) {
      std::string bytes = testsupport::ReadFile(Host("Apps/Hostile.zip"));
      c.damage(bytes);
      testsupport::WriteBytes(Host("Apps/Hostile.zip"), bytes);
    }

    const auto outcome = fw::ZipHandler::UnpackBeside(fw::FolderItem("/Apps/Hostile.zip"));

    EXPECT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_FALSE(outcome.error.empty());
    EXPECT_EQ(Unpacked(), (Tree{{"Product", "l " + Host("Outside").string()}}));
    EXPECT_EQ(Snapshot(Host("Outside")), outside);
    for (const auto& [path, item] : Snapshot(root_.Path()))
      EXPECT_TRUE(path.starts_with("Apps") || path.starts_with("Outside") || records.starts_with(path)) << path;
  }
  for (const char* missing : {"/Apps/Missing.zip", "/Apps"}) {
    const auto outcome = fw::ZipHandler::UnpackBeside(fw::FolderItem(missing));
    EXPECT_FALSE(outcome.succeeded) << missing;
  }
}

// An archive of no entries is its end record alone, with its comment if it has one. A file that holds
// more after an end record at its start (a whole archive, as a self-extracting one does, or an archive
// that the record's comment spans) is that archive to other readers, which take the last end record
// for the archive's: it installs whole or fails, and is never taken for an empty archive. Neither is
// an end record that names entries the file does not hold.
TEST_F(ZipHandler, AFileThatStartsWithAnEndRecordIsEmptyOnlyWhenItHoldsNothingElse) {
  WriteArchive("Whole.zip", kProduct);
  const std::string whole = testsupport::ReadFile(Host("Apps/Whole.zip"));
  const std::string spanning = testsupport::ZipEndRecord("", static_cast<uint16_t>(whole.size()));
  std::string namingEntries = testsupport::ZipEndRecord("");
  namingEntries[8] = namingEntries[10] = 3;
  enum class Expected { Empty, ProductOrFailure, Failure };
  struct Case {
    std::string what;
    std::string bytes;
    Expected expected;
  };
  const std::vector<Case> cases = {
      {"the end record alone", testsupport::ZipEndRecord(""), Expected::Empty},
      {"the end record with a comment", testsupport::ZipEndRecord("made by hand"), Expected::Empty},
      {"an end record before a whole archive", testsupport::ZipAfter(testsupport::ZipEndRecord(""), whole),
       Expected::ProductOrFailure},
      {"an end record whose comment spans a whole archive", testsupport::ZipAfter(spanning, whole),
       Expected::ProductOrFailure},
      {"an end record that names entries", namingEntries, Expected::Failure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("Apps"));
    fs::create_directories(Host("Apps"));
    testsupport::WriteBytes(Host("Apps/Data.zip"), c.bytes);

    const auto outcome = fw::ZipHandler::UnpackBeside(fw::FolderItem("/Apps/Data.zip"));

    EXPECT_TRUE(outcome.finished);
    if (c.expected == Expected::Empty) {
      EXPECT_TRUE(outcome.succeeded) << outcome.error;
      EXPECT_EQ(Unpacked(), Tree{});
    } else if (outcome.succeeded) {
      EXPECT_EQ(c.expected, Expected::ProductOrFailure) << "taken for an archive";
      EXPECT_EQ(outcome.placed, "/Apps/Product");
      EXPECT_EQ(Unpacked(), kProductUnpacked);
    } else {
      EXPECT_FALSE(outcome.error.empty());
      EXPECT_EQ(Unpacked(), Tree{});
    }
  }
}

// Opening an archive returns at once; until the worker is done nothing shows under the final
// name, only a hidden folder beside the archive.
TEST_F(ZipHandler, OpeningReturnsAtOnceAndShowsOnlyACompleteResult) {
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false;
  bool released = false;
  fw::SlowZipHandlerForTests([&] {
    std::unique_lock lock(mutex);
    held = true;
    changed.notify_all();
    changed.wait(lock, [&] { return released; });
  });
  WriteArchive("Product.zip", kProduct);
  const fw::FolderItem archive("/Apps/Product.zip");
  EXPECT_FALSE(fw::ZipHandler::Latest(archive));

  fw::Launch(archive);

  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return held; }));
  }
  const auto running = fw::ZipHandler::Latest(archive);
  ASSERT_TRUE(running);
  EXPECT_FALSE(running->finished);
  const Tree meanwhile = Unpacked();
  EXPECT_FALSE(meanwhile.contains("Product"));
  ASSERT_FALSE(meanwhile.empty());
  EXPECT_TRUE(meanwhile.begin()->first.starts_with(".Product.zip.unpacking")) << meanwhile.begin()->first;
  {
    const std::lock_guard lock(mutex);
    released = true;
  }
  changed.notify_all();

  const auto outcome = WaitForOutcome(archive);
  EXPECT_TRUE(outcome.succeeded) << outcome.error;
  EXPECT_EQ(outcome.placed, "/Apps/Product");
  const Tree after = Unpacked();
  EXPECT_EQ(after.size(), 8u);
  EXPECT_TRUE(after.contains("Product/Tool.app/Contents/MacOS/Tool"));
  EXPECT_TRUE(fw::RecordedDesktop().openedDocuments.empty());
}

// A run killed in the middle of an unpacking leaves its hidden folder; the next unpacking of
// that archive removes it, and only it: not the folder of an unpacking still at work, nor an
// item that merely bears such a name.
TEST_F(ZipHandler, TheNextUnpackingRemovesTheHiddenFolderOfAKilledOne) {
  WriteArchive("Product.zip", kProduct);
  const auto unpackingHeld = [](const testsupport::HeldChild::Hold& hold) {
    fw::SlowZipHandlerForTests(hold);
    fw::ZipHandler::UnpackBeside(fw::FolderItem("/Apps/Product.zip"));
  };
  testsupport::HeldChild killed(unpackingHeld);
  ASSERT_TRUE(killed.Held());
  testsupport::HeldChild running(unpackingHeld);
  ASSERT_TRUE(running.Held());
  killed.Kill();
  root_.Write("Apps/.Product.zip.unpacking-2", "a file");
  root_.Write("Outside/victim", "victim");
  fs::create_symlink(Host("Outside"), Host("Apps/.Product.zip.unpacking-3"));
  root_.Write("Apps/.Product.zip.unpacking-4/theirs", "another user's");
  ASSERT_EQ(::chown(Host("Apps/.Product.zip.unpacking-4").c_str(), 65534, 65534), 0);
  root_.Write("Apps/.Product.zip.unpacking-5/mine", "the user's, renamed to it by someone");
  Tree before = Unpacked();
  ASSERT_TRUE(before.contains(".Product.zip.unpacking/unpacked/Product/readme")) << "the killed run's folder";
  ASSERT_TRUE(before.contains(".Product.zip.unpacking-1/unpacked/Product/readme")) << "the running one's";

  const auto outcome = fw::ZipHandler::UnpackBeside(fw::FolderItem("/Apps/Product.zip"));

  EXPECT_EQ(outcome.placed, "/Apps/Product");
  std::erase_if(before, [](const auto& item) { return item.first.starts_with(".Product.zip.unpacking/"); });
  before.erase(".Product.zip.unpacking");
  Tree after = Unpacked();
  std::erase_if(after, [](const auto& item) { return item.first.starts_with("Product"); });
  EXPECT_EQ(after, before);
  EXPECT_EQ(testsupport::ReadFile(Host("Outside/victim")), "victim");
}

// The archive is opened once, as its unpacking starts: another file put under its name then is not
// what is unpacked. Asked to unpack a file it noted, the handler refuses anything else at the path,
// even a link to that very file.
TEST_F(ZipHandler, UnpacksOnlyTheArchiveItOpened) {
  WriteArchive("Product.zip", kProduct);
  WriteArchive("Other.zip", {{"Other/x", ZipEntry::File, "x"}});
  const fw::FolderItem archive("/Apps/Product.zip");
  const auto noted = fw::RegularFileIdentityAtPath(archive.NativePath());
  ASSERT_TRUE(noted);
  fs::create_hard_link(Host("Apps/Product.zip"), Host("Apps/kept"));
  fw::AfterMakingForTests([this](const std::string&) {
    fw::AfterMakingForTests(nullptr);
    fs::rename(Host("Apps/Other.zip"), Host("Apps/Product.zip"));
  });

  const auto unpacked = fw::ZipHandler::UnpackBeside(archive, noted);

  EXPECT_TRUE(unpacked.succeeded) << unpacked.error;
  EXPECT_EQ(unpacked.placed, "/Apps/Product");
  fs::remove_all(Host("Apps/Product"));
  EXPECT_FALSE(fw::ZipHandler::UnpackBeside(archive, noted).succeeded);
  fs::create_symlink("kept", Host("Apps/Link.zip"));
  EXPECT_FALSE(fw::ZipHandler::UnpackBeside(fw::FolderItem("/Apps/Link.zip"), noted).succeeded);
  EXPECT_EQ(Unpacked(), (Tree{{"kept", "f 0644 " + testsupport::ReadFile(Host("Apps/kept"))}}));
}

TEST_F(ZipHandler, OnlyFilesNamedZipGoToIt) {
  WriteArchive("Upper.ZIP", {{"Upper/x", ZipEntry::File, "x"}});
  WriteArchive("Broken.zip", {{"Broken/x", ZipEntry::File, "x"}});
  fs::resize_file(Host("Apps/Broken.zip"), 10);
  fs::create_directories(Host("Apps/Folder.zip"));
  root_.Write("Apps/.zip", "");
  root_.Write("Apps/archive.zip.txt", "");
  for (const char* path : {"/Apps/Upper.ZIP", "/Apps/Broken.zip", "/Apps/Folder.zip", "/Apps/.zip",
                           "/Apps/archive.zip.txt", "/Apps/Missing.zip"})
    fw::Launch(fw::FolderItem(path));
  EXPECT_TRUE(WaitForOutcome(fw::FolderItem("/Apps/Upper.ZIP")).succeeded);
  EXPECT_FALSE(WaitForOutcome(fw::FolderItem("/Apps/Broken.zip")).succeeded);
  EXPECT_FALSE(fw::ZipHandler::Latest(fw::FolderItem("/Apps/Missing.zip")));
  EXPECT_TRUE(fs::exists(Host("Apps/Upper/x")));
  EXPECT_EQ(fw::RecordedDesktop().openedDocuments,
            (std::vector<std::string>{"/Apps/Folder.zip", "/Apps/.zip", "/Apps/archive.zip.txt"}));
}

// Root may write anywhere, so the case runs as an unprivileged user.
TEST_F(ZipHandler, AFolderTheUserMayNotWriteGetsNothing) {
  fs::permissions(root_.Path(), fs::perms(0755));
  WriteArchive("Product.zip", kProduct);
  fs::permissions(Host("Apps"), fs::perms(0555));
  EXPECT_TRUE(testsupport::AsUnprivilegedUser([] {
    const auto outcome = fw::ZipHandler::UnpackBeside(fw::FolderItem("/Apps/Product.zip"));
    return !outcome.succeeded && !outcome.error.empty();
  }));
  fs::permissions(Host("Apps"), fs::perms(0755));
  EXPECT_TRUE(Unpacked().empty());
}

// The worker of a failed unpacking cleans up with what it was handed when it started: it reads
// neither the host root nor the removal hook, both of which the main thread sets meanwhile (the
// ThreadSanitizer run tells a read of the root; the hook would run on the worker).
TEST_F(ZipHandler, AFailedUnpackingsWorkerReadsNothingTheMainThreadSets) {
  WriteArchive("Broken.zip", {{"Product/big", ZipEntry::File, Noise(100000)}, {"Product/z", ZipEntry::File, "z"}});
  fs::resize_file(Host("Apps/Broken.zip"), fs::file_size(Host("Apps/Broken.zip")) / 2);
  std::atomic<int> hooked = 0;
  fw::BeforeRemovingTreeForTests([&hooked] { ++hooked; });
  const fw::FolderItem archive("/Apps/Broken.zip");

  fw::ZipHandler::Open(archive);
  fw::HostRoot::Set(root_.Path());

  EXPECT_FALSE(WaitForOutcome(archive).succeeded);
  EXPECT_EQ(hooked, 0);
  EXPECT_TRUE(Unpacked().empty());
}

// An archive of several items may give the folder they go into a mode of its own ("./"): even one
// its owner may not write is placed, as the user it is, and keeps that mode.
TEST_F(ZipHandler, SeveralItemsArePlacedInAFolderOfTheModeTheArchiveGives) {
  fs::permissions(root_.Path(), fs::perms(0755));
  testsupport::ShareWithUnprivilegedGroup(Host("Apps"));
  WriteArchive("Product.zip",
               {{"./", ZipEntry::Folder, "", 0555}, {"a", ZipEntry::File, "1"}, {"b", ZipEntry::File, "2"}});
  EXPECT_TRUE(testsupport::AsUnprivilegedUser([] {
    const auto outcome = fw::ZipHandler::UnpackBeside(fw::FolderItem("/Apps/Product.zip"));
    return outcome.succeeded && outcome.placed == "/Apps/Product";
  }));
  EXPECT_EQ(Unpacked(), (Tree{{"Product", "d 0555"}, {"Product/a", "f 0644 1"}, {"Product/b", "f 0644 2"}}));
}

// The folder of several items is lent its owner's write permission for its move; a move that
// fails gives it back the archive's mode too. A disk mounted on it as it is about to move (its top
// given the archive's mode, as Place looks at the folder by its name) makes the move fail, since a
// mount point cannot move, and keeps the removal that follows from reaching it: the folder stays
// in the staging folder, as the archive made it.
TEST_F(ZipHandler, AFolderThatFailsToMoveKeepsTheModeTheArchiveGives) {
  WriteArchive("Product.zip",
               {{"./", ZipEntry::Folder, "", 0555}, {"a", ZipEntry::File, "1"}, {"b", ZipEntry::File, "2"}});
  const fs::path unpacked = Host("Apps/.Product.zip.unpacking/unpacked");
  std::optional<testsupport::SmallDisk> disk;
  fw::SlowZipHandlerForTests([&] {
    disk.emplace(unpacked, 1 << 20);
    if (disk->Mounted()) fs::permissions(unpacked, fs::perms(0555));
  });

  const auto outcome = fw::ZipHandler::UnpackBeside(fw::FolderItem("/Apps/Product.zip"));

  ASSERT_TRUE(disk);
  if (!disk->Mounted()) GTEST_SKIP() << disk->Why();
  disk.reset();
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_EQ(Snapshot(Host("Apps/.Product.zip.unpacking")),
            (Tree{{"unpacked", "d 0555"}, {"unpacked/a", "f 0644 1"}, {"unpacked/b", "f 0644 2"}}));
}

// What was unpacked but cannot be listed, here because no descriptor is left to list it with, is
// no empty archive: the unpacking fails, and what it holds is not removed as if it were nothing.
// The next unpacking, with descriptors again, places the product and removes what was left.
TEST_F(ZipHandler, WhatWasUnpackedButCannotBeListedFailsTheUnpacking) {
  WriteArchive("Product.zip", kProduct);
  const fw::FolderItem archive("/Apps/Product.zip");
  std::optional<testsupport::NoFreeDescriptors> none;
  fw::SlowZipHandlerForTests([&none] { none.emplace(); });

  const auto outcome = fw::ZipHandler::UnpackBeside(archive);

  none.reset();
  fw::SlowZipHandlerForTests(nullptr);
  EXPECT_TRUE(outcome.finished);
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_NE(outcome.error.find("cannot list"), std::string::npos) << outcome.error;
  const Tree left = Unpacked();
  EXPECT_TRUE(left.contains(".Product.zip.unpacking/unpacked/Product/readme"));
  for (const auto& [path, item] : left) EXPECT_TRUE(path.starts_with(".Product.zip.unpacking")) << path;
  const auto next = fw::ZipHandler::UnpackBeside(archive);
  EXPECT_TRUE(next.succeeded) << next.error;
  EXPECT_EQ(next.placed, "/Apps/Product");
  for (const auto& [path, item] : Unpacked()) EXPECT_TRUE(path.starts_with("Product")) << path;
}

// A thread that cannot be had (the user may start no more: RLIMIT_NPROC, which binds every user but
// root) fails the unpacking, the handler's worker as the expansion's, and leaves nothing; the process
// goes on.
TEST_F(ZipHandler, NoThreadToBeHadFailsTheUnpacking) {
  fs::permissions(root_.Path(), fs::perms(0755));
  testsupport::ShareWithUnprivilegedGroup(Host("Apps"));
  WriteArchive("Product.zip", kProduct);
  const fw::FolderItem archive("/Apps/Product.zip");
  const std::vector<std::pair<std::string, std::function<fw::ZipHandler::Outcome()>>> ways = {
      {"unpacked on this thread: no thread for the expansion", [&] { return fw::ZipHandler::UnpackBeside(archive); }},
      {"opened: no worker",
       [&] {
         fw::ZipHandler::Open(archive);
         return fw::ZipHandler::Latest(archive).value_or(fw::ZipHandler::Outcome{});
       }},
  };
  for (const auto& [what, unpack] : ways) {
    SCOPED_TRACE(what);
    EXPECT_TRUE(testsupport::AsUnprivilegedUser([&unpack] {
      const rlimit noThreads{0, 0};
      if (::setrlimit(RLIMIT_NPROC, &noThreads) != 0) return false;
      const auto outcome = unpack();
      return outcome.finished && !outcome.succeeded && !outcome.error.empty();
    }));
    EXPECT_TRUE(Unpacked().empty());
  }
}

// Another run's clean-up of leftovers, at the moment the staging folder has just been made and is
// not yet marked, leaves it alone; a mark that someone else holds fails the unpacking as a failed
// creation does, and the folder, still bearing the sign of being made, is theirs to decide on: once
// they let go, an unpacking whose caller holds the target's lock removes it.
TEST_F(ZipHandler, TheStagingFolderIsMarkedAsInUseFromItsFirstMoment) {
  WriteArchive("Product.zip", kProduct);
  const fw::FolderItem archive("/Apps/Product.zip");
  fw::ZipHandler::Outcome second;
  fw::AfterMakingForTests([&](const std::string&) {
    fw::AfterMakingForTests(nullptr);
    second = fw::ZipHandler::UnpackBeside(archive);
  });

  const auto first = fw::ZipHandler::UnpackBeside(archive);

  EXPECT_TRUE(second.succeeded) << second.error;
  EXPECT_EQ(second.placed, "/Apps/Product");
  EXPECT_TRUE(first.succeeded) << first.error;
  EXPECT_EQ(first.placed, "/Apps/Product 2");
  for (const auto& [path, item] : Unpacked()) EXPECT_TRUE(path.starts_with("Product")) << path;

  fs::remove_all(Host("Apps/Product"));
  fs::remove_all(Host("Apps/Product 2"));
  std::optional<int> held;
  fw::AfterMakingForTests([&](const std::string& name) {
    held = ::open(Host("Apps/" + name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(*held, LOCK_EX | LOCK_NB), 0);
  });
  const auto refused = fw::ZipHandler::UnpackBeside(archive);
  EXPECT_FALSE(refused.succeeded);
  EXPECT_NE(refused.error.find("mark"), std::string::npos) << refused.error;
  EXPECT_EQ(Unpacked(), (Tree{{".Product.zip.unpacking", "d 1755"}}));
  ASSERT_TRUE(held);
  ::close(*held);
  fw::AfterMakingForTests(nullptr);
  EXPECT_EQ(fw::ZipHandler::UnpackBeside(archive, std::nullopt, fw::Sweep::UnderTargetLock).placed, "/Apps/Product");
  for (const auto& [path, item] : Unpacked()) EXPECT_TRUE(path.starts_with("Product")) << path;
}

// A run killed between the making of its staging folder and its mark leaves the folder empty and
// bearing the sign. An unpacking opened outside any lock (an archive the desktop opens) leaves it, as
// it cannot tell it from one still being made; one whose caller holds the target's lock (the payload
// step's) removes it.
TEST_F(ZipHandler, AnUnpackingUnderTheTargetsLockRemovesAStagingFolderLeftHalfMade) {
  WriteArchive("Product.zip", kProduct);
  const fw::FolderItem archive("/Apps/Product.zip");
  testsupport::HeldChild killed([&](const testsupport::HeldChild::Hold& hold) {
    fw::AfterMakingForTests([&](const std::string&) { hold(); });
    fw::ZipHandler::UnpackBeside(archive);
  });
  ASSERT_TRUE(killed.Held());
  killed.Kill();
  ASSERT_EQ(Unpacked(), (Tree{{".Product.zip.unpacking", "d 1755"}}));

  EXPECT_EQ(fw::ZipHandler::UnpackBeside(archive).placed, "/Apps/Product");
  EXPECT_TRUE(Unpacked().contains(".Product.zip.unpacking"));
  EXPECT_EQ(fw::ZipHandler::UnpackBeside(archive, std::nullopt, fw::Sweep::UnderTargetLock).placed, "/Apps/Product 2");
  for (const auto& [path, item] : Unpacked()) EXPECT_TRUE(path.starts_with("Product")) << path;
}

// Another user who may rename items in the archive's folder (as a shared Applications folder's
// group may) exchanges the staging folder, as it is made or once the last entry is written, for
// a link to a folder of the victim's or for a folder of the victim's that lay beside it: nothing
// of the victim's is unpacked into, moved or removed, and the unpacking fails or places its own
// content only.
TEST_F(ZipHandler, AnotherUserExchangingTheStagingFolderGetsNothingOfTheVictims) {
  enum class Moment { AsMade, BeforePlacing };
  struct Case {
    std::string what;
    Moment moment;
    bool link;          // a link of the other user's to the victim's folder; else the victim's folder itself
    bool severalItems;  // at the top of the archive
    Tree victim;        // the victim's folder
  };
  const Tree oneItem = {{"letter", "f 0600 dear"}};
  const Tree items = {{"letter", "f 0600 dear"}, {"photos", "d 0700"}, {"photos/1", "f 0600 jpg"}};
  const std::vector<Case> cases = {
      {"as made, a link", Moment::AsMade, true, false, oneItem},
      {"as made, the victim's folder", Moment::AsMade, false, true, items},
      {"before placing, a link, one item each", Moment::BeforePlacing, true, false, oneItem},
      {"before placing, a link, several items each", Moment::BeforePlacing, true, true, items},
      {"before placing, the victim's folder, one item each", Moment::BeforePlacing, false, false, oneItem},
      {"before placing, the victim's folder, several items each", Moment::BeforePlacing, false, true, items},
  };
  fs::permissions(root_.Path(), fs::perms(0755));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("Apps"));
    fs::remove_all(Host("Victim"));
    fs::create_directories(Host("Apps"));
    testsupport::ShareWithUnprivilegedGroup(Host("Apps"));
    // The victim's folder: elsewhere for a link to it, beside the archive for a rename.
    const fs::path victim = c.link ? Host("Victim/Documents") : Host("Apps/Notes");
    for (const auto& [name, item] : c.victim) {
      if (item.starts_with("d")) fs::create_directories(victim / name);
      if (item.starts_with("f")) root_.Write(fs::relative(victim / name, root_.Path()), item.substr(7));
      fs::permissions(victim / name, fs::perms(item.starts_with("d") ? 0700 : 0600));
    }
    WriteArchive("Product.zip", c.severalItems
                                    ? std::vector<ZipEntry>{{"a", ZipEntry::File, "1"}, {"b/c", ZipEntry::File, "2"}}
                                    : kProduct);
    const fs::path theirs = Host("Apps/.theirs");
    std::string exchanged;  // the staging folder's name
    const auto exchange = [&](const std::string& name) {
      exchanged = name;
      const fs::path staging = Host("Apps/" + name);
      ASSERT_TRUE(testsupport::AsUnprivilegedUser([&] {
        if (c.link && ::symlink(victim.c_str(), theirs.c_str()) != 0) return false;
        return ::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, (c.link ? theirs : victim).c_str(), RENAME_EXCHANGE) ==
               0;
      }));
    };
    if (c.moment == Moment::AsMade) fw::AfterMakingForTests(exchange);
    if (c.moment == Moment::BeforePlacing) fw::SlowZipHandlerForTests([&] { exchange(".Product.zip.unpacking"); });

    const auto outcome = fw::ZipHandler::UnpackBeside(fw::FolderItem("/Apps/Product.zip"));
    fw::AfterMakingForTests(nullptr);
    fw::SlowZipHandlerForTests(nullptr);

    ASSERT_EQ(exchanged, ".Product.zip.unpacking");
    // The victim's folder as it was: behind the link, or under the staging folder's name.
    EXPECT_EQ(Snapshot(c.link ? victim : Host("Apps/" + exchanged)), c.victim);
    Tree added = Unpacked();
    std::erase_if(added, [&](const auto& item) {
      return item.first.starts_with(exchanged) || item.first.starts_with(".theirs") || item.first.starts_with("Notes");
    });
    if (c.moment == Moment::AsMade) {
      EXPECT_FALSE(outcome.succeeded);
      EXPECT_TRUE(added.empty()) << added.begin()->first;
    } else {
      // Placed from the folder the unpacking made, under the name the archive gives ("Product"
      // either way), and nothing else.
      ASSERT_TRUE(outcome.succeeded) << outcome.error;
      EXPECT_EQ(outcome.placed, "/Apps/Product");
      struct stat st {};
      ASSERT_EQ(::lstat(Host("Apps/Product").c_str(), &st), 0);
      EXPECT_EQ(outcome.placedItem, fw::IdentityFrom(st));
      for (const auto& [path, item] : added) EXPECT_TRUE(path.starts_with("Product")) << path;
      EXPECT_EQ(added.contains("Product/readme"), !c.severalItems);
      EXPECT_EQ(added.contains("Product/b/c"), c.severalItems);
    }
  }
}

}  // namespace
