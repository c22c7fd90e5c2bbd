#pragma once
#include <functional>
#include <string>
#include <string_view>

// The two passes over a setup's copy-command list (CopyCommandList): before the payload is
// installed, deletions and copies of missing items; after it, deletions, new folders, opened
// permissions and copies out of the installed target folder. Every entry is worked through,
// whatever happens to the ones before it.
namespace CopyCommandPasses {

// Shows one message and returns once the user has seen it.
using Report = std::function<void(const std::string& message)>;

// "preinstalldelete" and "preinstallcopy" entries, on paths as written; reports nothing.
void RunPreInstall(std::string_view list);

// Every other entry. Copy sources lie in `targetFolder` (a full path without a trailing "/");
// "UserAccount/" in the other paths is `userHome`. Problems go to `report` as they happen.
void RunPostInstall(std::string_view list, const std::string& targetFolder, const std::string& userHome,
                    const Report& report);

}  // namespace CopyCommandPasses
