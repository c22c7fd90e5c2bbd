// payload-bench: the payload step's hot paths, for bench/payload-install.sh.
//   payload-bench install ROOT            the Install button's run on the bundle
//                                         ROOT/Volumes/Disk/Setup.app, headless, to the quit
//   payload-bench unzip ARCHIVE           the zip handler alone: ARCHIVE unpacked beside itself
//   payload-bench outlast FOLDER MIB      an unpacking of MIB MiB that outlasts its estimate:
//                                         prints how long the wait went on after its end (an upper
//                                         bound, said on stderr, when no poll saw that end first)
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/App.h"
#include "framework/base/HostRoot.h"
#include "framework/base/TestHooks.h"
#include "framework/files/ZipHandler.h"
#include "framework/ui/Application.h"
#include "framework/ui/Launch.h"
#include "framework/ui/ModalSeam.h"
#include "framework/ui/Platform.h"
#include "framework/ui/Window.h"
#include "install/PayloadStep.h"
#include "library/Globals.h"
#include "tools/ZipWriter.h"
#include "window/MorvexWindow.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// No modal is expected: one that comes is reported and closed, and the run counts as failed.
bool gUnexpectedModal = false;

void StartInstaller(const fs::path& root) {
  fw::HostRoot::Set(root);
  fw::ModalSeam::SetDriver([](fw::Window& window, bool) {
    std::cerr << "unexpected modal: " << window.Title() << "\n";
    gUnexpectedModal = true;
    return false;
  });
  App::Instance();
  GlobalsLm::LmAppInit();
  ViewConst::gIgnoreTranslocationError = true;
  fw::SetExecutableFileForTests("/Volumes/Disk/Setup.app/Contents/MacOS/Setup");
}

int Install(const fs::path& root) {
  StartInstaller(root);
  MorvexWindow& window = MorvexWindow::Instance();
  if (!window.ReadData()) return 1;
  window.InstallBtn_Action(window.InstallBtn());
  return gUnexpectedModal || !fw::QuitRequested() ? 1 : 0;
}

int Unzip(const std::string& archive) {
  const auto outcome = fw::ZipHandler::UnpackBeside(fw::FolderItem(archive));
  if (!outcome.succeeded) std::cerr << outcome.error << "\n";
  return outcome.succeeded ? 0 : 1;
}

// Zeros compress a thousandfold: a small archive, so a short estimate, and a long unpacking.
int Outlast(const fs::path& folder, int64_t mebibytes) {
  const fs::path content = folder / "content";
  fs::create_directories(content / "Product");
  {
    std::ofstream zeros(content / "Product/zeros", std::ios::binary);
    const std::vector<char> block(1 << 20, '\0');
    for (int64_t i = 0; i < mebibytes; ++i) zeros.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  fs::create_directories(folder / "root/Applications");
  std::string error;
  if (!ZipWriter::ZipFolderContents(content, folder / "root/Applications/Product.zip", error)) {
    std::cerr << error << "\n";
    return 1;
  }
  fs::remove_all(content);
  StartInstaller(folder / "root");
  MorvexWindow& window = MorvexWindow::Instance();
  const fw::FolderItem archive("/Applications/Product.zip");
  const int64_t estimate = PayloadStep::UnpackingTicks(static_cast<uint64_t>(archive.Length()), false);

  // The watcher notes the first poll that saw the unpacking finished, and the last that did not; the wait
  // may return between two polls, and then only the second is known.
  std::atomic<bool> waiting = true;
  const auto start = Clock::now();
  Clock::time_point finished{};
  Clock::time_point lastUnfinished = start;
  std::thread watcher([&] {
    while (waiting) {
      const auto polled = Clock::now();
      const auto outcome = fw::ZipHandler::Latest(archive);
      if (outcome && outcome->finished) {
        finished = Clock::now();
        return;
      }
      lastUnfinished = polled;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  fw::Launch(archive);
  window.ZipFileProcess(archive.NativePath(), archive);
  const auto returned = Clock::now();
  waiting = false;
  watcher.join();
  const auto outcome = fw::ZipHandler::Latest(archive);
  if (!outcome || !outcome->succeeded) {
    std::cerr << "the unpacking did not succeed\n";
    return 1;
  }
  if (finished == Clock::time_point{}) {
    std::cerr << "the wait returned before a poll saw the unpacking end: the time after it is an upper bound\n";
    finished = lastUnfinished;
  }
  const double unpacking = std::chrono::duration<double>(finished - start).count();
  const double after = std::chrono::duration<double>(returned - finished).count();
  std::printf("%.3f %.3f %.3f\n", static_cast<double>(estimate) / 60, unpacking, after);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string command = args.empty() ? "" : args[0];
  if (command == "unzip" && args.size() == 2) return Unzip(args[1]);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);  // no window is shown
  fw::Platform platform(argv[0]);
  if (command == "install" && args.size() == 2) return Install(args[1]);
  if (command == "outlast" && args.size() == 3) return Outlast(args[1], std::stoll(args[2]));
  std::cerr << "usage: payload-bench install ROOT | unzip ARCHIVE | outlast FOLDER MIB\n";
  return 2;
}
