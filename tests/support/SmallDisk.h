#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace testsupport {

// A small disk for a test that needs a write to meet a full disk for real: a tmpfs of a given
// size mounted on an existing empty folder, unmounted again at the end.
//
// The mount is made in a mount namespace private to the test process, which the test main
// enters before anything else runs (EnterPrivateMountNamespace): no other process sees it and
// none is left behind, even after a crash. ctest runs every test case in a process of its own.
// Where the namespace could not be entered (not root, or a sandbox that forbids unshare), or
// the mount fails, Mounted() is false and Why() tells why; the test skips with that reason:
//
//   testsupport::SmallDisk disk(folder, 4 << 20);
//   if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
//   ... fill it (LeaveFree), then let the code under test write ...
class SmallDisk {
 public:
  // Whether a program on the disk may be started; a disk mounted noexec refuses it.
  enum class Programs { Start, Refused };
  SmallDisk(std::filesystem::path folder, uint64_t bytes, Programs programs = Programs::Start);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }

  // The bytes a new file can still take.
  uint64_t FreeBytes() const;
  // Takes space with a hidden filler file (".filler" at the top) until `bytes`, rounded down
  // to whole pages, are free; false when less is free already.
  bool LeaveFree(uint64_t bytes) const;

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  std::string why_;
};

// Moves this process into a mount namespace of its own whose mounts propagate nowhere. It
// must run while the process has a single thread; the test main calls it first thing. A
// failure is kept for SmallDisk to report.
void EnterPrivateMountNamespace();

// Why this process has no such namespace, for a test that mounts something else; none when it has.
std::optional<std::string> PrivateMountNamespaceFailure();

}  // namespace testsupport
