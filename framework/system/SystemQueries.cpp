/*
 * Answers Gestalt selectors from three sources in turn: an answer stored for tests under that
 * selector, then the physical memory from sysconf, then a number parsed out of the emulated macOS
 * version. The emulated version is the text set in process, else a non-empty VORNEL_HOST_MACOS,
 * else the default. Both kinds of state live in function-local statics, and a test-reset hook
 * clears them together.
 */
#include "framework/system/SystemQueries.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <map>
#include <vector>

#include "framework/base/TestHooks.h"

namespace fw {
namespace {

constexpr const char* kDefaultMacOSVersion = "14.0";

std::optional<std::string>& VersionSetInProcess() {
  static std::optional<std::string> version;
  return version;
}

std::map<std::string, std::optional<int64_t>>& TestAnswers() {
  static std::map<std::string, std::optional<int64_t>> answers;
  return answers;
}

std::string EmulatedVersion() {
  if (VersionSetInProcess()) return *VersionSetInProcess();
  const char* value = std::getenv("VORNEL_HOST_MACOS");
  return value != nullptr && *value != '\0' ? value : kDefaultMacOSVersion;
}

// Whole decimal number filling the text exactly.
std::optional<int64_t> Number(std::string_view text) {
  int64_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The text must be used up exactly: "14" gives 14, while "14a" fails because parsing stops
  // before 'a', and "" fails as well; a leading '-' is accepted by from_chars.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// The numbers of "major[.minor[.patch]]"; none when the text is not of that form.
std::optional<std::vector<int64_t>> VersionNumbers(std::string_view version) {
  std::vector<int64_t> numbers;
  for (;;) {
    const size_t dot = version.find('.');
    const auto number = Number(version.substr(0, dot));
    if (!number || numbers.size() == 3) return std::nullopt;
    numbers.push_back(*number);
    if (dot == std::string_view::npos) return numbers;
    version.remove_prefix(dot + 1);
  }
}

// Component 0 (major) or 1 (minor, 0 when the version names none) of the emulated release.
std::optional<int64_t> VersionPart(size_t part) {
  const auto numbers = VersionNumbers(EmulatedVersion());
  if (!numbers) return std::nullopt;
  // A version with no minor part, such as "14", gives major 14 and minor 0.
  return part < numbers->size() ? (*numbers)[part] : 0;
}

std::optional<int64_t> PhysicalMemoryMB() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return std::nullopt;
  // The product is taken in 64 bits before dividing: 4194304 pages of 4096 bytes give 16384 MB.
  return static_cast<int64_t>(pages) * pageSize / (1024 * 1024);
}

std::optional<int64_t> Answer(const std::string& selector) {
  // A stored test answer wins over the real one, and a stored empty answer makes the query fail.
  if (const auto it = TestAnswers().find(selector); it != TestAnswers().end()) return it->second;
  if (selector == "ramm") return PhysicalMemoryMB();
  if (selector == "sys1") return VersionPart(0);
  if (selector == "sys2") return VersionPart(1);
  return std::nullopt;
}

}  // namespace

bool Gestalt(const std::string& selector, int64_t& value) {
  const auto answer = Answer(selector);
  // On failure the caller's value is left as it was.
  if (answer) value = *answer;
  return answer.has_value();
}

void SetEmulatedMacOSVersion(const std::string& version) { VersionSetInProcess() = version; }

void SetGestaltAnswerForTests(const std::string& selector, std::optional<int64_t> answer) {
  TestAnswers()[selector] = answer;
}

void ResetSystemQueriesForTests() {
  TestAnswers().clear();
  VersionSetInProcess().reset();
}

namespace {
// Constructed at static initialisation, this registers the reset with the test hooks.
const testhooks::OnReset kReset([] { ResetSystemQueriesForTests(); });
}  // namespace

}  // namespace fw
