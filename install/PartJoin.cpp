#include "install/PartJoin.h"

#include <optional>

#include "framework/base/Ticks.h"
#include "framework/files/BinaryStream.h"
#include "framework/files/ExclusiveCreate.h"
#include "framework/files/FolderItem.h"
#include "framework/files/Leftovers.h"
#include "framework/files/RecordedMoves.h"
#include "library/FileOperations.h"
#include "library/PathTexts.h"

namespace PartJoin {
namespace {

// Names tried for the working file beside the archive ("X.zip.part", "X.zip-1.part", ...).
constexpr int kWorkingFileNames = 100;

// The file the parts go into beside the archive: made, opened, marked as in use and recorded in
// one step, and written only while it is that file.
struct WorkingFile {
  std::optional<fw::InUseMark> inUse;
  std::string folderPath;  // ends with "/"
  fw::RecordedItem item;
  fw::FolderItem Item() const { return fw::FolderItem(folderPath + item.name); }
};

std::optional<WorkingFile> NewWorkingFile(const std::string& archivePath, fw::Sweep sweep) {
  if (!GlobalsLm::MyGetFolderItem(archivePath)) return std::nullopt;
  const std::string name = ViewConst::ExtractFileName(archivePath);
  if (name.empty()) return std::nullopt;
  const std::string folder = ViewConst::ExtractFilePath(archivePath);
  // The working files of a run that was killed go first.
  fw::RemoveLeftovers(folder, fw::NewItemKind::File, fw::NumberedName(name, ".part"), kWorkingFileNames,
                      fw::MadeFor::Working, sweep);
  auto made = fw::MakeMarked(folder, fw::NewItemKind::File, fw::NumberedName(name, ".part"), kWorkingFileNames,
                             fw::MadeFor::Working);
  if (!made.mark || !made.identity) return std::nullopt;
  return WorkingFile{std::move(made.mark), folder, {made.name, *made.identity, fw::MadeFor::Working, 0}};
}

// Appends the whole file at `path` at `offset` of `archive`; false when it cannot be read.
bool Append(const std::string& path, fw::BinaryStream& archive, int64_t& offset) {
  const auto item = GlobalsLm::MyGetFolderItem(path);
  if (!item) return false;
  const auto part = fw::BinaryStream::Open(*item, fw::BinaryStream::Access::Read);
  if (!part) return false;
  const int64_t copied = archive.CopyFrom(*part, 0, offset);
  if (copied < 0) return false;
  offset += copied;
  return true;
}

Outcome WriteParts(const std::string& firstPartPath, const std::string& sourceFolder, const WorkingFile& working,
                   const Steps& steps) {
  auto archive =
      fw::BinaryStream::OpenSame(working.Item(), fw::BinaryStream::Access::ReadWrite, working.item.identity.item);
  if (!archive) return Outcome::Failed;
  int64_t offset = 0;
  if (!Append(firstPartPath, *archive, offset)) return Outcome::Failed;
  steps.partWritten();
  // "Data#End" is looked for only where the next numbered part is missing, so the numbered
  // parts are taken while they follow each other without a gap.
  for (int64_t number = 2;;) {
    std::string path = PartPath(sourceFolder, number);
    const bool last = !ViewConst::FileExists(path);
    if (last) path = LastPartPath(sourceFolder);
    if (ViewConst::FileExists(path)) {
      if (!Append(path, *archive, offset)) return Outcome::Failed;
      steps.partWritten();
      if (last) return Outcome::Joined;
      ++number;
    } else if (!steps.nextDiscReady(number)) {
      return Outcome::Declined;
    }
    fw::YieldToOtherThreads();
  }
}

}  // namespace

bool IsSourceFolder(std::string_view text) { return !text.empty() && text.front() == '/' && text.back() == '/'; }

std::string PartPath(const std::string& sourceFolder, int64_t number) {
  return IsSourceFolder(sourceFolder) ? sourceFolder + "Data#" + std::to_string(number) : std::string();
}

std::string LastPartPath(const std::string& sourceFolder) {
  return IsSourceFolder(sourceFolder) ? sourceFolder + "Data#End" : std::string();
}

Outcome Join(const std::string& firstPartPath, const std::string& sourceFolder, const std::string& archivePath,
             bool removeOldArchiveFirst, const Steps& steps, fw::Sweep sweep) {
  if (removeOldArchiveFirst && ViewConst::FileExists(archivePath)) ViewConst::DeleteFile(archivePath);
  const auto working = NewWorkingFile(archivePath, sweep);
  if (!working) return Outcome::Failed;
  Outcome outcome = WriteParts(firstPartPath, sourceFolder, *working, steps);
  if (outcome == Outcome::Joined && working->Item().MoveOnto(fw::FolderItem(archivePath))) {
    // Now the working archive, which the payload step notes by its identity: under the archive's
    // name it is nothing a record may make a run act on, so its record goes once it stands there.
    if (const auto records = fw::ItemRecords::Open()) records->Drop(working->item.identity);
    return outcome;
  }
  fw::RemoveRecordedItem(working->folderPath, working->item);
  return outcome == Outcome::Joined ? Outcome::Failed : outcome;
}

}  // namespace PartJoin
