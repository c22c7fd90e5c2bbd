// A quit requested in any window or wait of the install run ends the run there: the disk holds
// what the steps before it completed, and nothing is opened in the browser.
#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/TestHooks.h"
#include "framework/base/Ticks.h"
#include "framework/files/SpecialFolder.h"
#include "framework/ui/Application.h"
#include "install/SplitSetup.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/HttpServers.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempFolder.h"
#include "tests/window/InstallerTest.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;
using User = testsupport::ScriptedUser;

// Where the run may stop; each window is answered as a person going on would, up to the one
// where the quit comes.
enum class At {
  Notes,
  Agreement,
  Choice,
  Options,
  FolderDialog,
  ReplaceQuestion,
  NextDisc,
  Unpacking,
  Download,
  ReleaseNotes,
  Never
};

struct QuitCase {
  std::string name;
  At at;
  std::function<void(User&)> quit;  // how the quit comes in that window
  Files disk;                       // the files of the disk that holds the installer, afterwards
  bool bothOptions = false;         // the second option, from the bundle, ticked after the downloaded one
};

void PrintTo(const QuitCase& c, std::ostream* out) { *out << c.name; }

// Ctrl+Q typed in the window. No key reaches the application's menu in the folder dialog, the
// next-disc question's message box or the invisible download wait: there the quit request comes
// from outside the window.
void CtrlQ(User& user) { user.QuitKeys(); }

// The downloaded option's one file: incompressible, so that its archive has the least length of a
// download.
std::string Extras() {
  std::string bytes(20000, '\0');
  uint32_t seed = 12345;
  for (char& ch : bytes) ch = static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
  return bytes;
}

const Files kBefore = {{"pre.txt", "pre"}, {"Product/readme.txt", "old"}};
Files With(Files more) {
  more.insert(kBefore.begin(), kBefore.end());
  return more;
}
const Files kPreInstalled = With({{"pre-copied.txt", "pre"}});

class QuitDuringRun : public installtest::InstallerTest, public testing::WithParamInterface<QuitCase> {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    fw::RecordDesktopForTests(true);
    // Waits pass at once: every look at the clock moves it on a tick. The quit in the unpacking
    // wait comes at its first look, with the progress bar up.
    fw::SetTestClock(
        [this] {
          if (quitInTheUnpacking_ && Window().ProgressBar1().Visible()) fw::Quit(0);
          return clock_++;
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    sources_.Write("Product/readme.txt", "new");
    sources_.Write("basic/basic.txt", "basic");
    sources_.Write("more/more.txt", "more");
    testsupport::WriteZip(sources_.Path() / "extras.zip", {{"extras.txt", testsupport::ZipEntry::File, Extras()}});
    server_.Serve("/files/extras.zip", testsupport::ReadFile(sources_.Path() / "extras.zip"));

    BundleWriter::BundleContents contents;
    contents.dataFields = {{2, "0"}, {7, "1"}};  // the folder picked, an existing one replaced after the question
    contents.textFields = {{7, "Product"},
                           {27, "Read me"},
                           {1, "The terms."},
                           {28, "Thanks"},
                           {26, "https://127.0.0.1/done"},
                           {29, "preinstallcopy=/Volumes/Disk/pre.txt;/Volumes/Disk/pre-copied.txt|"
                                "readme.txt=/Volumes/Disk/post-copied.txt"}};
    contents.payload = sources_.Path() / "Product";
    contents.choices = {{"Basic", "basic.zip", "Product", "", sources_.Path() / "basic"}};
    contents.options = {{"Extras", server_.Url("/files/extras.zip"), "Product", "", {}},
                        {"More", "more.zip", "Product", "", sources_.Path() / "more"}};
    // The next-disc question comes only in a split setup's relocated copy, its last part missing
    // from the disc.
    const bool split = GetParam().at == At::NextDisc;
    if (split) contents.payloadParts = 2;
    WriteInstaller(contents);
    if (split) RunTheRelocatedCopy();
    for (const auto& [path, bytes] : kBefore) {
      fs::create_directories(Host(installtest::kDisk + path).parent_path());
      testsupport::WriteBytes(Host(installtest::kDisk + path), bytes);
    }
    Window().Show();
  }

  void RunTheRelocatedCopy() {
    fs::remove(Host(installtest::kDisk + "Data#End"));
    const std::string temporary = fw::SpecialFolder::Temporary().NativePath() + "/";
    const auto copy = SplitSetup::Relocate(installtest::kInstaller, temporary, 1234);
    ASSERT_TRUE(copy.copied);
    fw::SetExecutableFileForTests(copy.copyPath + "/Contents/MacOS/Setup");
    ASSERT_TRUE(Window().ReadData());
  }

  // The files of the installer's disk, the installer itself left out.
  Files Disk() const {
    Files files;
    for (const auto& [path, item] : testsupport::Snapshot(Host(installtest::kDisk)))
      if (!path.starts_with("Setup.app") && item.starts_with("f ")) files[path] = item.substr(item.find(' ', 2) + 1);
    return files;
  }

  testsupport::TempFolder sources_;
  testsupport::HttpServer server_;
  std::atomic<int64_t> clock_{0};
  bool quitInTheUnpacking_ = false;
};

TEST_P(QuitDuringRun, EndsTheRunWithWhatTheStepsBeforeCompleted) {
  const QuitCase& c = GetParam();
  User user;
  const auto step = [&](At at, const std::function<void(User&)>& goOn) { (c.at == at ? c.quit : goOn)(user); };
  const auto stops = [&](At at) { return c.at == at; };
  [&] {
    step(At::Notes, [](User& u) { u.Press("OKBtn"); });
    if (stops(At::Notes)) return;
    step(At::Agreement, [](User& u) { u.Press("OKBtn"); });
    if (stops(At::Agreement)) return;
    step(At::Choice, [](User& u) { u.Press("ContinueBtn"); });
    if (stops(At::Choice)) return;
    step(At::Options, [&c](User& u) {
      u.Press("OptionCheckBox", 0);
      if (c.bothOptions) u.Press("OptionCheckBox", 1);
      u.Press("ContinueBtn");
    });
    if (stops(At::Options)) return;
    if (stops(At::FolderDialog)) {
      user.ThenInFolderDialog([](fw::SelectFolderDialog&) { fw::Quit(0); });
      return;
    }
    user.PickFolder("/Volumes/Disk");
    step(At::ReplaceQuestion, [](User& u) { u.Press("OKBtn"); });
    if (stops(At::ReplaceQuestion)) return;
    if (stops(At::NextDisc)) {
      user.Then([](fw::Window&) { fw::Quit(0); });
      return;
    }
    quitInTheUnpacking_ = stops(At::Unpacking);
    if (quitInTheUnpacking_) return;
    if (stops(At::Download)) {
      user.Wait([](fw::Window&) { fw::Quit(0); });
      return;
    }
    user.Wait();
    step(At::ReleaseNotes, [](User& u) { u.Press("OKBtn"); });
  }();

  testsupport::PressControl(Window(), "InstallBtn");

  EXPECT_TRUE(fw::QuitRequested());
  EXPECT_EQ(fw::QuitCode(), 0);
  EXPECT_EQ(Disk(), c.disk);
  if (c.at == At::Never) {
    EXPECT_EQ(fw::RecordedDesktop().openedURLs, std::vector<std::string>{"https://127.0.0.1/done"});
  } else {
    EXPECT_EQ(fw::RecordedDesktop().openedURLs, std::vector<std::string>{});
  }
}

// The product with its post-install copy and the choice; then the option.
const Files kInstalled = With({{"pre-copied.txt", "pre"},
                               {"Product/readme.txt", "new"},
                               {"post-copied.txt", "new"},
                               {"Product/basic.txt", "basic"}});
Files WithExtras() {
  Files files = kInstalled;
  files["Product/extras.txt"] = Extras();
  return files;
}
Files WithExtrasAndMore() {
  Files files = WithExtras();
  files["Product/more.txt"] = "more";
  return files;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, QuitDuringRun,
    testing::Values(QuitCase{"Notes", At::Notes, CtrlQ, kBefore},
                    QuitCase{"Agreement", At::Agreement, CtrlQ, kBefore},
                    QuitCase{"Choice", At::Choice, CtrlQ, kBefore},
                    QuitCase{"Options", At::Options, CtrlQ, kBefore},
                    QuitCase{"FolderDialog", At::FolderDialog, {}, kPreInstalled},
                    QuitCase{"ReplaceQuestion", At::ReplaceQuestion, CtrlQ, kPreInstalled},
                    // The joining ends, and the installation that was there comes back.
                    QuitCase{"NextDiscQuestion", At::NextDisc, {}, kPreInstalled},
                    // The unpacking ends, and the installation that was there comes back.
                    QuitCase{"UnpackingWait", At::Unpacking, {}, kPreInstalled},
                    QuitCase{"DownloadWait", At::Download, {}, kInstalled},
                    // The option after the one whose download the quit ends is not installed.
                    QuitCase{"DownloadWaitOfTheFirstOfTwoOptions", At::Download, {}, kInstalled, true},
                    QuitCase{"ReleaseNotes", At::ReleaseNotes, CtrlQ, WithExtras()},
                    QuitCase{"NoQuitInstallsEverything", At::Never, {}, WithExtras()},
                    // What the quit in the first of two options' download keeps out.
                    QuitCase{"NoQuitInstallsBothOptions", At::Never, {}, WithExtrasAndMore(), true}),
    [](const testing::TestParamInfo<QuitCase>& param) { return param.param.name; });

}  // namespace
