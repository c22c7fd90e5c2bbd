/*
 * Reads the peak resident size from the VmHWM line of /proc/self/status. ResetPeakMemory lowers
 * that peak to the present size first, and PeakMemoryRise gives the growth since that baseline.
 */
#include "tests/support/PeakMemory.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace testsupport {
namespace {

// The process's peak resident memory in bytes, since the last reset.
uint64_t PeakMemory() {
  std::ifstream status("/proc/self/status");
  const std::string text((std::istreambuf_iterator<char>(status)), std::istreambuf_iterator<char>());
  std::smatch match;
  // Without a VmHWM line the reading is 0; the figure is given in kB, hence the factor 1024.
  if (!std::regex_search(text, match, std::regex(R"(VmHWM:\s+(\d+) kB)"))) return 0;
  return std::stoull(match[1]) * 1024;
}

}  // namespace

uint64_t ResetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return PeakMemory();
}

uint64_t PeakMemoryRise(uint64_t before) {
  const uint64_t peak = PeakMemory();
  return peak > before ? peak - before : 0;
}

}  // namespace testsupport
