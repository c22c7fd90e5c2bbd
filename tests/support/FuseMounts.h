#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/UniqueFd.h"

namespace testsupport {

// A real FUSE file system for a test that needs one's own behaviour, mounted on an existing empty
// folder and unmounted again at the end:
// - Sshfs: the folder `source` served over SFTP by sshfs in passive mode, talking through two pipes
//   to a local sftp-server: no daemon, no network, sshfs's own caches as they come.
// - Exfat: a new 64 MiB exFAT file system in the image file `source` (made there), on a free loop
//   device, mounted by exfat-fuse as root's with umask 022; it keeps no modes of its own.
// - BindfsChmodDenied: the folder `source` mirrored by bindfs, which shows the modes its items keep
//   there and refuses every change of mode (EPERM).
//
// As SmallDisk's, the mount is made in the test process's private mount namespace, and its programs
// are children of the test that the system kills should the test die. Close what the test opened on
// the mount before the end: a program that does not end once its mount is gone (something still
// held it, so it was only detached) is killed after a while. Where the machine lacks
// something (that namespace, /dev/fuse, a program, a free loop device) or the mount fails,
// Mounted() is false and Why() tells why; the test skips only where the machine lacks something, and
// fails where the mount itself failed:
//
//   testsupport::FuseMount share(testsupport::FuseMount::Sshfs, served, mountPoint);
//   REQUIRE_FUSE_MOUNT(share);
class FuseMount {
 public:
  enum Kind { Sshfs, Exfat, BindfsChmodDenied };
  FuseMount(Kind kind, std::filesystem::path source, std::filesystem::path at);
  ~FuseMount();
  FuseMount(const FuseMount&) = delete;
  FuseMount& operator=(const FuseMount&) = delete;

  bool Mounted() const { return mounted_; }
  // Not mounted because the machine lacks something the mount needs.
  bool Lacking() const { return lacking_; }
  const std::string& Why() const { return why_; }
  // The kind's name, for a test's parameter.
  static const char* Name(Kind kind);

 private:
  void MountSshfs(const std::filesystem::path& served);
  void MountExfat(const std::filesystem::path& image);
  void MountBindfs(const std::filesystem::path& mirrored);
  // Starts a program of the mount (a full path), a child that the system kills should the test die.
  void Launch(std::vector<std::string> args, int in, int out);
  // The status of one of the programs that has ended, which is reaped and forgotten; none while all run.
  std::optional<int> ReapEnded();
  // Waits until the mount stands at `at_`, or one of the programs has ended without it.
  void AwaitMount();
  // Not mounted for want of what `why` names.
  void Lacks(std::string why);

  std::filesystem::path at_;
  std::vector<pid_t> programs_;
  fw::UniqueFd loop_;  // the loop device, which lets go of the image once closed by everyone
  bool mounted_ = false;
  bool lacking_ = false;
  std::string why_;
};

}  // namespace testsupport

// In a test's body: skips the test where the machine lacks what the FuseMount `mount` needs, and
// fails it where the mount failed.
#define REQUIRE_FUSE_MOUNT(mount)                           \
  do {                                                      \
    if (!(mount).Mounted()) {                               \
      if ((mount).Lacking()) GTEST_SKIP() << (mount).Why(); \
      FAIL() << (mount).Why();                              \
    }                                                       \
  } while (false)
