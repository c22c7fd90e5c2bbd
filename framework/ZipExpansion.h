#pragma once
#include <filesystem>
#include <string>

namespace fw {

// Expands a zip archive into a folder: the one place where archives are unpacked.
//
// The folder (or its nearest existing ancestor) is resolved to its real path once and created,
// when missing, once the archive is open; every entry is written below that path. An entry with
// an absolute name or a ".." component, one whose path below the folder would exceed PATH_MAX,
// one that would be written through a symbolic link, or one that is neither a file, a folder
// nor a link is refused: the expansion stops there and fails, and nothing is ever written
// outside the folder. An entry whose data does not match its CRC or its recorded sizes, or
// whose data cannot be written whole, fails it too. Permission bits, modification times and
// symbolic links are kept; the "__MACOSX/" tree and "._" entries (resource forks) are skipped.
// Never changes the working directory, so it may run on any thread. False with a reason in
// `error` on failure.
bool ExpandZipArchive(const std::filesystem::path& archive, const std::filesystem::path& folder, std::string& error);

}  // namespace fw
