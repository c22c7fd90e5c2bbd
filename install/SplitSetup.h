#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The relocation of a split setup: the installer the user started copies its bundle into a
// numbered folder of the temporary folder and opens the copy there, which joins the parts.
// A hand-over file beside the copy tells it the folder the installer came from; the clipboard
// cannot, since any program of the user may replace its text in between.
namespace SplitSetup {

// The first part, in the bundle's "Resources" folder; its presence makes a setup split.
inline constexpr const char* kFirstPartName = "Data#1";
// The hand-over file in the numbered folder: the source folder's path text, nothing else.
inline constexpr const char* kHandOverName = "SourceFolder";
// The numbers that name the folder of a relocated copy.
inline constexpr int64_t kLowestNumber = 1000;
inline constexpr int64_t kHighestNumber = 9999;

struct Relocation {
  std::string copyPath;  // where the copy of the bundle lies, or would have
  bool copied = false;
  bool madeFolder = false;  // the numbered folder is this relocation's own
};

// Copies the bundle at `bundlePath` into folder `number` of the temporary folder (a path text
// ending in "/"), made when missing, replacing an earlier copy at that path, and writes the
// hand-over file (mode 0600) naming the folder that holds the bundle. `copied` is false, and
// nothing this relocation made is left (the numbered folder when it made it, else its copy and
// hand-over, beside whatever else the folder held), when the temporary folder or the numbered
// folder is not the user's alone (fw::IsPrivateFolder: another user could swap the hand-over),
// or the folder, the hand-over file or the copy could not be made.
Relocation Relocate(const std::string& bundlePath, const std::string& temporaryFolder, int64_t number);

// Removes what a relocation whose copy is whole made, as a failed copy's are removed: for a copy
// that cannot be started (a temporary folder on a disk mounted noexec), which nothing uses.
void Withdraw(const Relocation& relocation);

// The source folder named by the hand-over file of `numberedFolder` (ending in "/"); none when
// there is no such file, it is longer than fw::ReadPrivateFile reads, it names no absolute folder
// path ending in "/", or the file, the numbered folder or the folder holding that is not the
// user's alone.
std::optional<std::string> ReadHandOver(const std::string& numberedFolder);

// Whether the installer whose executable is `executablePath` is a relocated copy of a split
// setup: its bundle lies in a numbered folder right inside the temporary folder (symbolic
// links resolved on both sides), that folder holds a hand-over file, and the bundle's
// "Resources" folder holds the first part. Whether the hand-over may be used is ReadHandOver's
// answer.
bool IsRelocatedCopy(const std::string& executablePath, const std::string& temporaryFolder);

// Removes the numbered folder of the relocated copy whose executable is `executablePath`, the
// copy with it, as the copy ends: nothing else cleans the temporary folder. It stays while
// something opened from it may still be in use (fw::OpenedFromStillInUse), and when its
// hand-over cannot be read (ReadHandOver), since it is then not known to be ours.
void RemoveCopy(const std::string& executablePath, const std::string& temporaryFolder);

}  // namespace SplitSetup
