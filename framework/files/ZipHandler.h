#pragma once
#include <optional>
#include <string>

#include "framework/files/FileIdentity.h"
#include "framework/files/FolderItem.h"
#include "framework/files/Leftovers.h"

namespace fw {

// The desktop's default handler for zip archives: opening an archive unpacks it beside itself.
//
// The archive is expanded (fw::ExpandZipArchive, with all its refusals) into a hidden folder
// next to it, and only a complete result is moved into place, so that no half-unpacked item ever
// shows under its final name: a single top-level item keeps its name; several go into a folder
// named like the archive without ".zip". An item already there is never replaced: the new one
// takes the first free name of " 2", " 3", ... (fw::CopyNumberedName). A failed unpacking leaves
// nothing behind; the hidden folder of one whose process was killed is removed by the next
// unpacking of an archive of that name there (fw::RemoveLeftovers; one killed before it was marked
// only by an unpacking whose caller holds the target's lock, `sweep`).
//
// The hidden folder is made, opened and marked as in use in one step (fw::MakeMarked), and used
// only through that descriptor from then on: the archive is expanded into a folder inside it, and
// the result is moved from there into the archive's folder, itself opened once. Someone who may
// rename items in the archive's folder (another member of a shared Applications folder's group)
// and exchanges the hidden folder for a link or another folder changes nothing of what is
// unpacked or placed, and gets nothing of theirs or anyone's moved or removed.
namespace ZipHandler {

struct Outcome {
  bool finished = false;
  bool succeeded = false;
  std::string placed;                      // the path text of the item moved into place; empty for an empty archive
  std::optional<FileIdentity> placedItem;  // that item, as it was moved: whatever later bears its name may be another
  std::string error;                       // why it failed
};

// Unpacks the archive beside itself on this thread. The archive is opened once, as the unpacking
// starts, and only that file is read; with `same`, only while it is the regular file `same` names
// (a link at its path is not followed): anything else there fails the unpacking.
Outcome UnpackBeside(const FolderItem& archive, const std::optional<FileIdentity>& same = std::nullopt,
                     Sweep sweep = Sweep::Unlocked);

// Starts UnpackBeside on a worker thread and returns at once.
void Open(const FolderItem& archive, const std::optional<FileIdentity>& same = std::nullopt,
          Sweep sweep = Sweep::Unlocked);

// The outcome of the latest unpacking Open started for the archive's path (unfinished while it
// runs); none when Open was never asked to unpack it.
std::optional<Outcome> Latest(const FolderItem& archive);

}  // namespace ZipHandler

}  // namespace fw
