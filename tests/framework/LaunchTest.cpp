#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/base/HostRoot.h"
#include "framework/base/PropertyList.h"
#include "framework/base/TestHooks.h"
#include "framework/system/ClipboardStore.h"
#include "framework/ui/Desktop.h"
#include "framework/ui/Launch.h"
#include "tests/peer/PeerBundle.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class Launching : public testing::Test {
 protected:
  void SetUp() override { fw::HostRoot::Set(root_.Path()); }
  // The peer, started, tells its name through the clipboard of this host root.
  BundleWriter::WrittenBundle Peer(const std::string& name) {
    return peer::WriteBundle(root_.Path() / "Applications", name, {"write started " + name});
  }
  testsupport::TempFolder root_;
};

TEST_F(Launching, StartsTheProgramOfABundleUnderTheSameHostRoot) {
  // Blanks, quotes and shell syntax in the name are only characters of a file name.
  for (const std::string name : {"Peer", "My 'Peer' $(touch pwned); echo"}) {
    SCOPED_TRACE(name);
    const auto bundle = Peer(name);
    fw::Launch(fw::FolderItem(fw::HostRoot::FromHost(bundle.bundle)));
    ASSERT_TRUE(peer::WaitUntilFinished(bundle));
    EXPECT_EQ(fw::ClipboardStore::ForCurrentUser().Read(), "started " + name);
  }
  EXPECT_FALSE(fs::exists(root_.Path() / "Applications/pwned"));
  EXPECT_TRUE(fw::RecordedDesktop().openedDocuments.empty());
}

TEST_F(Launching, StartsTheProgramTheBundlesInfoNames) {
  const auto bundle = peer::WriteBundle(root_.Path() / "Applications", "Tool", {"write started Runner"}, "Runner");
  fw::Launch(fw::FolderItem(fw::HostRoot::FromHost(bundle.bundle)));
  ASSERT_TRUE(peer::WaitUntilFinished(bundle));
  EXPECT_EQ(fw::ClipboardStore::ForCurrentUser().Read(), "started Runner");
}

// A property list far over the bound that costs no disk.
constexpr uintmax_t kSparseLength = uintmax_t{256} << 20;

void WriteInfoPlist(const fs::path& bundle, const std::string& text, uintmax_t sparseLength) {
  fs::create_directories(bundle / "Contents/MacOS");
  testsupport::WriteBytes(bundle / "Contents/Info.plist", text);
  if (sparseLength > 0) fs::resize_file(bundle / "Contents/Info.plist", sparseLength);
}

TEST(BundleProgram, InfoPlistWithinTheBoundNamesItElseTheBundlesName) {
  testsupport::TempFolder root;
  fw::HostRoot::Set(root.Path());
  const auto plist = [](const std::string& value) {
    return "<plist version=\"1.0\"><dict><key>CFBundleExecutable</key><string>" + value + "</string></dict></plist>";
  };
  // Blanks after the document make a well-formed property list of any length.
  const auto plistOfLength = [&plist](size_t length) {
    return plist("Runner") + std::string(length - plist("Runner").size(), '\n');
  };
  struct Case {
    std::string what;
    std::optional<std::string> infoPlist;  // none: no Info.plist
    std::optional<std::string> program;
    uintmax_t sparseLength = 0;  // else the file is made this long by a hole after the text
  };
  const std::vector<Case> cases = {
      {"named", plist("Runner"), "/A/Tool.app/Contents/MacOS/Runner"},
      {"no Info.plist", std::nullopt, "/A/Tool.app/Contents/MacOS/Tool"},
      {"named empty", plist(""), "/A/Tool.app/Contents/MacOS/Tool"},
      {"not a property list", "not xml", "/A/Tool.app/Contents/MacOS/Tool"},
      {"a path out of the bundle", plist("../../../bin/sh"), std::nullopt},
      {"the parent folder", plist(".."), std::nullopt},
      {"named, as long as the bound", plistOfLength(fw::PropertyList::kMaxBytes), "/A/Tool.app/Contents/MacOS/Runner"},
      {"named, a byte over the bound", plistOfLength(fw::PropertyList::kMaxBytes + 1), "/A/Tool.app/Contents/MacOS/Tool"},
      {"named, then a hole far over the bound", plist("Runner"), "/A/Tool.app/Contents/MacOS/Tool", kSparseLength},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root.Path() / "A");
    fs::create_directories(root.Path() / "A/Tool.app/Contents/MacOS");
    if (c.infoPlist) WriteInfoPlist(root.Path() / "A/Tool.app", *c.infoPlist, c.sparseLength);
    const auto program = fw::BundleProgram(fw::FolderItem("/A/Tool.app"));
    ASSERT_EQ(program.has_value(), c.program.has_value());
    if (program) {
      EXPECT_EQ(program->NativePath(), *c.program);
    }
  }
}

// An Info.plist over the bound is turned away before its bytes are read: its length costs no memory.
TEST(BundleProgram, AnInfoPlistOverTheBoundIsNotReadIntoMemory) {
  if (!testsupport::kMeasuresMemory) GTEST_SKIP() << "memory is measured only without the sanitizers";
  testsupport::TempFolder root;
  fw::HostRoot::Set(root.Path());
  WriteInfoPlist(root.Path() / "A/Tool.app", "", kSparseLength);
  const uint64_t before = testsupport::ResetPeakMemory();
  const auto program = fw::BundleProgram(fw::FolderItem("/A/Tool.app"));
  EXPECT_LT(testsupport::PeakMemoryRise(before), 4 * testsupport::kMiB);
  ASSERT_TRUE(program);
  EXPECT_EQ(program->NativePath(), "/A/Tool.app/Contents/MacOS/Tool");
}

TEST_F(Launching, StartsAnExecutableFileItself) {
  const auto bundle = Peer("Tool");
  fw::Launch(fw::FolderItem(fw::HostRoot::FromHost(bundle.executable)));
  ASSERT_TRUE(peer::WaitUntilFinished(bundle));
  EXPECT_EQ(fw::ClipboardStore::ForCurrentUser().Read(), "started Tool");
}

// As the desktop brings a running application to the front instead of starting it again.
TEST_F(Launching, AProgramItStartedThatStillRunsIsNotStartedAgain) {
  const auto bundle = peer::WriteBundle(root_.Path() / "Applications", "Tool", {"append runs", "await go"});
  const fw::FolderItem app(fw::HostRoot::FromHost(bundle.bundle));
  const fw::FolderItem program(fw::HostRoot::FromHost(bundle.executable));
  fw::Launch(app);
  fw::Launch(app);
  fw::Launch(program);  // the same program, reached directly
  testsupport::WriteBytes(bundle.resources / "go", "");
  ASSERT_TRUE(peer::WaitUntilFinished(bundle));

  // Once it has ended, it starts again: asked until it has run (the first asks may still find
  // it ending), it runs once more.
  std::filesystem::remove(bundle.resources / "peer.finished");
  for (int i = 0; i < 1200 && !std::filesystem::exists(bundle.resources / "peer.finished"); ++i) {
    fw::Launch(app);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(peer::WaitUntilFinished(bundle));
  EXPECT_EQ(peer::Saved(bundle, "runs"), "ran\nran\n");
}

// Launch says whether it opened the item: a handed-on document counts, nothing found does not.
TEST_F(Launching, HandsEverythingElseToTheDefaultHandlerAndMissingItemsToNobody) {
  root_.Write("Docs/ReadMe.txt", "text");
  root_.Write("Docs/Folder/inside", "x");
  fs::create_directories(root_.Path() / "Docs/Empty.app");  // a bundle without its program
  fs::create_symlink(root_.Path() / "Docs/Gone.txt", root_.Path() / "Docs/Link.txt");
  const std::vector<std::pair<std::string, bool>> cases = {
      {"/Docs/ReadMe.txt", true},
      {"/Docs/Folder", true},
      {"/Docs/Empty.app", false},
      {"/Docs/Missing.app", false},
      {"/Docs/none", false},
      {"/Docs/Link.txt", false},
  };
  for (const auto& [path, opened] : cases) EXPECT_EQ(fw::Launch(fw::FolderItem(path)), opened) << path;
  EXPECT_EQ(fw::RecordedDesktop().openedDocuments, (std::vector<std::string>{"/Docs/ReadMe.txt", "/Docs/Folder"}));
  EXPECT_EQ(fw::ClipboardStore::ForCurrentUser().Read(), "");
}

// A bundle whose program cannot be started (on a disk mounted noexec) opens nothing, and Launch says
// so: a caller that needs the program to run must not take it for started.
TEST_F(Launching, SaysWhenABundlesProgramCannotBeStarted) {
  const fs::path noexec = root_.Path() / "Noexec";
  fs::create_directories(noexec);
  const testsupport::SmallDisk disk(noexec, 64 << 20, testsupport::SmallDisk::Programs::Refused);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  const auto refused = peer::WriteBundle(noexec, "Refused", {"write started Refused"});
  EXPECT_FALSE(fw::Launch(fw::FolderItem(fw::HostRoot::FromHost(refused.bundle))));

  const auto started = Peer("Started");
  EXPECT_TRUE(fw::Launch(fw::FolderItem(fw::HostRoot::FromHost(started.bundle))));
  ASSERT_TRUE(peer::WaitUntilFinished(started));
  EXPECT_EQ(fw::ClipboardStore::ForCurrentUser().Read(), "started Started");
  EXPECT_FALSE(fs::exists(refused.resources / "peer.finished"));
}

}  // namespace
