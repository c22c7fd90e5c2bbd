#pragma once
#include <optional>
#include <string>

#include "framework/base/UniqueFd.h"

namespace fw {

// One run of the user's at a time on an install target. Two runs that set aside, unpack and roll
// back under the same name would remove or put back each other's items, so the second one stops.
//
// The lock is an exclusive flock on a file in the user's private state folder "locks", named after
// the device and inode of the folder that holds the target and the target's bare name: a link to
// that folder leads to the same file. The system drops it when the process ends, however it ends;
// a program the installer starts does not inherit it. It is never kept beside the target, where
// another user who may write that folder could rename or make the file; so the runs of two users
// do not lock each other out.
class TargetLock {
 public:
  // Takes the lock for the item `name` of the folder `folderPath` (path texts), without waiting.
  // None when another run holds it, the folder cannot be found, or the "locks" folder is not the
  // user's alone (fw::OpenPrivateStateFolder) or holds anything but a regular file under that name.
  static std::optional<TargetLock> Take(const std::string& folderPath, const std::string& name);

 private:
  explicit TargetLock(UniqueFd file);
  UniqueFd file_;
};

}  // namespace fw
