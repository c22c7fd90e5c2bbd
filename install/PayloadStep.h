#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "framework/files/BinaryStream.h"
#include "framework/files/FolderItem.h"
#include "framework/files/RecordedMoves.h"

// The window-free work of the payload step: where the payload lies, which target names may be
// used, the existing installation kept aside until the new one is whole, how long the
// unpacking is waited for, and the removal of the working archive.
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

// The shortest unpacking wait in ticks for an archive of `length` bytes: half a second for each
// started 3,000,000 bytes, doubled on a slow system, then halved above 30,000,000 bytes or
// quartered above 300,000,000 bytes.
int64_t UnpackingTicks(uint64_t length, bool slowSystem);

// A system whose minor version is 13 counts as slow; a query that fails does not.
bool SlowSystem();

// How the system's handler is getting on with an archive that was opened.
enum class Unpacking { NotStarted, Running, Succeeded, Failed };
Unpacking UnpackingOf(const fw::FolderItem& archive);

// Moves the installation at `targetFolder` (a path text) to the first free set-aside name beside
// it, the hidden name under which it waits while the new one is made (".<name>.previous", then
// ".<name>.previous-1", ".<name>.previous-2", ...), in one rename that replaces nothing, and
// records it there (fw::ItemRecords). The item set aside, its record held for as long as the run
// keeps it; none, with nothing moved, when it cannot be moved.
std::optional<fw::MovedItem> SetAside(const std::string& targetFolder);

// A run that ended before its product stood complete may have left the installation set aside:
// while nothing stands under the target name, the one set aside last that a record names takes it
// again (an item someone else renamed into a set-aside name stays where it is). First, whatever a
// removal left beside the target when its run was killed is removed.
void RecoverSetAside(const std::string& targetFolder);

// What one run of the step has put on disk on its way to the product.
struct Attempt {
  std::string targetFolder;                  // where the product is to stand (a patch's staging folder)
  std::string archivePath;                   // the working archive beside it
  std::optional<fw::MovedItem> setAside;     // the installation that stood there, waiting beside it
  std::optional<fw::FileIdentity> made;      // the working archive, as the copy or the join wrote it
  bool opened = false;                       // the working archive went to the zip handler
};

// Notes the working archive that the copy or the join has just written, whole or not; false when
// there is no regular file at its path. From then on the step restores, opens and removes that
// file only, never another one put under its name.
bool NoteArchiveMade(Attempt& attempt);

// Unscrambles the noted working archive in place: that file only, never one that a link, or
// another file, at its path leads to. False when it is not there or cannot be restored.
bool RestoreArchive(const Attempt& attempt);

// Whether the zip handler unpacked the opened archive and placed its content under the target
// name.
bool StandsComplete(const Attempt& attempt);

// Once the new product stands complete under the target name, the installations set aside
// beside it (this run's and those an interrupted run left that a record names) are removed.
void RemoveSetAside(const Attempt& attempt);

// Whether the user's records can be kept (fw::ItemRecords): without them no installation may be
// set aside, and a run does not touch its target.
bool CanRecord();

// Takes a failed or interrupted run back: the working archive is removed, the item the unpacking
// placed is taken off its name (only while the name still holds that very item), the installation
// set aside takes the target name again, and only then is the placed item removed.
void RollBack(const Attempt& attempt);

// The payload step's two removals (an installation set aside, once the new product is whole; the
// placed product, in the rollback) first move the item in one rename to a hidden name of its own
// beside the target, ".<name>.removing" (numbered as the set-aside names are), recorded there, and
// only then delete it: a removal cut short leaves nothing under a name that recovery takes, and
// the next run removes what it left. When that rename fails nothing is deleted.

// Removes the noted working archive: at most 10 attempts while it is at its path, each opening it
// to its owner (through the descriptor of the file checked to be it), deleting it and pausing a
// second. Anything else at the path stays untouched, and
// so does an archive that resists them all; nothing is reported.
void RemoveWorkingArchive(const Attempt& attempt);

}  // namespace PayloadStep
