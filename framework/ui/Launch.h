#pragma once
#include <optional>

#include "framework/files/FileIdentity.h"
#include "framework/files/FolderItem.h"
#include "framework/files/Leftovers.h"

namespace fw {

// Opens the item as the desktop would and returns at once, keeping no handle on what it
// started: an application bundle starts its program (BundleProgram), an executable file
// starts itself, a zip archive goes to the zip handler (fw::ZipHandler), anything else goes to
// the desktop's default handler. A started program sees the same host root as this process; one
// that this process started and that still runs is not started a second time. A missing item
// opens nothing.
// With `same`, only while the item is still the regular file it names (a link at the item's path
// is not followed): anything else there opens nothing, and the zip handler unpacks that very file.
// False when it opened nothing: no item, another one than `same`, a bundle without a program, or a
// program that could not be started (one on a disk mounted noexec); a document or archive handed
// on counts as opened, as the handler's outcome is not known.
// `sweep` tells the zip handler whether the caller holds the lock of the target it unpacks for.
bool Launch(const FolderItem& item, const std::optional<FileIdentity>& same = std::nullopt,
            Sweep sweep = Sweep::Unlocked);

// Whether something Launch opened from inside `folder` may still be using it: a program it
// started that still runs, or a document or archive it handed to a handler, which it cannot
// watch. The folder is then not to be removed.
bool OpenedFromStillInUse(const FolderItem& folder);

// The program an application bundle "X.app" starts: "Contents/MacOS/<name>" for the name its
// "Contents/Info.plist" gives (CFBundleExecutable), else "Contents/MacOS/X". None when the
// name given is not the name of an item in that folder.
std::optional<FolderItem> BundleProgram(const FolderItem& bundle);

}  // namespace fw
