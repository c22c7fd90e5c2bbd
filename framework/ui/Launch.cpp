#include "framework/ui/Launch.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/base/HostRoot.h"
#include "framework/base/PathNames.h"
#include "framework/base/PropertyList.h"
#include "framework/base/TestHooks.h"
#include "framework/files/BinaryStream.h"
#include "framework/files/ZipHandler.h"
#include "framework/ui/Desktop.h"

namespace fw {
namespace {

bool IsBundle(const FolderItem& item) {
  const std::string name = item.Name();
  return item.Directory() && name.size() > 4 && QString::fromStdString(name).endsWith(".app", Qt::CaseInsensitive);
}

bool IsZipArchive(const FolderItem& item) {
  const std::string name = item.Name();
  return !item.Directory() && name.size() > 4 && QString::fromStdString(name).endsWith(".zip", Qt::CaseInsensitive);
}

bool IsProgram(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

std::filesystem::path RealPath(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path real = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : real;
}

bool IsInside(const std::filesystem::path& item, const std::filesystem::path& folder) {
  const auto [end, rest] = std::mismatch(folder.begin(), folder.end(), item.begin(), item.end());
  return end == folder.end() && rest != item.end();
}

// The programs this process started, each with a process file descriptor, which stays bound to
// that one process (a number reused by a later process does not fool it) and becomes readable
// when it ends.
class StartedPrograms {
 public:
  ~StartedPrograms() { Forget(); }

  bool StillRuns(const std::filesystem::path& program) {
    const auto it = running_.find(program);
    if (it == running_.end()) return false;
    pollfd ended{it->second, POLLIN, 0};
    if (::poll(&ended, 1, 0) == 0) return true;
    ::close(it->second);
    running_.erase(it);
    return false;
  }

  void Add(const std::filesystem::path& program, qint64 pid) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (fd >= 0) running_[program] = fd;
  }

  bool AnyRunsFrom(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> inside;
    for (const auto& [program, fd] : running_)
      if (IsInside(program, folder)) inside.push_back(program);
    return std::any_of(inside.begin(), inside.end(), [this](const auto& program) { return StillRuns(program); });
  }

  void Forget() {
    for (const auto& [program, fd] : running_) ::close(fd);
    running_.clear();
  }

 private:
  std::map<std::filesystem::path, int> running_;
};

StartedPrograms& Started() {
  static StartedPrograms started;
  return started;
}

// Documents and archives handed to a handler, which may still be reading them.
std::vector<std::filesystem::path>& HandedOver() {
  static std::vector<std::filesystem::path> handed;
  return handed;
}

std::function<void(const std::string&)>& BeforeLaunching() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

const testhooks::OnReset kReset([] {
  Started().Forget();
  HandedOver().clear();
  BeforeLaunching() = nullptr;
});

// Detached: the program outlives no handle of ours and is never waited for. No shell and no
// arguments, so nothing in the path is interpreted. A program started here that still runs is
// not started again, as the desktop only brings a running application to the front. False when
// the program could not be started.
bool StartDetached(const std::filesystem::path& path) {
  const std::filesystem::path program = RealPath(path);
  if (Started().StillRuns(program)) return true;
  QProcess process;
  process.setProgram(QString::fromStdString(path.string()));
  process.setArguments({});
  process.setWorkingDirectory(QString::fromStdString(path.parent_path().string()));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("VORNEL_HOST_ROOT", QString::fromStdString(HostRoot::Get().string()));
  process.setProcessEnvironment(environment);
  qint64 pid = 0;
  if (!process.startDetached(&pid)) return false;
  Started().Add(program, pid);
  return true;
}

}  // namespace

std::optional<FolderItem> BundleProgram(const FolderItem& bundle) {
  const FolderItem contents = bundle.Child("Contents");
  std::string name = bundle.Name();
  name.resize(name.size() > 4 ? name.size() - 4 : 0);  // without ".app"
  // A property list over the bound names no program, as one without the key.
  const auto file = BinaryStream::Open(contents.Child("Info.plist"), BinaryStream::Access::Read);
  if (const auto plist = file ? file->ReadWhole(PropertyList::kMaxBytes) : std::nullopt) {
    if (auto named = PropertyList::TopLevelString(*plist, "CFBundleExecutable"); named && !named->empty())
      name = std::move(*named);
  }
  // The name comes from the bundle: it may only pick a program inside Contents/MacOS.
  if (!IsSingleItemName(name)) return std::nullopt;
  return contents.Child("MacOS").Child(name);
}

void BeforeLaunchingForTests(std::function<void(const std::string&)> beforeLaunching) {
  BeforeLaunching() = std::move(beforeLaunching);
}

bool Launch(const FolderItem& item, const std::optional<FileIdentity>& same, Sweep sweep) {
  if (BeforeLaunching()) BeforeLaunching()(item.NativePath());
  if (!item.Exists() || (same && RegularFileIdentityAtPath(item.NativePath()) != same)) return false;
  if (IsBundle(item)) {
    const auto program = BundleProgram(item);
    return program && IsProgram(program->FsPath()) && StartDetached(program->FsPath());
  }
  const bool archive = IsZipArchive(item);
  if (!archive && IsProgram(item.FsPath())) return StartDetached(item.FsPath());
  HandedOver().push_back(RealPath(item.FsPath()));
  if (archive)
    ZipHandler::Open(item, same, sweep);
  else
    OpenWithDefaultHandler(item);
  return true;
}

bool OpenedFromStillInUse(const FolderItem& folder) {
  std::filesystem::path real = RealPath(folder.FsPath());
  if (!real.has_filename()) real = real.parent_path();  // named with a trailing "/"
  const auto& handed = HandedOver();
  const bool anyHanded =
      std::any_of(handed.begin(), handed.end(), [&real](const auto& item) { return IsInside(item, real); });
  return anyHanded || Started().AnyRunsFrom(real);
}

}  // namespace fw
