#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "framework/files/Leftovers.h"

// Joins the parts of a split setup into the working archive: "Data#1" from the bundle, then
// "Data#2", "Data#3", ... and last "Data#End" from the source folder, whole and in that order,
// with nothing between them. The parts stream through the kernel or a small buffer into a new
// file beside the archive, which takes the archive's name only once every part is in.
namespace PartJoin {

// The source folder texts the joining takes: absolute paths ending in "/". The folder itself
// may be missing until its disc is in.
bool IsSourceFolder(std::string_view text);

// The source folder's part `number` ("Data#" and the number without leading zeros), and its
// last part. Empty when the source folder is no absolute path ending in "/".
std::string PartPath(const std::string& sourceFolder, int64_t number);
std::string LastPartPath(const std::string& sourceFolder);

enum class Outcome {
  Joined,    // the archive holds every part
  Declined,  // the user had no further disc
  Failed,    // a part could not be read, or the archive not written
};

struct Steps {
  // Runs after each part has been written.
  std::function<void()> partWritten;
  // Neither part `number` nor the last part is there: true when the user has put in the next
  // disc and the same part is to be looked for again, false to give up.
  std::function<bool(int64_t number)> nextDiscReady;
};

// Joins into `archivePath`. With `removeOldArchiveFirst` an archive already there is removed
// before the first part is read; otherwise it stays until the joined one replaces it. Whatever
// the outcome, no partly written archive is left behind; the working files of a run that was
// killed are removed first (fw::RemoveLeftovers, told by `sweep` whether the caller holds the
// target's lock).
Outcome Join(const std::string& firstPartPath, const std::string& sourceFolder, const std::string& archivePath,
             bool removeOldArchiveFirst, const Steps& steps, fw::Sweep sweep);

}  // namespace PartJoin
