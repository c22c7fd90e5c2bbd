/*
 * Checks that fw::testhooks::ResetAll undoes every piece of process-wide state the test hooks and
 * recorders can change. The test first arms each hook, sets each fixed answer and leaves each
 * module changed. It then calls ResetAll once and uses every module again, expecting default
 * behaviour and no hook firing. A module missing from ResetAll shows up here as a hook flag
 * turning true or a value keeping its test setting. The unpacking started before the reset runs
 * slowed, so the test also checks what happens to work that was already under way.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include "framework/base/HostRoot.h"
#include "framework/base/TestHooks.h"
#include "framework/base/Ticks.h"
#include "framework/base/UniqueFd.h"
#include "framework/files/FileTree.h"
#include "framework/files/HeldFolder.h"
#include "framework/files/ItemRecords.h"
#include "framework/files/ZipHandler.h"
#include "framework/system/AppleEventListener.h"
#include "framework/system/SystemQueries.h"
#include "framework/ui/Application.h"
#include "framework/ui/Desktop.h"
#include "framework/ui/ImplicitInstance.h"
#include "framework/ui/Keyboard.h"
#include "framework/ui/Launch.h"
#include "framework/ui/Window.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempFolder.h"

namespace {

// Counts its live instances, so the test can see that the window made by ImplicitInstance is
// destroyed by the reset.
struct SharedWindow : fw::Window {
  static inline int alive = 0;
  SharedWindow() { ++alive; }
  ~SharedWindow() override { --alive; }
};

// One call brings every module that keeps process-wide state back to where a test starts; a module
// whose registration is missing leaves its state from the test before.
TEST(TestHooks, ResetAllRestoresEveryModule) {
  const testsupport::TempFolder folder;
  testsupport::WriteZip(folder.Path() / "a.zip", {{"a/x", testsupport::ZipEntry::File, "x"}});
  const fw::FolderItem archive(folder.Path().string() + "/a.zip");
  bool slowed = false;
  bool removalHooked = false;
  fw::BeforeRemovingTreeForTests([&removalHooked] { removalHooked = true; });
  fw::SlowZipHandlerForTests([&slowed] { slowed = true; });
  // Starts an unpacking while the slowing hook is armed; it is still in flight when ResetAll runs.
  fw::ZipHandler::Open(archive);
  bool madeHooked = false;
  fw::AfterMakingForTests([&madeHooked](const std::string&) { madeHooked = true; });
  bool launching = false;
  fw::BeforeLaunchingForTests([&launching](const std::string&) { launching = true; });
  bool pollWatched = false;
  fw::WatchEventPollsForTests([&pollWatched](bool) { pollWatched = true; });
  bool recordsListingHooked = false;
  fw::AroundRecordsListingForTests([&recordsListingHooked](bool) { recordsListingHooked = true; });
  fw::HideFromMergeListingForTests("moved.txt");
  bool renameFlagRefused = false;
  fw::RefuseRenameFlagsForTests(EINVAL, [&renameFlagRefused](const std::string&) { renameFlagRefused = true; });
  fw::SetExecutableFileForTests("/X.app/Contents/MacOS/X");
  fw::Quit(4);
  fw::ShowURL("http://example.invalid/");
  // From here fw::Ticks answers 12345, so a different value after the reset shows the real clock
  // is back.
  fw::SetTestClock([] { return int64_t{12345}; }, [] {});
  fw::SetGestaltAnswerForTests("sys1", std::nullopt);
  fw::SetEmulatedMacOSVersion("9.1");
  fw::HostRoot::Set("/tmp");
  fw::ImplicitInstance<SharedWindow>();
  ASSERT_EQ(SharedWindow::alive, 1);
  // Holding F1 through the scripted user makes AsyncKeyDown(122) true; after the reset the same
  // query must be false.
  testsupport::HoldKey(Qt::Key_F1, true);
  ASSERT_TRUE(fw::Keyboard::AsyncKeyDown(122));
  {
    fw::Application app;
    app.SetMouseCursor(fw::Cursors::Wait);
  }

  // Everything after this line uses each module again and expects its defaults, with every hook
  // flag still false.
  fw::testhooks::ResetAll();

  fw::Application app;
  EXPECT_FALSE(app.MouseCursor());
  EXPECT_FALSE(app.ExecutableFile());
  EXPECT_FALSE(fw::QuitRequested());
  EXPECT_TRUE(fw::RecordedDesktop().openedURLs.empty());
  fw::ShowURL("http://example.invalid/");  // still recorded, never handed to a browser
  EXPECT_EQ(fw::RecordedDesktop().openedURLs.size(), 1u);
  EXPECT_NE(fw::Ticks(), 12345);
  int64_t major = 0;
  EXPECT_TRUE(fw::Gestalt("sys1", major));
  EXPECT_NE(major, 9);
  EXPECT_EQ(fw::HostRoot::Get(), "/");
  EXPECT_EQ(SharedWindow::alive, 0);
  EXPECT_FALSE(fw::Keyboard::AsyncKeyDown(122));
  folder.Write("gone/x", "x");
  EXPECT_TRUE(fw::RemoveTree(folder.Path() / "gone"));
  EXPECT_FALSE(removalHooked);
  fw::Launch(fw::FolderItem(folder.Path().string() + "/missing"));
  EXPECT_FALSE(launching);
  fw::HostRoot::Set(folder.Path());  // the event folder is reached from there, not through the open /tmp
  fw::AppleEventListener listener(folder.Path() / "events", "wvtk");
  {
    std::filesystem::create_directory(folder.Path() / "recorded");
    // An O_PATH descriptor only names the folder, which is enough for IdentityAt and Record to
    // work relative to it.
    const fw::UniqueFd held(::open(folder.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const auto records = fw::ItemRecords::Open();
    ASSERT_TRUE(records && held.Valid());
    EXPECT_TRUE(records->Record(*fw::IdentityAt(held.Get(), "recorded"), held.Get(), folder.Path(),
                                {{"recorded", fw::MadeFor::Working}}));
    // The listing hook set before the reset must not run during a real record.
    EXPECT_FALSE(recordsListingHooked);
  }
  {
    folder.Write("from/moved.txt", "x");
    std::filesystem::create_directory(folder.Path() / "into");
    const auto from = fw::HeldFolder::Open("/from");
    const auto into = fw::HeldFolder::Open("/into");
    ASSERT_TRUE(from && into);
    // The name hidden from the merge listing before the reset must be moved and reported again.
    EXPECT_EQ(from->MoveContentsInto(*into).met, std::vector<std::string>{"moved.txt"});
  }
  fw::HostRoot::Set("/");
  ASSERT_TRUE(listener.Listening());
  // A zero-length wait returns at once with nothing, and the poll watcher must not have seen that
  // poll.
  EXPECT_FALSE(listener.Receive(std::chrono::milliseconds(0)));
  EXPECT_FALSE(pollWatched);
  // The unpacking started before has finished, and is forgotten; the next one runs at full speed.
  EXPECT_TRUE(slowed);
  EXPECT_TRUE(std::filesystem::exists(folder.Path() / "a/x"));
  // The finished unpacking is no longer the archive's latest handler.
  EXPECT_FALSE(fw::ZipHandler::Latest(archive));
  slowed = false;
  madeHooked = false;
  renameFlagRefused = false;
  EXPECT_TRUE(fw::ZipHandler::UnpackBeside(archive).succeeded);
  EXPECT_FALSE(madeHooked);
  EXPECT_FALSE(renameFlagRefused);
  // This unpacking is opened and then reset straight away. The slowing hook must stay uncalled,
  // because it was cleared by the first reset.
  fw::ZipHandler::Open(archive);
  fw::testhooks::ResetAll();
  EXPECT_FALSE(slowed);
}

}  // namespace
