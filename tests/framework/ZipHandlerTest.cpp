#include "framework/ZipHandler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/Desktop.h"
#include "framework/HostRoot.h"
#include "framework/Launch.h"
#include "framework/TestHooks.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/HeldChild.h"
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

TEST_F(ZipHandler, UnpacksTheWholeTreeBesideTheArchive) {
  WriteArchive("Product.zip", kProduct);
  const auto outcome = fw::ZipHandler::UnpackBeside(fw::FolderItem("/Apps/Product.zip"));
  EXPECT_TRUE(outcome.finished);
  EXPECT_TRUE(outcome.succeeded) << outcome.error;
  EXPECT_EQ(outcome.placed, "/Apps/Product");
  EXPECT_EQ(Unpacked(), (Tree{
                            {"Product", "d 0755"},
                            {"Product/Empty", "d 0700"},
                            {"Product/Tool", "l Tool.app/Contents/MacOS/Tool"},
                            {"Product/Tool.app", "d 0755"},
                            {"Product/Tool.app/Contents", "d 0755"},
                            {"Product/Tool.app/Contents/MacOS", "d 0755"},
                            {"Product/Tool.app/Contents/MacOS/Tool", "f 0755 #!"},
                            {"Product/readme", "f 0444 r"},
                        }));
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
      {"one folder, name taken", "Data.zip", {{"Product/x", ZipEntry::File, "x"}},
       {{"Product", "d"}, {"Product 2", "f old"}, {"Product 3", "l Product"}}, "/Apps/Product 4"},
      {"one file, name taken", "Data.zip", {{"notes.txt", ZipEntry::File, "n"}}, {{"notes.txt", "f old"}},
       "/Apps/notes 2.txt"},
      {"one hidden file, name taken", "Data.zip", {{".hidden", ZipEntry::File, "n"}}, {{".hidden", "f old"}},
       "/Apps/.hidden 2"},
      {"one link", "Data.zip", {{"link", ZipEntry::Link, "elsewhere"}}, {}, "/Apps/link"},
      {"several items", "Bundle.ZIP", severalItems, {}, "/Apps/Bundle"},
      {"several items, name taken", "Bundle.zip", severalItems, {{"Bundle", "f old"}}, "/Apps/Bundle 2"},
      {"metadata does not count", "Data.zip",
       {{"Product/x", ZipEntry::File, "x"}, {"__MACOSX/Product/._x", ZipEntry::File, "m"}, {"._y", ZipEntry::File, "m"}},
       {}, "/Apps/Product"},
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
    bool truncated = false;  // cut in the middle
  };
  const std::vector<Case> cases = {
      {"dot-dot", {{"Product/ok", ZipEntry::File, "1"}, {"../escaped", ZipEntry::File, "x"}}},
      {"dot-dot inside", {{"Product/../../escaped", ZipEntry::File, "x"}}},
      {"absolute", {{"/Outside/victim", ZipEntry::File, "x"}}},
      {"absolute host", {{Host("Outside/victim").string(), ZipEntry::File, "x"}}},
      {"through its own link",
       {{"evil", ZipEntry::Link, Host("Outside").string()}, {"evil/victim", ZipEntry::File, "x"}}},
      {"relative link", {{"up", ZipEntry::Link, "../../Outside"}, {"up/new", ZipEntry::File, "x"}}},
      {"truncated", {{"Product/big", ZipEntry::File, Noise(100000)}, {"Product/z", ZipEntry::File, "z"}}, true},
  };
  const Tree outside = Snapshot(Host("Outside"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteArchive("Hostile.zip", c.entries);
    if (c.truncated) fs::resize_file(Host("Apps/Hostile.zip"), fs::file_size(Host("Apps/Hostile.zip")) / 2);

    const auto outcome = fw::ZipHandler::UnpackBeside(fw::FolderItem("/Apps/Hostile.zip"));

    EXPECT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_FALSE(outcome.error.empty());
    EXPECT_EQ(Unpacked(), (Tree{{"Product", "l " + Host("Outside").string()}}));
    EXPECT_EQ(Snapshot(Host("Outside")), outside);
    for (const auto& [path, item] : Snapshot(root_.Path()))
      EXPECT_TRUE(path.starts_with("Apps") || path.starts_with("Outside")) << path;
  }
  for (const char* missing : {"/Apps/Missing.zip", "/Apps"}) {
    const auto outcome = fw::ZipHandler::UnpackBeside(fw::FolderItem(missing));
    EXPECT_FALSE(outcome.succeeded) << missing;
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
  Tree before = Unpacked();
  ASSERT_TRUE(before.contains(".Product.zip.unpacking/Product/readme")) << "the killed run's folder";
  ASSERT_TRUE(before.contains(".Product.zip.unpacking-1/Product/readme")) << "the running one's";

  const auto outcome = fw::ZipHandler::UnpackBeside(fw::FolderItem("/Apps/Product.zip"));

  EXPECT_EQ(outcome.placed, "/Apps/Product");
  std::erase_if(before, [](const auto& item) { return item.first.starts_with(".Product.zip.unpacking/"); });
  before.erase(".Product.zip.unpacking");
  Tree after = Unpacked();
  std::erase_if(after, [](const auto& item) { return item.first.starts_with("Product"); });
  EXPECT_EQ(after, before);
  EXPECT_EQ(testsupport::ReadFile(Host("Outside/victim")), "victim");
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

}  // namespace
