// The clipboard protocol against a fake clock: which text is read when, and what follows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "framework/base/TestHooks.h"
#include "framework/base/Ticks.h"
#include "framework/system/ClipboardStore.h"
#include "framework/ui/Clipboard.h"
#include "framework/ui/Desktop.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/Unprivileged.h"
#include "tests/window/InstallerTest.h"
#include "tools/BundleWriter.h"

namespace {

using installtest::kDisk;
using installtest::kInstaller;

// A clock that moves one tick per pause of a wait and, as it reaches a tick, puts that
// tick's text on the clipboard (as another program would).
class FakeClockProtocol : public installtest::InstallerTest {
 protected:
  // Installs the timeline and applies tick now_ at once, so a text keyed to the current tick is on
  // the clipboard before the call under test starts; each later pause advances one tick, notes
  // whether the window stayed hidden, then applies the new tick's text.
  void StartClock(std::map<int64_t, std::string> timeline) {
    timeline_ = std::move(timeline);
    Apply();
    fw::SetTestClock([this] { return now_; },
                     [this] {
                       ++now_;
                       // The flag is sticky: once the window is seen visible at any pause it stays
                       // false until a test resets it.
                       hiddenWhileWaiting_ = hiddenWhileWaiting_ && !Window().Visible();
                       Apply();
                     });
  }
  // For paths that must not wait at all: the first pause fails the test.
  void StopClockAtAnyPause() {
    fw::SetTestClock([this] { return now_; }, [] { FAIL() << "waited although nothing was opened"; });
  }
  std::vector<std::string> Messages(const testsupport::ScriptedUser& user) const {
    std::vector<std::string> messages;
    for (const auto& seen : user.Seen()) messages.push_back(seen.texts.front());
    return messages;
  }

  // The fake time, read by the clock and set back to 0 by the tests; its final value shows the
  // tick at which the call returned.
  int64_t now_ = 0;
  bool hiddenWhileWaiting_ = true;

 private:
  // Only ticks listed in the timeline write the clipboard; every other tick leaves whatever is
  // there, as a real clipboard would.
  void Apply() {
    if (const auto it = timeline_.find(now_); it != timeline_.end()) fw::Clipboard().SetText(it->second);
  }
  std::map<int64_t, std::string> timeline_;
};

TEST_F(FakeClockProtocol, ReadsAfter180TicksThenEvery60AndActsOnTheTextThatEndsTheWait) {
  // endsAt is the tick at which the call must return.
  struct Case {
    std::string name;
    std::map<int64_t, std::string> timeline;
    bool result;
    std::vector<std::string> messages;
    int64_t endsAt;
  };
  // Together the cases show reads at ticks 181, 242, 303 and on, 61 apart. At 181 any text only
  // starts the waiting and an empty clipboard ends it. From 242 on, Wait in any letter case keeps
  // waiting; Done and Abort end it, showing the text after the colon when it is not empty; any
  // other or empty text ends it and goes on. For example, the Abort put at tick 500 is first read
  // at 547 = 181 + 6 × 61.
  const std::vector<Case> cases = {
      {"silent program", {}, true, {}, 181},
      {"gone again by the first read", {{0, "VornelAbort:Early"}, {181, ""}}, true, {}, 181},
      {"first text only starts the waiting", {{0, "VornelAbort:First"}, {182, "VornelDone:"}}, true, {}, 242},
      {"done after a wait", {{0, "VornelWait"}, {242, "VornelDone:Ready"}}, true, {"Ready"}, 242},
      {"a text between two reads is never seen",
       {{0, "VornelWait"}, {243, "VornelDone:Missed"}, {303, "VornelDone:Seen"}},
       true,
       {"Seen"},
       303},
      {"waits without limit", {{0, "VornelWait"}, {500, "VornelAbort:Bye"}}, false, {"Bye"}, 547},
      {"wait in lower case", {{0, "vornelwait"}, {300, "VornelDone:Later"}}, true, {"Later"}, 303},
      {"done in other letter case", {{0, "vornelDONE:Ok"}}, true, {"Ok"}, 242},
      {"done without text", {{0, "VornelDone:"}}, true, {}, 242},
      {"done with one character", {{0, "VornelDone:x"}}, true, {"x"}, 242},
      {"abort with text", {{0, "VornelAbort:Not on this machine."}}, false, {"Not on this machine."}, 242},
      {"abort without text", {{0, "VornelAbort:"}}, false, {}, 242},
      {"abort in other letter case", {{0, "vornelabort:Stop"}}, false, {"Stop"}, 242},
      {"some other text", {{0, "copied by the user"}}, true, {}, 242},
      {"emptied during the wait", {{0, "VornelWait"}, {250, ""}}, true, {}, 303},
  };
  // Every case resets the desktop record, clipboard, clock and window, so nothing carries over
  // from the case before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fw::RecordDesktopForTests(true);
    fw::Clipboard().SetText("");
    now_ = 0;
    // Hidden first, so the visibility check below proves the call itself shows the window again.
    Window().Hide();
    StartClock(c.timeline);
    testsupport::ScriptedUser user;
    for (size_t i = 0; i < c.messages.size(); ++i) user.Press("OK");

    EXPECT_EQ(Window().CommunicateWithExecuteBefore(), c.result);
    EXPECT_EQ(now_, c.endsAt);
    EXPECT_EQ(Messages(user), c.messages);
    // Only a program that lets the installer go on brings its window back to the front.
    EXPECT_EQ(Window().Visible(), c.result);
    EXPECT_EQ(fw::RecordedDesktop().frontRequests, c.result ? 1 : 0);
  }
}

// Another user who may write the clipboard's folder could otherwise stop or steer the
// installation with a text of theirs while the installer waits.
TEST_F(FakeClockProtocol, AClipboardOtherUsersMayWriteEndsTheStartUpBeforeTheProgramOpens) {
  BundleWriter::BundleContents contents;
  contents.dataFields = {{8, "ReadMe.txt"}};
  // The one message expected is "Custom failure", the last part of this text field.
  contents.textFields = {{6, "|||||||||||||Custom failure"}};
  contents.extraFiles = {{"ReadMe.txt", "Read me first.", {}}};
  WriteInstaller(contents);
  fw::RecordDesktopForTests(true);
  const std::filesystem::path folder = fw::ClipboardStore::ForCurrentUser().Folder();
  fw::Clipboard().SetText("");
  // Folders from the clipboard folder's parent up to, but not including, the parent of root_
  // become 0711 so another user can pass through them; the clipboard folder itself becomes
  // writable by all.
  for (auto level = folder.parent_path(); level != root_.Path().parent_path(); level = level.parent_path())
    std::filesystem::permissions(level, std::filesystem::perms(0711));
  std::filesystem::permissions(folder, std::filesystem::perms(0777));
  const auto writeAsAnotherUser = [folder] {
    return testsupport::AsUnprivilegedUser([folder] {
      // Written under another name and renamed onto "text", so the foreign text appears in one
      // step.
      std::ofstream(folder / "theirs") << "VornelAbort:Stopped by another user.";
      return std::rename((folder / "theirs").c_str(), (folder / "text").c_str()) == 0;
    });
  };
  fw::SetTestClock([this] { return now_; },
                   [this, &writeAsAnotherUser] {
                     // Only the first pause would let the other user write; the final now_ of 0
                     // shows no pause came, so the start-up ended before any foreign text could be
                     // read.
                     if (now_++ == 0) {
                       EXPECT_TRUE(writeAsAnotherUser());
                     }
                   });
  testsupport::ScriptedUser user;
  user.Press("OK");

  EXPECT_FALSE(Window().DoExecuteBefore());
  EXPECT_EQ(Messages(user), std::vector<std::string>{"Custom failure"});
  // No document was opened: the program named in data field 8 never started.
  EXPECT_TRUE(fw::RecordedDesktop().openedDocuments.empty());
  EXPECT_EQ(now_, 0);
}

// Only data field 7 is set, so no program is named.
TEST_F(FakeClockProtocol, NoProgramNamedGoesOnAtOnceAndLeavesTheClipboard) {
  BundleWriter::BundleContents contents;
  contents.dataFields = {{7, "Product"}};
  WriteInstaller(contents);
  fw::Clipboard().SetText("the user's text");
  // Any pause would fail the test, which proves the call returns without waiting.
  StopClockAtAnyPause();
  EXPECT_TRUE(Window().DoExecuteBefore());
  EXPECT_EQ(fw::Clipboard().Text(), "the user's text");
  EXPECT_EQ(fw::RecordedDesktop().frontRequests, 0);
}

TEST_F(FakeClockProtocol, APrefixedProgramThatIsNotThereIsNotWaitedFor) {
  // A link whose original is gone is no program either.
  std::filesystem::create_directories(Host(kDisk));
  // The link points at a path that does not exist, so it names nothing.
  std::filesystem::create_symlink(Host(kDisk + "Gone"), Host(kDisk + "Link"));
  for (const std::string name : {"InstallFolder/Tool.app", "SetupFolder/Missing.app", "SetupFolder/Link"}) {
    SCOPED_TRACE(name);
    BundleWriter::BundleContents contents;
    contents.dataFields = {{7, "Product"}, {8, name}};
    WriteInstaller(contents);
    StopClockAtAnyPause();
    EXPECT_TRUE(Window().DoExecuteBefore());
    EXPECT_TRUE(fw::RecordedDesktop().openedDocuments.empty());
    EXPECT_TRUE(Window().Visible());
    // The clipboard keeps kDisk plus the part after the first slash; for example,
    // "SetupFolder/Missing.app" leaves kDisk + "Missing.app".
    EXPECT_EQ(fw::Clipboard().Text(), kDisk + name.substr(name.find('/') + 1));
  }
}

TEST_F(FakeClockProtocol, ABareNameIsHandedOverEvenWhenMissingAndTheWindowHidesMeanwhile) {
  struct Case {
    std::string name;
    std::vector<std::string> openedDocuments;
  };
  const std::vector<Case> cases = {
      {"Missing Tool", {}},
      {"ReadMe.txt", {kInstaller + "/Contents/Resources/ReadMe.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BundleWriter::BundleContents contents;
    contents.dataFields = {{8, c.name}};
    contents.extraFiles = {{"ReadMe.txt", "Read me first.", {}}};
    WriteInstaller(contents);
    fw::RecordDesktopForTests(true);
    fw::Clipboard().SetText("left by someone");
    now_ = 0;
    // Reset for each case because the flag is sticky; with the window shown first, the checks
    // below prove it was hidden at every pause and shown again afterwards.
    hiddenWhileWaiting_ = true;
    Window().Show();
    StartClock({});

    EXPECT_TRUE(Window().DoExecuteBefore());
    EXPECT_EQ(now_, 181);  // the clipboard was emptied before the program was opened
    EXPECT_TRUE(hiddenWhileWaiting_);
    EXPECT_TRUE(Window().Visible());
    EXPECT_EQ(fw::RecordedDesktop().openedDocuments, c.openedDocuments);
  }
}

}  // namespace
