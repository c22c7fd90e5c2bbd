#include "install/PayloadStep.h"

#include "framework/SystemQueries.h"
#include "framework/Ticks.h"
#include "framework/ZipHandler.h"
#include "library/BundlePaths.h"
#include "library/FileOperations.h"
#include "library/PathTexts.h"
#include "library/ShellCommands.h"

namespace PayloadStep {
namespace {

constexpr uint64_t kBytesPerUnit = 3000000;
constexpr int64_t kTicksPerUnit = 30;
constexpr int64_t kSlowSystemMinor = 13;
constexpr uint64_t kLargeArchive = 30000000;
constexpr uint64_t kVeryLargeArchive = 300000000;
constexpr int kArchiveDeleteAttempts = 10;

}  // namespace

Sources Locate(const std::optional<fw::FolderItem>& executable, const std::string& executeAfterName) {
  Sources sources;
  const auto resources = BundlePaths::ResourcesFolderOf(executable);
  if (!resources) return sources;
  const std::string folder = resources->NativePath() + ViewConst::GetPathSeparator();
  sources.data2Path = folder + "Data2";
  sources.firstPartPath = folder + "Data#1";
  if (!executeAfterName.empty()) sources.executeAfter = resources->Child(executeAfterName);
  return sources;
}

bool IsItemName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

int64_t UnpackingTicks(uint64_t length, bool slowSystem) {
  int64_t ticks = static_cast<int64_t>(length / kBytesPerUnit + 1) * kTicksPerUnit;
  if (slowSystem) ticks *= 2;
  if (length > kVeryLargeArchive) {
    ticks /= 4;
  } else if (length > kLargeArchive) {
    ticks /= 2;
  }
  return ticks;
}

bool SlowSystem() {
  int64_t major = 0;
  int64_t minor = 0;
  return fw::Gestalt("sys1", major) && fw::Gestalt("sys2", minor) && minor == kSlowSystemMinor;
}

Unpacking UnpackingOf(const fw::FolderItem& archive) {
  const auto outcome = fw::ZipHandler::Latest(archive);
  if (!outcome) return Unpacking::NotStarted;
  if (!outcome->finished) return Unpacking::Running;
  return outcome->succeeded ? Unpacking::Succeeded : Unpacking::Failed;
}

void RemoveWorkingArchive(const std::string& archivePath) {
  for (int attempt = 0; attempt < kArchiveDeleteAttempts && ViewConst::FileExists(archivePath); ++attempt) {
    ViewConst::AllUsersFullAccess(archivePath);
    ViewConst::DeleteFile(archivePath);
    ViewConst::Sleep(1);
    fw::YieldToOtherThreads();
  }
}

}  // namespace PayloadStep
