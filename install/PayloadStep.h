#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "framework/FolderItem.h"

// The window-free work of the payload step: where the payload lies, which target names may be
// used, how long the unpacking is waited for, and the removal of the working archive.
namespace PayloadStep {

// The payload files in the running installer's bundle.
struct Sources {
  std::string data2Path;                       // ".../Contents/Resources/Data2"; empty without a bundle
  std::string firstPartPath;                   // ".../Contents/Resources/Data#1", the first part of a split setup
  std::optional<fw::FolderItem> executeAfter;  // the setup's program in Resources; none without a name
};

// Found through the bundle that holds the executable (its last whole "Contents" folder), the
// bundle whose setup files were read.
Sources Locate(const std::optional<fw::FolderItem>& executable, const std::string& executeAfterName);

// Whether the setup's target folder name names one item: not empty, ".", ".." nor holding "/".
// The step deletes "<folder>/<name>", which for any other name is the folder that holds the
// target, or its parent.
bool IsItemName(const std::string& name);

// The shortest unpacking wait in ticks for an archive of `length` bytes: half a second for each
// started 3,000,000 bytes, doubled on a slow system, then halved above 30,000,000 bytes or
// quartered above 300,000,000 bytes.
int64_t UnpackingTicks(uint64_t length, bool slowSystem);

// A system whose minor version is 13 counts as slow; a query that fails does not.
bool SlowSystem();

// How the system's handler is getting on with an archive that was opened.
enum class Unpacking { NotStarted, Running, Succeeded, Failed };
Unpacking UnpackingOf(const fw::FolderItem& archive);

// Removes the working archive: at most 10 attempts, each opening it to everyone, deleting it
// and pausing a second. An archive that resists them all stays; nothing is reported.
void RemoveWorkingArchive(const std::string& archivePath);

}  // namespace PayloadStep
