#include <benchmark/benchmark.h>

#include "bench/PixelStringSamples.h"
#include "setup/PixelString.h"

namespace {

// Expansion of the groups and conversion of the digits into a picture, per megabyte of
// expanded text (six digits per pixel). The large picture stays below the expansion limit.
void BM_PixelStringToPicture(benchmark::State& state) {
  const int64_t width = state.range(0);
  const int64_t height = state.range(1);
  const std::string stored = benchsamples::BackgroundPixelString(width, height);
  for (auto _ : state) {
    auto picture = ViewConst::PixelStringToPicture(width, height, stored);
    if (!picture) state.SkipWithError("no picture");
    benchmark::DoNotOptimize(picture);
  }
  const double expandedMB = static_cast<double>(width * height * 6) / 1e6;
  state.counters["expanded_MB/s"] = benchmark::Counter(expandedMB, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["stored_MB"] = static_cast<double>(stored.size()) / 1e6;
}

BENCHMARK(BM_PixelStringToPicture)->Args({396, 238})->Args({2560, 1600})->Unit(benchmark::kMillisecond);

}  // namespace
