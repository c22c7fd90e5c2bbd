// Unscrambling a 64 MiB buffer in place against a plain memcpy of the same size; the
// target is at most twice the memcpy time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "setup/Scrambler.h"

namespace {

// 64 MiB is 67,108,864 bytes. Both benchmarks use this size, so their times per iteration can be
// compared directly.
constexpr size_t kBufferSize = size_t{64} << 20;
constexpr double kTargetRatio = 2.0;

// The baseline copies between two buffers that are filled before timing starts. DoNotOptimize and
// ClobberMemory stop the compiler from dropping the copy, since nothing reads the result.
void BM_Memcpy(benchmark::State& state) {
  const std::string source(kBufferSize, 'x');
  std::string target(kBufferSize, 'y');
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), kBufferSize);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBufferSize));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same buffer is unscrambled in place on every iteration and is never reset, so each pass
// works on the previous pass's output.
void BM_DecryptStr(benchmark::State& state) {
  std::string buffer(kBufferSize, 'x');
  for (auto _ : state) {
    ViewConst::DecryptStr(buffer);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBufferSize));
}
BENCHMARK(BM_DecryptStr)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the time per iteration of each benchmark while printing as usual.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        // Only iteration runs are kept, keyed by function name. Both benchmarks report in
        // milliseconds, so the ratio computed in main has no unit.
        seconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Returns 0 for a name that did not run, and main treats 0 as "left out".
  double Time(const std::string& name) const {
    const auto it = seconds_.find(name);
    return it == seconds_.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double memcpyTime = reporter.Time("BM_Memcpy");
  const double decryptTime = reporter.Time("BM_DecryptStr");
  if (memcpyTime <= 0 || decryptTime <= 0) return 0;  // a filter left one of them out
  // Example: 30 ms unscrambling against 12 ms copying gives 2.5, which is above the target of 2.0,
  // so the line prints MISSED and the process exits with 1.
  const double ratio = decryptTime / memcpyTime;
  std::cout << "DecryptStr / memcpy on 64 MiB: " << ratio << " (target <= " << kTargetRatio << ") "
            << (ratio <= kTargetRatio ? "met" : "MISSED") << "\n";
  return ratio <= kTargetRatio ? 0 : 1;
}
