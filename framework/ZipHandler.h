#pragma once
#include <optional>
#include <string>

#include "framework/FolderItem.h"

namespace fw {

// The desktop's default handler for zip archives: opening an archive unpacks it beside itself.
//
// The archive is expanded (fw::ExpandZipArchive, with all its refusals) into a hidden folder
// next to it, and only a complete result is moved into place, so that no half-unpacked item ever
// shows under its final name: a single top-level item keeps its name; several go into a folder
// named like the archive without ".zip". An item already there is never replaced: the new one
// takes the first free name of " 2", " 3", ... (fw::CopyNumberedName). A failed unpacking leaves
// nothing behind; the hidden folder of one whose process was killed is removed by the next
// unpacking of an archive of that name there (fw::RemoveLeftovers).
namespace ZipHandler {

struct Outcome {
  bool finished = false;
  bool succeeded = false;
  std::string placed;  // the path text of the item moved into place; empty for an empty archive
  std::string error;   // why it failed
};

// Unpacks the archive beside itself on this thread.
Outcome UnpackBeside(const FolderItem& archive);

// Starts UnpackBeside on a worker thread and returns at once.
void Open(const FolderItem& archive);

// The outcome of the latest unpacking Open started for the archive's path (unfinished while it
// runs); none when Open was never asked to unpack it.
std::optional<Outcome> Latest(const FolderItem& archive);

}  // namespace ZipHandler

}  // namespace fw
