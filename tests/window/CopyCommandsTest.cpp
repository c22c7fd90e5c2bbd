/*
 * Tests for how the installer window runs its copy-command list, a string of entries split at "|",
 * in a post-install pass and a pre-install pass, each checked against a sandboxed machine. Each
 * case starts from FreshMachine, optionally prepares extra items, sets fPostCopy and runs one
 * pass. A ScriptedUser answers the expected dialogs, and ExpectMachine then checks which paths
 * hold which bytes or folders and which are gone. The ApplicationRelay fixture adds a test clock
 * so that bundle copies into Applications, which wait between their steps, can be counted without
 * real delays.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/base/TestHooks.h"
#include "framework/files/SpecialFolder.h"
#include "install/CopyCommandPasses.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/Unprivileged.h"
#include "tests/window/InstallerTest.h"

namespace {

namespace fs = std::filesystem;
using installtest::Messages;
using testsupport::ReadFile;

constexpr const char* kTarget = "/Applications/Product";
// Used only as a value in Case::holds; ExpectMachine then checks for a directory instead of
// comparing file bytes.
constexpr const char* kFolder = "/";  // an expected folder, in place of a file's bytes

// Every installer error dialog is expected as this title, a blank line, then the body.
std::string Error(const std::string& body) { return "Install Error\n\n" + body; }
const std::string kContactPublisher = Error("Contact Publisher");

// One row of a table-driven test: the list to run, the setup, the dialogs in order and the machine
// state afterwards.
struct Case {
  std::string name;
  std::string list;
  // May be empty; RunPostInstall calls it only when set, while the pre-install test calls it
  // unconditionally.
  std::function<void()> prepare;
  // One entry per dialog, in the order shown; RunPostInstall also queues exactly this many
  // answers.
  std::vector<std::string> messages;
  std::map<std::string, std::string> holds;  // path (after "~" the home folder) -> bytes, or kFolder
  // Paths that must not exist, not even as a dangling symlink.
  std::vector<std::string> gone;
};

class CopyCommands : public installtest::InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    // Kept so that At can replace a leading "~" with the same home path the installer resolves
    // "UserAccount" to.
    home_ = fw::SpecialFolder::UserHome().NativePath();
  }

  // The installed product and the user's home folder, nothing else.
  void FreshMachine() {
    // Clears everything under the sandbox root, so no file or permission change leaks from one
    // case into the next.
    for (const auto& entry : fs::directory_iterator(root_.Path())) fs::remove_all(entry.path());
    Write(std::string(kTarget) + "/file.txt", "product file");
    Write(std::string(kTarget) + "/Sub/deep.txt", "deep");
    Write(std::string(kTarget) + "/Docs/readme.txt", "read me");
    Write(std::string(kTarget) + "/Tool.app/Contents/MacOS/Tool", "tool");
    Write(std::string(kTarget) + "/Tool.app/Contents/Info.plist", "plist");
    // A product file named like the createfolder command, so a test can show that the command word
    // wins over a copy of this file.
    Write(std::string(kTarget) + "/CreateFolder", "a file named like a command");
    fs::create_directories(Host(home_));
  }

  // "~" at the start stands for the home folder.
  std::string At(const std::string& path) const { return path.starts_with("~") ? home_ + path.substr(1) : path; }
  void Write(const std::string& path, const std::string& bytes) const {
    // root_.Write takes a path relative to the root, so the host path is turned back into a
    // relative one.
    root_.Write(Host(At(path)).lexically_relative(root_.Path()).string(), bytes);
  }
  void Folder(const std::string& path) const { fs::create_directories(Host(At(path))); }

  void ExpectMachine(const Case& c) const {
    for (const auto& [path, bytes] : c.holds) {
      SCOPED_TRACE(path);
      const fs::path host = Host(At(path));
      if (bytes == kFolder) {
        EXPECT_TRUE(fs::is_directory(host));
      } else {
        EXPECT_TRUE(fs::is_regular_file(host));
        EXPECT_EQ(ReadFile(host), bytes);
      }
    }
    // symlink_status is used so that a leftover link pointing nowhere still counts as existing.
    for (const auto& path : c.gone) EXPECT_FALSE(fs::exists(fs::symlink_status(Host(At(path))))) << path;
  }

  void RunPostInstall(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      FreshMachine();
      if (c.prepare) c.prepare();
      Window().fPostCopy = c.list;
      testsupport::ScriptedUser user;
      // Queues one Return per expected dialog, so each message is answered and the pass can go on
      // to its next entry.
      for (size_t i = 0; i < c.messages.size(); ++i) user.Return();
      Window().PostInstallCopy();
      // Compares the full sequence of dialogs, so an extra, missing or reordered message fails the
      // case.
      EXPECT_EQ(Messages(user), c.messages);
      ExpectMachine(c);
    }
  }

  std::string home_;
};

TEST_F(CopyCommands, PostInstallPassCutsTheListAndReportsBadEntries) {
  Window().fTargetFolder = kTarget;
  // A bad entry reports "Contact Publisher" and the run continues. In "file.txt=/Out/a||
  // file.txt=/Out/b", the middle empty entry reports, and " file.txt" keeps its leading blank,
  // hence the two spaces in "Missing File:  file.txt". Likewise "a=b=c" uses only the text between
  // the first and second "=".
  RunPostInstall({
      {"empty list", "", {}, {}, {{"/Applications/Product/file.txt", "product file"}}, {}},
      {"only pre-install entries",
       "preinstalldelete=/Applications/Product/file.txt|PreInstallCopy=/Applications/Product/file.txt;/Out/f",
       {}, {}, {{"/Applications/Product/file.txt", "product file"}}, {"/Out"}},
      {"a trailing bar is an empty last entry", "file.txt=/Out/file.txt|", {}, {kContactPublisher},
       {{"/Out/file.txt", "product file"}}, {}},
      {"two bars hold an empty entry", "file.txt=/Out/a|| file.txt=/Out/b", {},
       {kContactPublisher, Error("Missing File:  file.txt")}, {{"/Out/a", "product file"}}, {"/Out/b"}},
      {"an entry without =", "file.txt", {}, {kContactPublisher}, {}, {}},
      {"an empty field 1", "=/Out/x", {}, {kContactPublisher}, {}, {"/Out"}},
      {"a command word without argument", "delete=|createfolder=|allusersfullaccess=", {},
       {kContactPublisher, kContactPublisher, kContactPublisher}, {}, {}},
      {"only the text between two = counts", "file.txt=/Out/a.txt=/Out/b.txt", {}, {},
       {{"/Out/a.txt", "product file"}}, {"/Out/b.txt"}},
      {"the run goes on after every failure", "gone.txt=/Out/gone|file.txt=Relative/file.txt|file.txt=/Out/f", {},
       {Error("Missing File: gone.txt"), Error("File Copy Failed: file.txt")}, {{"/Out/f", "product file"}},
       {"/Out/gone", "/Relative"}},
  });
}

TEST_F(CopyCommands, PostInstallCommandsDeleteCreateAndOpenUp) {
  Window().fTargetFolder = kTarget;
  // Items for the delete and createfolder cases, including one in the home folder and an empty
  // folder.
  const auto oldItems = [this] {
    Write("/Old/thing.txt", "old");
    Write("/Old/Folder/inside.txt", "old");
    Write("~/Library/old.txt", "old");
    Folder("/Old/Empty");
  };
  // Command words match in any letter case, and a "UserAccount" prefix in any case stands for the
  // home folder. Relative or missing paths are silently ignored. With a leading blank, " delete"
  // is no longer a command word, so the entry becomes a copy of a source named " delete", which is
  // missing.
  RunPostInstall({
      {"delete in any letter case", "DELETE=/Old/thing.txt|Delete=/Old/Folder|delete=/Old/Empty/", oldItems, {},
       {{"/Old", kFolder}}, {"/Old/thing.txt", "/Old/Folder", "/Old/Empty"}},
      {"delete in the home folder", "delete=useraccount/Library/old.txt", oldItems, {}, {{"~/Library", kFolder}},
       {"~/Library/old.txt"}},
      {"a relative or missing path deletes nothing", "delete=Old/thing.txt|delete=/Old/none", oldItems, {},
       {{"/Old/thing.txt", "old"}}, {}},
      {"createfolder makes every level", "createfolder=UserAccount/New/Levels|createfolder=/Old/Folder", oldItems, {},
       {{"~/New/Levels", kFolder}, {"/Old/Folder/inside.txt", "old"}}, {}},
      {"createfolder below a file shows the library's message", "createfolder=/Old/thing.txt/Sub", oldItems,
       {"FILE ALREADY EXISTS.\n\nA file already exists at this path: /Old/thing.txt"}, {{"/Old/thing.txt", "old"}},
       {}},
      {"a relative createfolder makes nothing", "createfolder=Rel/ative", {}, {}, {}, {"/Rel"}},
      // Taken as the command it is named like, not copied.
      {"a source named like a command word", "CreateFolder=/Out/Made", {}, {}, {{"/Out/Made", kFolder}}, {}},
      // A blank before the word makes the entry a copy form.
      {"a blank before the command word", " delete=/Old/thing.txt", oldItems, {Error("Missing File:  delete")},
       {{"/Old/thing.txt", "old"}}, {}},
  });
}

TEST_F(CopyCommands, AllUsersFullAccessOpensOnlyTheItemItself) {
  Window().fTargetFolder = kTarget;
  FreshMachine();
  Write("~/Shared/inside.txt", "x");
  // The folder and its file start closed to others, so the check below can tell whether the change
  // reached only the folder.
  fs::permissions(Host(At("~/Shared")), fs::perms(0700));
  fs::permissions(Host(At("~/Shared/inside.txt")), fs::perms(0600));
  Window().fPostCopy = "allusersfullaccess=UserAccount/Shared|AllUsersFullAccess=/Missing/item";
  Window().PostInstallCopy();
  // The folder itself ends up open to all (0777), but its file keeps 0600, so the command does not
  // recurse.
  EXPECT_EQ(fs::status(Host(At("~/Shared"))).permissions() & fs::perms::all, fs::perms::all);
  EXPECT_EQ(fs::status(Host(At("~/Shared/inside.txt"))).permissions() & fs::perms::all, fs::perms(0600));
  // The command runs for a path where nothing is, too.
  const auto& commands = fw::RecordedShellCommands();
  // The command is recorded even for "/Missing/item", so the path is not checked for existence
  // before the chmod call.
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0], (std::vector<std::string>{"chmod", "ugo+rwx", home_ + "/Shared"}));
  EXPECT_EQ(commands[1], (std::vector<std::string>{"chmod", "ugo+rwx", "/Missing/item"}));
}

TEST_F(CopyCommands, CopyFormConditionsAndDestinations) {
  Window().fTargetFolder = kTarget;
  const auto existing = [this] {
    Write("/Out/file.txt", "old");
    Folder("/Cond");
    Folder("~/Library");
    Write("~/kept.txt", "old");
  };
  // "[folder]" before the destination copies only if that folder exists; a missing one skips
  // silently. "{path}" copies to path only if nothing, file or folder, is there, and it decides
  // alone whichever "[ ]" appears with it. In "[/Cond]/Out/new.txt]/Out/other.txt" the destination
  // stops at the second "]". Error messages name only the source's last component.
  RunPostInstall({
      {"a file, its parents made", "file.txt=UserAccount/Deep/er/file.txt", {}, {},
       {{"~/Deep/er/file.txt", "product file"}}, {}},
      {"a file below the top", "Sub/deep.txt=/Out/deep.txt", {}, {}, {{"/Out/deep.txt", "deep"}}, {}},
      {"a folder with its contents", "Docs=/Out/Docs", {}, {}, {{"/Out/Docs/readme.txt", "read me"}}, {}},
      {"an existing file is replaced", "file.txt=/Out/file.txt", existing, {}, {{"/Out/file.txt", "product file"}},
       {}},
      {"a missing condition folder skips silently", "file.txt=[/NoSuch]/Out/new.txt", existing, {}, {},
       {"/Out/new.txt"}},
      {"an existing condition folder", "file.txt=[UserAccount/Library]/Out/new.txt", existing, {},
       {{"/Out/new.txt", "product file"}}, {}},
      {"the destination ends at a second ]", "file.txt=[/Cond]/Out/new.txt]/Out/other.txt", existing, {},
       {{"/Out/new.txt", "product file"}}, {"/Out/new.txtother.txt", "/Out/other.txt"}},
      {"an absence condition met", "file.txt={UserAccount/new.txt}/ignored", existing, {},
       {{"~/new.txt", "product file"}}, {"/ignored"}},
      {"an absence condition not met", "file.txt={/Out/file.txt}", existing, {}, {{"/Out/file.txt", "old"}}, {}},
      {"an absence condition not met in the home folder", "file.txt={UserAccount/kept.txt}", existing, {},
       {{"~/kept.txt", "old"}}, {}},
      {"an absent folder counts as something there", "file.txt={/Cond}", existing, {}, {{"/Cond", kFolder}}, {}},
      {"the absence condition decides over a missing folder", "file.txt=[/NoSuch]{/Out/new.txt}", existing, {},
       {{"/Out/new.txt", "product file"}}, {}},
      {"the absence condition decides over an existing folder", "file.txt=[/Cond]{/Out/file.txt}", existing, {},
       {{"/Out/file.txt", "old"}}, {}},
      {"a [ after the absence condition is ignored", "file.txt={/Out/new.txt}[/NoSuch]", existing, {},
       {{"/Out/new.txt", "product file"}}, {}},
      {"messages name only the source's last component", "Sub/gone.txt=/Out/Secret/x|Docs=Rel/Docs", {},
       {Error("Missing File: gone.txt"), Error("Folder Copy Failed: Docs")}, {}, {"/Out", "/Rel"}},
  });
}

// A patch run leaves the target folder naming the staging folder, which the patch step has
// removed: every copy misses its source, the other commands work as usual.
TEST_F(CopyCommands, APatchRunMissesEveryCopySource) {
  // Points at a staging folder that does not exist, so every copy source is missing while delete
  // still acts on the real product folder.
  Window().fTargetFolder = std::string(kTarget) + "Patch";
  RunPostInstall({
      {"patch run", "file.txt=/Out/file.txt|delete=/Applications/Product/file.txt|Docs=/Out/Docs",
       {}, {Error("Missing File: file.txt"), Error("Missing File: Docs")}, {{"/Applications/Product/Docs", kFolder}},
       {"/Out", "/Applications/Product/file.txt"}},
  });
}

TEST_F(CopyCommands, PreInstallPassDeletesAndCopiesMissingItemsSilently) {
  const auto items = [this] {
    Write("/Src/a.txt", "a");
    Write("/Src/Folder/b.txt", "b");
    Write("/Old/thing.txt", "old");
    Write("/Old/Folder/inside.txt", "old");
    Write("~/Library/old.txt", "old");
    Folder("/Dst");
  };
  // The pre-install pass acts only on preinstalldelete and preinstallcopy entries and skips all
  // others. For "preinstallcopy=src;dst;extra" only the first two fields count. The copy never
  // replaces an existing item, never makes a missing parent and skips a missing source. An entry
  // without ";" does nothing, and no "UserAccount" prefix is resolved.
  const std::vector<Case> cases = {
      {"empty list", "", items, {}, {{"/Old/thing.txt", "old"}}, {}},
      {"post-install and empty entries are skipped",
       "delete=/Old/thing.txt||=|file.txt=/Dst/x|createfolder=/New|", items, {}, {{"/Old/thing.txt", "old"}},
       {"/Dst/x", "/New"}},
      {"deletions in any letter case", "preinstalldelete=/Old/Folder|PREINSTALLDELETE=/Old/thing.txt", items, {},
       {{"/Old", kFolder}}, {"/Old/Folder", "/Old/thing.txt"}},
      {"no prefix is resolved", "preinstalldelete=UserAccount/Library/old.txt|preinstalldelete=Old/thing.txt", items,
       {}, {{"~/Library/old.txt", "old"}, {"/Old/thing.txt", "old"}}, {}},
      {"a file and a folder copied", "preinstallcopy=/Src/a.txt;/Dst/a.txt;/Dst/ignored|PreInstallCopy=/Src/Folder;/Dst/F",
       items, {}, {{"/Dst/a.txt", "a"}, {"/Dst/F/b.txt", "b"}}, {"/Dst/ignored"}},
      {"nothing replaced", "preinstallcopy=/Src/a.txt;/Old/thing.txt|preinstallcopy=/Src/a.txt;/Old/Folder", items,
       {}, {{"/Old/thing.txt", "old"}, {"/Old/Folder/inside.txt", "old"}}, {"/Old/Folder/a.txt"}},
      {"no parent made, no missing source copied",
       "preinstallcopy=/Src/a.txt;/NoParent/a.txt|preinstallcopy=/Src/none;/Dst/none|preinstallcopy=/Src/a.txt", items,
       {}, {}, {"/NoParent", "/Dst/none"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshMachine();
    // Every case here sets prepare, so it is called without a null check.
    c.prepare();
    Window().fPostCopy = c.list;
    Window().PreInstallCopy();  // any message would fail the test
    ExpectMachine(c);
  }
}

// The relay's two one-second waits run on a test clock.
class ApplicationRelay : public CopyCommands {
 protected:
  void SetUp() override {
    CopyCommands::SetUp();
    // The first function reads the clock and the second stands in for a sleep; each simulated
    // sleep advances the clock by 3 ticks.
    fw::SetTestClock([this] { return ticks_; }, [this] { ticks_ += 3; });
  }
  // The temporary folder where relay copies are made; every successful relay must leave it empty.
  fs::path RelayFolders() const { return fw::SpecialFolder::Temporary().FsPath(); }

  int64_t ticks_ = 0;
};

TEST_F(ApplicationRelay, BundlesCopiedIntoApplicationsArriveWholeAndLeaveNoRelayCopy) {
  Window().fTargetFolder = kTarget;
  struct RelayCase {
    std::string list;
    std::string destination;
    bool relayed;
  };
  // Relayed only for a destination directly or deeper under /Applications whose name ends in
  // ".app" in any case; a trailing "/" is dropped. Other destinations are copied directly and take
  // no clock time.
  const std::vector<RelayCase> cases = {
      {"Tool.app=/Applications/Tool.app", "/Applications/Tool.app", true},
      {"Tool.app=/APPLICATIONS/Utilities/Copy.APP", "/APPLICATIONS/Utilities/Copy.APP", true},
      {"Tool.app=/Applications/Trailing.app/", "/Applications/Trailing.app", true},
      {"Tool.app=/Elsewhere/Tool.app", "/Elsewhere/Tool.app", false},
      {"Tool.app=/Applications/Tool", "/Applications/Tool", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    FreshMachine();
    // Contents already in the destination survive, so the expected result is the source plus this
    // file, with its mode 0644 as recorded by Snapshot.
    Write(c.destination + "/Contents/stale.txt", "left from before");  // a folder with contents stays
    const auto source = testsupport::Snapshot(Host(std::string(kTarget) + "/Tool.app"));
    const int64_t before = ticks_;
    Window().fPostCopy = c.list;
    Window().PostInstallCopy();
    auto expected = source;
    expected["Contents/stale.txt"] = "f 0644 left from before";
    EXPECT_EQ(testsupport::Snapshot(Host(c.destination)), expected);
    // 120 is the total tick advance the relay's two waits cause on this clock; a direct copy must
    // not touch the clock.
    EXPECT_EQ(ticks_ - before, c.relayed ? 120 : 0) << "two one-second waits";
    EXPECT_TRUE(fs::is_empty(RelayFolders()));
    // The relay copies the bundle out of the product, never moving it away.
    EXPECT_TRUE(fs::exists(Host("/Applications/Product/Tool.app/Contents/MacOS/Tool")));
  }
}

// Once the destination is gone, the relay folder holds the only whole copy: when the copy
// back fails it stays, named in the message, and later relays leave it alone.
TEST_F(ApplicationRelay, ACopyBackThatFailsKeepsTheRelayFolderAndNamesIt) {
  Window().fTargetFolder = kTarget;
  FreshMachine();
  // The relay folder name this run is expected to report as keeping the copy.
  const std::string kept = fw::SpecialFolder::Temporary().NativePath() + "/Relay";
  bool planted = false;
  // In the wait between the removal and the copy back, something takes the destination's name.
  fw::SetTestClock([this] { return ticks_; },
                   [this, &planted] {
                     ticks_ += 3;
                     // Only on the first wait: a plain file now sits where the bundle folder was
                     // removed, so the copy back fails.
                     if (!planted) Write("/Applications/Tool.app", "not a folder");
                     planted = true;
                   });
  testsupport::ScriptedUser user;
  user.Press("OK");
  Window().fPostCopy = "Tool.app=/Applications/Tool.app";
  Window().PostInstallCopy();

  EXPECT_EQ(Messages(user), std::vector<std::string>{Error("Folder Copy Failed: Tool.app\n\nCopy kept in: " + kept)});
  // The kept folder holds an exact copy of the product bundle.
  EXPECT_EQ(testsupport::Snapshot(Host(kept + "/Tool.app")),
            testsupport::Snapshot(Host(std::string(kTarget) + "/Tool.app")));

  // With the blocking file gone, a second run relays through a new folder and must not touch or
  // remove the kept one.
  fs::remove(Host("/Applications/Tool.app"));
  Window().PostInstallCopy();
  EXPECT_TRUE(fs::is_directory(Host("/Applications/Tool.app")));
  EXPECT_EQ(testsupport::Snapshot(Host(kept + "/Tool.app")),
            testsupport::Snapshot(Host(std::string(kTarget) + "/Tool.app")));
  // Exactly one entry remains in the temporary folder: the kept relay folder from the first run.
  EXPECT_EQ(std::distance(fs::directory_iterator(RelayFolders()), fs::directory_iterator()), 1);
}

// A temporary folder open to others would let another user swap the copy before it is copied
// back into Applications: the bundle is then left as its copy made it.
TEST_F(ApplicationRelay, NoRelayGoesThroughATemporaryFolderOthersMayWrite) {
  Window().fTargetFolder = kTarget;
  FreshMachine();
  // Makes the relay folder writable by everyone, which must turn the relay off.
  fs::permissions(RelayFolders(), fs::perms(0777));
  const int64_t before = ticks_;
  Window().fPostCopy = "Tool.app=/Applications/Tool.app";
  Window().PostInstallCopy();
  EXPECT_EQ(testsupport::Snapshot(Host("/Applications/Tool.app")),
            testsupport::Snapshot(Host(std::string(kTarget) + "/Tool.app")));
  // No waits ran, so the bundle was copied directly, without the relay.
  EXPECT_EQ(ticks_, before);
  EXPECT_TRUE(fs::is_empty(RelayFolders()));
}

// A destination holding an item its user may not read cannot be copied out: the relay then
// leaves it as it was instead of removing it and copying back less.
TEST_F(ApplicationRelay, ADestinationWhoseRelayCopyFailsStaysAsItWas) {
  Window().fTargetFolder = kTarget;
  FreshMachine();
  // Runs as this user id, which is not the test's own, so the destination holds a file that user
  // cannot read.
  constexpr uid_t kNobody = 65534;
  const std::string nobodyHome = "/Users/nobody";
  fs::create_directories(Host(nobodyHome));
  ASSERT_EQ(::chown(Host(nobodyHome).c_str(), kNobody, kNobody), 0);
  Write("/Applications/Tool.app/Contents/secret", "unreadable");
  for (const auto* path : {"/Applications/Tool.app", "/Applications/Tool.app/Contents",
                           "/Applications/Tool.app/Contents/secret"})
    ASSERT_EQ(::chown(Host(path).c_str(), kNobody, kNobody), 0);
  // The secret file loses all permissions, so copying the destination out fails for the
  // unprivileged user.
  fs::permissions(Host("/Applications/Tool.app/Contents/secret"), fs::perms::none);
  // Lets the unprivileged user traverse the sandbox root.
  fs::permissions(root_.Path(), fs::perms(0755));

  // Sets the window's list and keeps a copy for the lambda, which calls the passes directly
  // instead of going through the window.
  const std::string list = Window().fPostCopy = "Tool.app=/Applications/Tool.app";
  EXPECT_TRUE(testsupport::AsUnprivilegedUser([&list] {
    std::vector<std::string> messages;
    CopyCommandPasses::RunPostInstall(list, kTarget, fw::SpecialFolder::UserHome().NativePath(),
                                      [&messages](const std::string& m) { messages.push_back(m); });
    // True only if the pass showed no message and really ran as the user whose home is
    // /Users/nobody.
    return messages.empty() && fw::SpecialFolder::UserHome().NativePath() == "/Users/nobody";
  }));
  auto expected = testsupport::Snapshot(Host(std::string(kTarget) + "/Tool.app"));
  // The destination was copied into in place, with no relay: it holds the product bundle plus the
  // untouched secret, still mode 0000.
  expected["Contents/secret"] = "f 0000 unreadable";
  EXPECT_EQ(testsupport::Snapshot(Host("/Applications/Tool.app")), expected);
  // The relay under the unprivileged user's home left nothing behind.
  EXPECT_TRUE(fs::is_empty(Host(nobodyHome + "/.cache/vornel/T")));
}

}  // namespace
