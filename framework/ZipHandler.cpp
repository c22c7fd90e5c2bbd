#include "framework/ZipHandler.h"

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/ExclusiveCreate.h"
#include "framework/FileTree.h"
#include "framework/HostRoot.h"
#include "framework/Leftovers.h"
#include "framework/TestHooks.h"
#include "framework/ZipExpansion.h"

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

std::string ArchiveStem(const std::string& name) {
  constexpr size_t kExtension = 4;  // ".zip", in any letter case
  return name.size() > kExtension ? name.substr(0, name.size() - kExtension) : name;
}

Outcome Failed(const fs::path& staging, std::string error) {
  if (!staging.empty()) RemoveTree(staging);
  return {true, false, "", std::move(error)};
}

// One unpacking, in places on this machine, so that its worker never consults the host root.
struct Unpacking {
  fs::path archive;
  std::string archiveName;
  fs::path folder;         // the archive's folder
  std::string folderPath;  // its path text
  fs::path staging;        // the hidden folder beside the archive
  std::optional<InUseMark> stagingInUse;
};

// Checks the archive and makes the staging folder; an outcome when that already fails.
std::optional<Outcome> Prepare(const FolderItem& archive, Unpacking& unpacking) {
  const auto parent = archive.Parent();
  if (!parent || !archive.Exists() || archive.Directory()) return Failed({}, "no archive at " + archive.NativePath());
  // Hidden, and never an item that someone else made. A killed run's staging folders go first.
  const NameForAttempt stagingName = NumberedName("." + archive.Name() + ".unpacking", "");
  RemoveLeftovers(parent->NativePath(), NewItemKind::Folder, stagingName, kNameAttempts);
  const auto staging = ExclusiveCreate(parent->NativePath(), NewItemKind::Folder, stagingName, kNameAttempts);
  if (!staging.path) return Failed({}, staging.error);
  unpacking = {archive.FsPath(),
               archive.Name(),
               parent->FsPath(),
               parent->NativePath(),
               HostRoot::ToHost(*staging.path),
               InUseMark::Take(*staging.path)};
  return std::nullopt;
}

// Moves the unpacked content out of the staging folder into the archive's folder.
Outcome Place(const Unpacking& unpacking) {
  std::vector<fs::path> items;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(unpacking.staging, ec)) items.push_back(entry.path());
  if (ec) return Failed(unpacking.staging, "cannot read " + unpacking.staging.string() + ": " + ec.message());
  if (items.empty()) {
    fs::remove(unpacking.staging, ec);
    return {true, true, "", ""};
  }
  const bool single = items.size() == 1;
  const fs::path& moved = single ? items.front() : unpacking.staging;
  const std::string name = single ? moved.filename().string() : ArchiveStem(unpacking.archiveName);
  const bool folder = !single || fs::is_directory(fs::symlink_status(moved, ec));
  const auto placed = ExclusiveMove(moved, unpacking.folder, CopyNumberedName(name, folder), kNameAttempts);
  if (!placed.name) return Failed(unpacking.staging, placed.error);
  if (single) fs::remove(unpacking.staging, ec);
  const std::string& path = unpacking.folderPath;
  return {true, true, (!path.empty() && path.back() == '/' ? path : path + "/") + *placed.name, ""};
}

Outcome Unpack(const Unpacking& unpacking, const std::function<void()>& beforePlacing) {
  std::string error;
  if (!ExpandZipArchive(unpacking.archive, unpacking.staging, error)) return Failed(unpacking.staging, error);
  if (beforePlacing) beforePlacing();
  return Place(unpacking);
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

  void Start(const FolderItem& archive) {
    auto job = std::make_unique<Job>();
    job->archivePath = archive.NativePath();
    Unpacking unpacking;
    if (auto failed = Prepare(archive, unpacking)) {
      job->outcome = std::move(*failed);
    } else {
      job->worker = std::thread([&started = *job, unpacking = std::move(unpacking), slowDown = SlowDown()] {
        Outcome outcome = Unpack(unpacking, slowDown);
        const std::lock_guard lock(started.mutex);
        started.outcome = std::move(outcome);
      });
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

Outcome UnpackBeside(const FolderItem& archive) {
  Unpacking unpacking;
  if (auto failed = Prepare(archive, unpacking)) return *failed;
  return Unpack(unpacking, SlowDown());
}

void Open(const FolderItem& archive) { TheJobs().Start(archive); }

std::optional<Outcome> Latest(const FolderItem& archive) { return TheJobs().Latest(archive.NativePath()); }

}  // namespace ZipHandler

void SlowZipHandlerForTests(std::function<void()> beforePlacing) { SlowDown() = std::move(beforePlacing); }

}  // namespace fw
