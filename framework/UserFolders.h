#pragma once
#include <filesystem>
#include <string>

namespace fw {

// The user's home folder as a path text in the installer's view. Below the host root "/" it
// is the real one: $HOME, else the password database's entry (empty when neither names a
// folder), never a made-up place on the real disk. Below another root it is the macOS place
// for it ("/Users/<login>"). Peer programs that only know the host root find the same folder.
std::string UserHomeText();

// Creates each missing level of `path` with mode 0700, so no other user can see into a
// folder we made. Levels that exist keep their mode.
void MakePrivateFolders(const std::filesystem::path& path);

}  // namespace fw
