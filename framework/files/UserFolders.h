#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace fw {

// The user's home folder as a path text in the installer's view. Below the host root "/" it
// is the real one: $HOME, else the password database's entry (empty when neither names a
// folder), never a made-up place on the real disk. Below another root it is the macOS place
// for it ("/Users/<login>"). Peer programs that only know the host root find the same folder.
std::string UserHomeText();

// The private folders are reached by descriptor from the home folder down (a folder that is not
// below it from the host root down, else from "/"; the levels above are not the user's to answer
// for). Every folder on the way is owned by the user or root and writable by no other user, by the
// group only when it is the user's private group (the primary group bearing the user's name and
// listing no other member) and no access ACL of the folder names a user or group that may write, by
// anyone when it bears the sticky bit (a shared temporary folder, where no one else may rename or
// remove what the user made there); a link on the way is followed only when the user or root owns
// it, and what it leads to is walked by the same rules, from "/" when its target is absolute. The
// home folder of another user is thus never on the way. Another user who may change a folder on
// the way could otherwise move a private folder away and put one of theirs in its place.

// Creates each missing level of `path` with mode 0700, each relative to the level above, so no
// other user can see into a folder we made; nothing is made below a level that fails the walk.
// Levels that exist keep their mode.
void MakePrivateFolders(const std::filesystem::path& path);

// The one test of a folder that must be the user's alone before anything in it is trusted (the
// temporary folder, the clipboard store, the event folder, a relocated copy's folder): the folder
// at `path`, reached as above and no link itself, is owned by the effective user and gives group
// and others no access at all; another user could otherwise put, swap or read what we keep there.
// The open descriptor (O_PATH, close-on-exec), which the caller then owns, when it passes; -1
// otherwise.
int OpenPrivateFolder(const std::filesystem::path& path);
bool IsPrivateFolder(const std::filesystem::path& path);

// A folder of the installer's own state beside the temporary folder, "<home>/.cache/vornel/<name>"
// below the host root, made (each missing level 0700) when missing. Its descriptor, as
// OpenPrivateFolder gives it, when it is the user's alone; -1 otherwise. What is kept there is
// reached through the descriptor, so it stays in the folder that was checked.
int OpenPrivateStateFolder(const std::string& name);

// How much ReadPrivateFile reads at most: far more than a clipboard text of the execute-before
// program or a hand-over names.
inline constexpr size_t kMaxPrivateFileBytes = size_t{1} << 20;

// The content of the file at `path` when it is a regular file of the user's alone (owned by
// the effective user, no access for group or others), opened without following a link, of at
// most kMaxPrivateFileBytes; none otherwise, or when it cannot be read.
std::optional<std::string> ReadPrivateFile(const std::filesystem::path& path);

}  // namespace fw
