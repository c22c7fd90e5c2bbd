#include "tests/support/FuseMounts.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "tests/support/SmallDisk.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;

constexpr off_t kExfatBytes = off_t{64} << 20;
// How often the mount, or the end of its programs, is looked for, 10 ms apart, before they count as stuck.
constexpr int kLooks = 3000;
constexpr useconds_t kLookMicroseconds = 10000;

std::string Failure(const std::string& what) { return what + ": " + std::strerror(errno); }

// The program `name` on the PATH, or in the system's own folders, where the tools that make and
// mount file systems lie; none when it is nowhere.
std::optional<std::string> FindProgram(const std::string& name) {
  if (name.front() == '/') return ::access(name.c_str(), X_OK) == 0 ? std::optional(name) : std::nullopt;
  const char* path = std::getenv("PATH");
  std::istringstream folders(std::string(path != nullptr ? path : "") + ":/usr/sbin:/sbin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/" + name;
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// The full paths of the programs `names` (FindProgram) that the mount `what` needs; none, with `why`
// naming the first one missing, when one is.
std::optional<std::vector<std::string>> FindPrograms(const std::vector<std::string>& names, const std::string& what,
                                                     std::string& why) {
  std::vector<std::string> found;
  for (const std::string& name : names) {
    const auto program = FindProgram(name);
    if (!program) {
      why = "no " + what + " mount: " + name + " is missing";
      return std::nullopt;
    }
    found.push_back(*program);
  }
  return found;
}

// Starts the program args[0] (a full path) with `in` and `out` as its standard input and output
// (/dev/null where -1) and no standard error; it is killed when the test ends. None when no process
// can be made.
std::optional<pid_t> Start(std::vector<std::string> args, int in, int out) {
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid > 0) return pid;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);
  const int quiet = ::open("/dev/null", O_RDWR);
  ::dup2(in >= 0 ? in : quiet, STDIN_FILENO);
  ::dup2(out >= 0 ? out : quiet, STDOUT_FILENO);
  ::dup2(quiet, STDERR_FILENO);
  // Nothing else of the test's: a descriptor into another mount would keep that one from going.
  ::close_range(3, ~0U, 0);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

int Reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

bool IsMountPoint(const fs::path& at) {
  std::ifstream mounts("/proc/self/mountinfo");
  for (std::string line; std::getline(mounts, line);) {
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i < 5; ++i) fields >> field;
    if (field == at.string()) return true;
  }
  return false;
}

}  // namespace

FuseMount::FuseMount(Kind kind, fs::path source, fs::path at) : at_(std::move(at)) {
  if (const auto failure = PrivateMountNamespaceFailure()) {
    Lacks("no FUSE mount: " + *failure);
  } else if (::access("/dev/fuse", R_OK | W_OK) != 0) {
    Lacks(Failure("no FUSE mount: /dev/fuse cannot be used"));
  } else {
    // As /proc/self/mountinfo names the mount point.
    std::error_code error;
    if (auto canonical = fs::canonical(at_, error); !error) at_ = std::move(canonical);
    if (kind == Sshfs) MountSshfs(source);
    if (kind == Exfat) MountExfat(source);
    if (kind == BindfsChmodDenied) MountBindfs(source);
  }
}

FuseMount::~FuseMount() {
  // Unmounted, a FUSE program ends by itself, and sftp-server with it. One that does not (something
  // still holds the mount, which was then only detached), or whose mount failed, is ended.
  const bool unmounted = mounted_ && (::umount2(at_.c_str(), 0) == 0 || ::umount2(at_.c_str(), MNT_DETACH) == 0);
  for (int look = 0; unmounted && look < kLooks && !programs_.empty(); ++look) {
    ReapEnded();
    ::usleep(kLookMicroseconds);
  }
  for (const pid_t pid : programs_) ::kill(pid, SIGKILL);
  for (const pid_t pid : programs_) Reap(pid);
}

void FuseMount::MountSshfs(const fs::path& served) {
  const auto programs = FindPrograms({"sshfs", "/usr/lib/openssh/sftp-server"}, "sshfs", why_);
  if (!programs) return Lacks(why_);
  const std::string& sshfs = (*programs)[0];
  const std::string& server = (*programs)[1];
  int toSshfs[2];
  int toServer[2];
  if (::pipe2(toSshfs, O_CLOEXEC) != 0 || ::pipe2(toServer, O_CLOEXEC) != 0) {
    why_ = Failure("no sshfs mount: no pipe");
    return;
  }
  Launch({server}, toServer[0], toSshfs[1]);
  Launch({sshfs, "-o", "passive", "-f", ":" + fs::absolute(served).string(), at_.string()}, toSshfs[0], toServer[1]);
  for (const int end : {toSshfs[0], toSshfs[1], toServer[0], toServer[1]}) ::close(end);
  AwaitMount();
}

void FuseMount::MountExfat(const fs::path& image) {
  const auto programs = FindPrograms({"mkfs.exfat", "mount.exfat-fuse"}, "exFAT", why_);
  if (!programs) return Lacks(why_);
  const std::string& make = (*programs)[0];
  const std::string& mount = (*programs)[1];
  const fw::UniqueFd file(::open(image.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!file.Valid() || ::ftruncate(file.Get(), kExfatBytes) != 0) {
    why_ = Failure("no exFAT mount: no image at " + image.string());
    return;
  }
  const auto making = Start({make, image.string()}, -1, -1);
  const int made = making ? Reap(*making) : -1;
  if (!making || !WIFEXITED(made) || WEXITSTATUS(made) != 0) {
    why_ = "no exFAT mount: mkfs.exfat failed on " + image.string();
    return;
  }
  const fw::UniqueFd control(::open("/dev/loop-control", O_RDWR | O_CLOEXEC));
  if (!control.Valid()) return Lacks(Failure("no exFAT mount: no /dev/loop-control"));
  // Another process may take the device it was told is free first: then the next one.
  std::string device;
  for (int attempt = 0; attempt < 8 && !loop_.Valid(); ++attempt) {
    const int number = ::ioctl(control.Get(), LOOP_CTL_GET_FREE);
    if (number < 0) return Lacks(Failure("no exFAT mount: no free loop device"));
    device = "/dev/loop" + std::to_string(number);
    fw::UniqueFd loop(::open(device.c_str(), O_RDWR | O_CLOEXEC));
    loop_config config{};
    config.fd = static_cast<uint32_t>(file.Get());
    // Detached by the system as soon as no one holds it open, however the test ends.
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    if (loop.Valid() && ::ioctl(loop.Get(), LOOP_CONFIGURE, &config) == 0) loop_ = std::move(loop);
  }
  if (!loop_.Valid()) {
    why_ = Failure("no exFAT mount: no loop device could be set up");
    return;
  }
  // -d keeps it in the foreground, a child of the test, its debug output going nowhere.
  Launch({mount, "-d", "-o", "uid=0,gid=0,umask=022", device, at_.string()}, -1, -1);
  AwaitMount();
}

void FuseMount::MountBindfs(const fs::path& mirrored) {
  const auto programs = FindPrograms({"bindfs"}, "bindfs", why_);
  if (!programs) return Lacks(why_);
  Launch({programs->front(), "-f", "--chmod-deny", fs::absolute(mirrored).string(), at_.string()}, -1, -1);
  AwaitMount();
}

void FuseMount::Lacks(std::string why) {
  lacking_ = true;
  why_ = std::move(why);
}

const char* FuseMount::Name(Kind kind) {
  switch (kind) {
    case Sshfs: return "Sshfs";
    case Exfat: return "Exfat";
    case BindfsChmodDenied: return "Bindfs";
  }
  return "";
}

void FuseMount::Launch(std::vector<std::string> args, int in, int out) {
  if (const auto pid = Start(std::move(args), in, out)) programs_.push_back(*pid);
}

std::optional<int> FuseMount::ReapEnded() {
  for (const pid_t pid : programs_) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != pid) continue;
    std::erase(programs_, pid);
    return status;
  }
  return std::nullopt;
}

void FuseMount::AwaitMount() {
  for (int look = 0; look < kLooks; ++look) {
    if (IsMountPoint(at_)) {
      mounted_ = true;
      return;
    }
    if (const auto status = ReapEnded()) {
      why_ = "no FUSE mount at " + at_.string() + ": a program it needs ended (status " + std::to_string(*status) + ")";
      return;
    }
    ::usleep(kLookMicroseconds);
  }
  why_ = "no FUSE mount at " + at_.string() + ": it never appeared";
}

}  // namespace testsupport
