#pragma once
#include <filesystem>
#include <string>

namespace fw {

// Expands a zip archive into a folder: the one place where archives are unpacked.
//
// Every entry is written relative to the folder's descriptor: the expansion runs on a thread of
// its own that takes a working directory of its own (the process's never changes) in the folder,
// and libarchive gets the entries' relative names, so that its checks for links start at the
// folder and nothing that renames the folder, or a folder above it, redirects the writes. An
// entry with an absolute name or a ".." component, one whose path below the folder would exceed
// PATH_MAX, one that would be written through a symbolic link, or one that is neither a file, a
// folder nor a link is refused: the expansion stops there and fails, and nothing is ever written
// outside the folder. An entry whose data does not match its CRC or its recorded sizes, or whose
// data cannot be written whole, fails it too, and its file is removed: what the entries before
// it wrote stays. An archive whose end record or central directory is missing or damaged (one
// cut short) fails before anything is written. Permission bits, modification times and symbolic
// links are kept; the "__MACOSX/" tree and "._" entries (resource forks) are skipped. May run on
// any thread. False with a reason in `error` on failure.
// `archive` is the archive's open descriptor, read from its start; it stays open.
bool ExpandZipArchive(int archive, int folder, std::string& error);

// The same into the folder at a place on this machine (links on the way to it followed), made
// when missing once the archive is open: without an archive, no folder is made.
bool ExpandZipArchive(const std::filesystem::path& archive, const std::filesystem::path& folder, std::string& error);

}  // namespace fw
