#pragma once
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace fw {

// The one place that makes a new file or folder, or moves one into place, under a free name. The item is created
// exclusively (never opened, replaced or reached through anything already there, a symbolic link
// included), so a name that is taken, by anyone, is passed over instead of touched.

// PrivateFolder: a folder only its owner may enter (0700).
enum class NewItemKind { File, Folder, PrivateFolder };

// The name to try at each attempt (0, 1, 2, ...).
using NameForAttempt = std::function<std::string(int attempt)>;
// stem + suffix, then stem + "-1" + suffix, stem + "-2" + suffix, ...: "X.txt", "X-1.txt", ...
NameForAttempt NumberedName(std::string stem, std::string suffix);

// The name itself, then the name with " 2", " 3", ... as the file browser numbers copies: before a
// file's extension ("Notes 2.txt"), at the end of a folder's name ("Product 2").
NameForAttempt CopyNumberedName(std::string name, bool folder);
// The name itself at every attempt, for an item that may take no other.
NameForAttempt OnlyName(std::string name);
// Every name `name` gives for `attempts` attempts.
std::set<std::string> NamesFor(const NameForAttempt& name, int attempts);

struct ExclusiveCreateResult {
  std::optional<std::string> path;  // the new item's path text
  std::string error;                // why nothing was created, for a message or a log
};

// Creates an empty file (mode 0644) or folder (0755, private 0700), less the umask, inside the folder
// `folderPath` (a path text) under the first name of `name` that is free, trying at most
// `attempts` names. Fails, creating nothing, when the folder cannot take a new item, every
// name tried is taken, or a name is not a single item name.
ExclusiveCreateResult ExclusiveCreate(const std::string& folderPath, NewItemKind kind, const NameForAttempt& name,
                                      int attempts);

struct ExclusiveCreateAtResult {
  std::optional<std::string> name;  // the new item's name in the folder
  int file = -1;                    // a new file, open for reading and writing; the caller closes it
  std::string error;
};

// ExclusiveCreate in the open folder `folder` (`shown` names it in messages), the new item bearing
// the mode bits `extraMode` as well (bits that no umask takes away, such as the sticky bit): a sign
// its maker can give it from its first moment and clear later.
ExclusiveCreateAtResult ExclusiveCreateAt(int folder, const std::string& shown, NewItemKind kind,
                                          const NameForAttempt& name, int attempts, mode_t extraMode);

struct ExclusiveMoveResult {
  std::optional<std::string> name;  // the name the item took in the folder
  std::string error;                // why nothing was moved
};

// Moves the item `item` into the folder `folder`, both places on this machine (no host root is
// involved, so a worker thread may move), under the first name of `name` that is free, in one
// rename that never replaces what is there (a symbolic link included), trying at most
// `attempts` names; where the file system refuses such a rename, in a look that finds the name
// free and a plain rename. Both must lie on one file system. Fails, moving nothing, as
// ExclusiveCreate does.
ExclusiveMoveResult ExclusiveMove(const std::filesystem::path& item, const std::filesystem::path& folder,
                                  const NameForAttempt& name, int attempts);

// What a move does with the name it is about to try: try it, pass over it as a taken one, or stop
// there, moving nothing.
enum class NameVerdict { Try, PassOver, Stop };
using BeforeAttempt = std::function<NameVerdict(const std::string& itemName)>;

// ExclusiveMove of the item `item` of the open folder `from` into the open folder `into`: neither
// folder is found again by a path, so no name that someone else may exchange leads the move.
// `shown` names the target folder in messages. `before`, when given, is asked before each name is
// tried (a mover records where the item is about to go).
ExclusiveMoveResult ExclusiveMoveAt(int from, const std::string& item, int into, const std::string& shown,
                                    const NameForAttempt& name, int attempts, const BeforeAttempt& before = {});

}  // namespace fw
