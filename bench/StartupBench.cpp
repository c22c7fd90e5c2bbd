/*
 * Measures start-up cost. It writes a temporary bundle whose setup data holds three generated
 * pixel-string images, then repeatedly reads its setup files and converts all three strings into
 * pictures. It reports peak resident memory both as an absolute figure and as growth over the
 * figure taken before any benchmark ran.
 */
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/PixelStringSamples.h"
#include "framework/base/HostRoot.h"
#include "framework/files/FolderItem.h"
#include "setup/InstallSettings.h"
#include "setup/PixelString.h"
#include "setup/SetupFiles.h"
#include "tools/BundleWriter.h"

namespace {

double PeakResidentMB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on this system
}

// Taken before any benchmark runs: what the process holds without the start-up's work.
const double kPeakBeforeMB = PeakResidentMB();

// The field is the pixel string, width and height joined by commas, for example "…,64,64".
std::string ImageField(int64_t width, int64_t height) {
  return benchsamples::BackgroundPixelString(width, height) + "," + std::to_string(width) + "," +
         std::to_string(height);
}

// The start-up's reading of the setup files and building of the picture, logo and
// background, on a bundle with a window-sized background.
void BM_ReadDataAndPictures(benchmark::State& state) {
  // The process id in the folder name keeps concurrent runs from writing into the same folder.
  const auto folder = std::filesystem::temp_directory_path() / ("vornel-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);

  BundleWriter::BundleContents contents;
  contents.dataFields[4] = ImageField(64, 64);
  contents.dataFields[6] = ImageField(64, 64);
  // 396 by 238 pixels is 94,248 pixels, or 565,488 digits before compression. The lower half of
  // that is the gradient, which stays mostly uncompressed.
  contents.dataFields[9] = ImageField(396, 238);
  contents.textFields[2] = "Welcome to the installer.";
  contents.textFields[9] = "Product";
  BundleWriter::WrittenBundle written;
  std::string error;
  // If the bundle cannot be written, the folder is removed and the benchmark is skipped without
  // running any iteration.
  if (!BundleWriter::Write(contents, folder, written, error)) {
    state.SkipWithError(error.c_str());
    std::filesystem::remove_all(folder);
    return;
  }
  const auto executable = fw::GetFolderItem(fw::HostRoot::FromHost(written.executable));

  for (auto _ : state) {
    // Fresh settings on each iteration, so no parsed state carries over between iterations.
    InstallSettings settings;
    if (!SetupFiles::ReadData(executable, settings)) state.SkipWithError("ReadData failed");
    auto picture =
        ViewConst::PixelStringToPicture(settings.fPictureWidth, settings.fPictureHeight, settings.fPicturePixelStr);
    auto logo = ViewConst::PixelStringToPicture(settings.fLogoWidth, settings.fLogoHeight, settings.fLogoPixelStr);
    auto background = ViewConst::PixelStringToPicture(settings.fBackgroundWidth, settings.fBackgroundHeight,
                                                      settings.fBackgroundPixelStr);
    if (!picture || !logo || !background) state.SkipWithError("a picture was not built");
    benchmark::DoNotOptimize(background);
  }

  std::filesystem::remove_all(folder);
  state.counters["peak_RSS_MB"] = PeakResidentMB();
  // The growth subtracts the baseline taken during static initialization, so it leaves out what
  // the process held before the benchmark's work.
  state.counters["peak_RSS_growth_MB"] = PeakResidentMB() - kPeakBeforeMB;
}

BENCHMARK(BM_ReadDataAndPictures)->Unit(benchmark::kMillisecond);

}  // namespace
