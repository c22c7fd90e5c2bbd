#include "framework/files/ZipHandler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "framework/base/TestHooks.h"
#include "framework/base/UniqueFd.h"
#include "framework/files/ExclusiveCreate.h"
#include "framework/files/FileTree.h"
#include "framework/files/Leftovers.h"
#include "framework/files/ZipExpansion.h"

namespace fs = std::filesystem;

namespace fw {
namespace {

using ZipHandler::Outcome;

// Far more than a folder ever holds of one name; the bound only keeps a loop finite.
constexpr int kNameAttempts = 10000;

std::function<void()>& SlowDown() {
  static std::function<void()> f;
  return f;
}

// The folder the unpacking expands into inside the staging folder. With several top-level items it is
// what is placed; with one, that item is moved out of it.
constexpr char kUnpacked[] = "unpacked";

std::string ArchiveStem(const std::string& name) {
  constexpr size_t kExtension = 4;  // ".zip", in any letter case
  return name.size() > kExtension ? name.substr(0, name.size() - kExtension) : name;
}

// What failed, with the reason errno gives; errno is read before anything else may change it.
std::string Why(const std::string& what) {
  const int error = errno;
  return what + ": " + std::strerror(error);
}

// One unpacking: everything its worker uses, handed over when it starts, so that the worker reads
// nothing the main thread may set (neither the host root nor a test hook). Its folders are used
// through their descriptors, never found again by their names.
struct Unpacking {
  UniqueFd archive;  // opened once
  std::string archiveName;
  UniqueFd folder;         // the archive's folder, opened once
  std::string folderPath;  // its path text
  std::string stagingName;
  std::optional<InUseMark> staging;  // the hidden folder beside the archive, open and marked
  std::optional<ItemRecords> records;
  std::optional<ItemIdentity> stagingItem;  // as recorded
  std::function<void()> beforePlacing;
};

int StagingFd(const Unpacking& unpacking) { return unpacking.staging->Descriptor(); }

Outcome Failed(std::string error) { return {true, false, "", std::nullopt, std::move(error)}; }

// The staging folder goes, through its descriptor, and then its record.
void RemoveStaging(const Unpacking& unpacking) {
  if (RemoveOpenFolder(unpacking.folder.Get(), unpacking.stagingName, StagingFd(unpacking)) && unpacking.records &&
      unpacking.stagingItem)
    unpacking.records->Drop(*unpacking.stagingItem);
}

// A failed unpacking leaves nothing of its own behind.
Outcome FailedAfterStaging(const Unpacking& unpacking, std::string error) {
  RemoveStaging(unpacking);
  return Failed(std::move(error));
}

// The archive's file, opened without waiting on a FIFO; with `same`, only while it is that file.
UniqueFd OpenArchive(const FolderItem& archive, const std::optional<FileIdentity>& same) {
  UniqueFd file(::open(archive.FsPath().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (same ? O_NOFOLLOW : 0)));
  struct stat info {};
  if (!file.Valid() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      (same && IdentityFrom(info) != *same))
    return UniqueFd();
  return file;
}

// Checks the archive and makes the staging folder; an outcome when that already fails.
std::optional<Outcome> Prepare(const FolderItem& archive, const std::optional<FileIdentity>& same, Sweep sweep,
                               Unpacking& unpacking) {
  const auto parent = archive.Parent();
  UniqueFd file = OpenArchive(archive, same);
  if (!parent || !file.Valid()) return Failed("no archive at " + archive.NativePath());
  UniqueFd folder = OpenFolder(parent->FsPath());
  if (!folder.Valid()) return Failed(Why("cannot open " + parent->NativePath()));
  // Hidden, and never an item that someone else made. A killed run's staging folders go first.
  const NameForAttempt stagingName = NumberedName("." + archive.Name() + ".unpacking", "");
  RemoveLeftoversAt(folder.Get(), NewItemKind::Folder, stagingName, kNameAttempts, MadeFor::Staging, sweep);
  auto records = ItemRecords::Open();
  auto staging = MakeMarked(folder.Get(), parent->NativePath(), NewItemKind::Folder, stagingName, kNameAttempts,
                            {records ? &*records : nullptr, parent->FsPath(), MadeFor::Staging});
  if (!staging.mark) return Failed(staging.error);
  unpacking = {std::move(file),      archive.Name(),   std::move(folder),
               parent->NativePath(), staging.name,     std::move(staging.mark),
               std::move(records),   staging.identity, SlowDown()};
  return std::nullopt;
}

// Moves the unpacked content into the archive's folder: the one item out of the folder it was
// unpacked into, or that folder itself when it holds several. Every move starts from a folder
// of the unpacking's own and lands in the archive's folder without replacing anything there.
Outcome Place(const Unpacking& unpacking, int unpacked) {
  const int staging = StagingFd(unpacking);
  const auto listed = ListChildNamesAt(unpacked);
  // A folder that cannot be listed is no empty archive: what it holds would go with the staging folder.
  if (!listed) return FailedAfterStaging(unpacking, Why("cannot list what was unpacked"));
  const std::vector<std::string>& items = *listed;
  if (items.empty()) {
    RemoveStaging(unpacking);
    return {true, true, "", std::nullopt, ""};
  }
  const bool single = items.size() == 1;
  const int from = single ? unpacked : staging;
  const std::string moved = single ? items.front() : kUnpacked;
  struct stat item {};
  if (::fstatat(from, moved.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0)
    return FailedAfterStaging(unpacking, Why("cannot look at " + moved));
  const std::string name = single ? moved : ArchiveStem(unpacking.archiveName);
  // A folder that moves to another folder must be writable by its owner while it does (its ".."
  // changes), and an entry "./" of the archive gives the folder unpacked into a mode of its own.
  const bool lent =
      !single && (item.st_mode & S_IWUSR) == 0 && ::fchmod(unpacked, (item.st_mode | S_IWUSR) & 07777) == 0;
  const auto placed = ExclusiveMoveAt(from, moved, unpacking.folder.Get(), unpacking.folderPath,
                                      CopyNumberedName(name, S_ISDIR(item.st_mode)), kNameAttempts);
  if (lent) ::fchmod(unpacked, item.st_mode & 07777);
  if (!placed.name) return FailedAfterStaging(unpacking, placed.error);
  RemoveStaging(unpacking);
  const std::string& path = unpacking.folderPath;
  return {true, true, (!path.empty() && path.back() == '/' ? path : path + "/") + *placed.name, IdentityFrom(item), ""};
}

Outcome Unpack(const Unpacking& unpacking) {
  const int staging = StagingFd(unpacking);
  if (::mkdirat(staging, kUnpacked, 0755) != 0)
    return FailedAfterStaging(unpacking, Why("cannot make the folder to unpack into"));
  // No one else may write in the staging folder: the folder made there is the one opened.
  const UniqueFd unpacked(::openat(staging, kUnpacked, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!unpacked.Valid()) return FailedAfterStaging(unpacking, Why("cannot open the folder to unpack into"));
  std::string error;
  if (!ExpandZipArchive(unpacking.archive.Get(), unpacked.Get(), error)) return FailedAfterStaging(unpacking, error);
  if (unpacking.beforePlacing) unpacking.beforePlacing();
  return Place(unpacking, unpacked.Get());
}

struct Job {
  std::string archivePath;
  std::mutex mutex;
  Outcome outcome;
  std::thread worker;
};

class Jobs {
 public:
  ~Jobs() { WaitForAll(); }

  void Start(const FolderItem& archive, const std::optional<FileIdentity>& same, Sweep sweep) {
    auto job = std::make_unique<Job>();
    job->archivePath = archive.NativePath();
    // Shared with the worker, so that the staging folder can still be removed when no worker comes.
    const auto unpacking = std::make_shared<Unpacking>();
    if (auto failed = Prepare(archive, same, sweep, *unpacking)) {
      job->outcome = std::move(*failed);
    } else {
      try {
        job->worker = std::thread([&started = *job, unpacking] {
          Outcome outcome = Unpack(*unpacking);
          const std::lock_guard lock(started.mutex);
          started.outcome = std::move(outcome);
        });
      } catch (const std::system_error& e) {
        job->outcome = FailedAfterStaging(*unpacking, std::string("cannot start the unpacking: ") + e.what());
      }
    }
    const std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }

  std::optional<Outcome> Latest(const std::string& archivePath) {
    const std::lock_guard lock(mutex_);
    for (auto it = jobs_.rbegin(); it != jobs_.rend(); ++it) {
      if ((*it)->archivePath != archivePath) continue;
      const std::lock_guard jobLock((*it)->mutex);
      return (*it)->outcome;
    }
    return std::nullopt;
  }

  // An unpacking outlives no test, and the process ends only once every one has finished, as
  // it would have had the handler been a program of its own.
  void WaitForAll() {
    std::vector<std::unique_ptr<Job>> jobs;
    {
      const std::lock_guard lock(mutex_);
      jobs.swap(jobs_);
    }
    for (const auto& job : jobs) {
      if (job->worker.joinable()) job->worker.join();
    }
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<Job>> jobs_;
};

Jobs& TheJobs() {
  static Jobs jobs;
  return jobs;
}

const testhooks::OnReset kReset([] {
  TheJobs().WaitForAll();
  SlowDown() = {};
});

}  // namespace

namespace ZipHandler {

Outcome UnpackBeside(const FolderItem& archive, const std::optional<FileIdentity>& same, Sweep sweep) {
  Unpacking unpacking;
  if (auto failed = Prepare(archive, same, sweep, unpacking)) return *failed;
  return Unpack(unpacking);
}

void Open(const FolderItem& archive, const std::optional<FileIdentity>& same, Sweep sweep) {
  TheJobs().Start(archive, same, sweep);
}

std::optional<Outcome> Latest(const FolderItem& archive) { return TheJobs().Latest(archive.NativePath()); }

}  // namespace ZipHandler

void SlowZipHandlerForTests(std::function<void()> beforePlacing) { SlowDown() = std::move(beforePlacing); }

}  // namespace fw
