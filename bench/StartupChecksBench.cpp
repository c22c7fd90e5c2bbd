// The minimum-system check on setup fields of 200 MB (target: under a second), beside one
// pass of memchr over the same field for scale.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "install/MinimumSystem.h"

namespace {

constexpr size_t kFieldSize = 200'000'000;

// Starts like a token, so the comparison cannot stop at the first character.
const std::string& LargeField() {
  static const std::string field = "MacOS10.1" + std::string(kFieldSize, '3');
  return field;
}

void BM_MinimumSystemCheckOnLargeFields(benchmark::State& state) {
  const std::string& field = LargeField();
  for (auto _ : state) {
    const auto unmet = MinimumSystem::UnmetRequirements(field, field, MinimumSystem::QueryMachine());
    benchmark::DoNotOptimize(unmet);
  }
}
BENCHMARK(BM_MinimumSystemCheckOnLargeFields)->Unit(benchmark::kMillisecond);

void BM_MemchrOverTheField(benchmark::State& state) {
  const std::string& field = LargeField();
  for (auto _ : state) benchmark::DoNotOptimize(std::memchr(field.data(), 'z', field.size()));
}
BENCHMARK(BM_MemchrOverTheField)->Unit(benchmark::kMillisecond);

}  // namespace
