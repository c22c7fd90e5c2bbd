/*
 * Answers Gestalt-style selector queries. Test answers come first, then "ramm" as physical memory
 * in megabytes, and "sys1" and "sys2" as the major and minor parts of the emulated macOS version.
 * That version is taken from an in-process setting, else VORNEL_HOST_MACOS, else "14.0". The state
 * lives in function-local statics with no locking.
 */
#include "framework/SystemQueries.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <map>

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
  // A version set in the process wins even when it is empty, and then both version parts answer
  // none.
  if (VersionSetInProcess()) return *VersionSetInProcess();
  const char* value = std::getenv("VORNEL_HOST_MACOS");
  return value != nullptr && *value != '\0' ? value : kDefaultMacOSVersion;
}

// Whole decimal number filling the text exactly.
std::optional<int64_t> Number(std::string_view text) {
  int64_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // A partial parse fails: "14a" stops before the end and gives none.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// Component 0 (major) or 1 (minor, 0 when the version names none) of "major[.minor]".
std::optional<int64_t> VersionPart(int part) {
  const std::string version = EmulatedVersion();
  const size_t dot = version.find('.');
  const auto major = Number(std::string_view(version).substr(0, dot));
  // "14" gives minor 0, while "14.2.1" leaves "2.1" for Number, which fails, so both parts answer
  // none.
  const auto minor = dot == std::string::npos ? std::optional<int64_t>(0) : Number(std::string_view(version).substr(dot + 1));
  if (!major || !minor) return std::nullopt;
  return part == 0 ? major : minor;
}

std::optional<int64_t> PhysicalMemoryMB() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return std::nullopt;
  // The product is taken in 64 bits: 4194304 pages of 4096 bytes give 16384.
  return static_cast<int64_t>(pages) * pageSize / (1024 * 1024);
}

std::optional<int64_t> Answer(const std::string& selector) {
  // A stored empty answer makes even a known selector unanswered.
  if (const auto it = TestAnswers().find(selector); it != TestAnswers().end()) return it->second;
  if (selector == "ramm") return PhysicalMemoryMB();
  if (selector == "sys1") return VersionPart(0);
  if (selector == "sys2") return VersionPart(1);
  return std::nullopt;
}

}  // namespace

bool Gestalt(const std::string& selector, int64_t& value) {
  const auto answer = Answer(selector);
  // On no answer, value keeps what the caller had.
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

}  // namespace fw
