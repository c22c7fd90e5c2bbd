#pragma once
#include <optional>
#include <string>

#include "framework/ExclusiveCreate.h"

namespace fw {

// The working items a run makes under names of its own (a hidden unpacking folder, a file that
// takes an archive's name once complete) stay behind when the run is killed. While a run works on
// such an item it marks it as in use; a later run removes the unmarked ones it meets.

// An item marked as in use by this process for as long as the mark lives: an advisory lock on
// it, which the system drops when the process ends, however it ends.
class InUseMark {
 public:
  // Marks the item at the path text, reached without following a link in its last component;
  // none when it cannot be opened.
  static std::optional<InUseMark> Take(const std::string& path);

  InUseMark(InUseMark&& other) noexcept;
  InUseMark& operator=(InUseMark&& other) noexcept;
  InUseMark(const InUseMark&) = delete;
  InUseMark& operator=(const InUseMark&) = delete;
  ~InUseMark();

 private:
  explicit InUseMark(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Removes from the folder `folderPath` (a path text) the leftovers of killed runs: the items
// under the names `name` gives for `attempts` attempts that are of the kind `kind` makes (a
// regular file, or a folder), belong to this process's user and bear no one's in-use mark.
// Anything else under such a name (a link, another kind of item, another user's) stays.
void RemoveLeftovers(const std::string& folderPath, NewItemKind kind, const NameForAttempt& name, int attempts);

}  // namespace fw
