#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/UniqueFd.h"
#include "framework/files/FileIdentity.h"

namespace fw {

// The folder at `place` on this machine, opened for reading and listing (links on the way
// followed, as any path's are): the one way a folder is opened by its path. Not valid, with errno
// telling why, when no folder can be opened there.
UniqueFd OpenFolder(const std::filesystem::path& place);

// Whole-tree operations on host paths. They work relative to open folder handles and never
// follow a symbolic link below the path they are given: a link is removed or copied as a
// link, and what it points to is never touched. Between children they yield to other threads.

// Removes the item and, for a folder, everything inside it, contents first. The folder holding
// the path is opened and the item is removed relative to it, never followed: a path that is
// itself a symbolic link (or becomes one meanwhile) loses only the link. Every folder is opened
// to its owner (u+rwx) before it is emptied, as is any other item that cannot be removed; group
// and others gain nothing. What cannot be removed stays, and so does every folder above it.
// Refuses (false, nothing removed) a path ending in "." or "..", and "/" or the host root
// itself. True when nothing is left at the path.
bool RemoveTree(const std::filesystem::path& path);

// RemoveTree of only the item `identity` names: whatever else stands at the path (a link
// exchanged for it, another folder renamed to its name) stays. A folder is emptied through the
// descriptor it was opened and checked by. True when that item is no longer at the path.
bool RemoveTree(const std::filesystem::path& path, const FileIdentity& identity);
// The same for the item `name` of the open folder `parent`.
bool RemoveTreeAt(int parent, const std::string& name, const FileIdentity& identity);

// Removes the folder open as `folder` and everything inside it, contents first, relative to that
// descriptor; then takes its name `name` out of the open folder `parent` only while that name
// still holds this very folder. Reads nothing of the process's (no host root, no test hook), so
// a worker thread may remove. True when the folder is gone from `parent`.
bool RemoveOpenFolder(int parent, const std::string& name, int folder);

// The names in the open folder `folder`, without "." and "..", however often it has been listed
// before: each listing opens it anew, so that the file system lists it afresh. None when it cannot
// be listed (descriptors or memory run out, a read fails), which an empty folder's empty list never is.
std::optional<std::vector<std::string>> ListChildNamesAt(int folder);
// ListChildNamesAt, with no names when the folder cannot be listed: only for a use that then does
// nothing and reports nothing as done.
std::vector<std::string> ChildNamesAt(int folder);

// Copies the children of the folder `from` into the existing folder `to`, sub-folders with
// their contents. Files and folders keep their permission bits, where the file system keeps modes
// (one that keeps none, FAT or exFAT, may refuse some, which fails nothing); a symbolic link is
// copied as a link. An item already at a child's target is replaced when it is a file or a link (never
// written through) and merged into when both are folders. False when `from` or `to` is not a
// folder, when any child fails to copy (a folder on the way that cannot be opened or listed
// included), or when the copy would run into itself (a folder met twice on the way down, or the
// target met inside the source); the copy then stops.
bool CopyFolderContents(const std::filesystem::path& from, const std::filesystem::path& to);

// Copies one item, a file, a symbolic link (as a link) or a folder with its contents, to the
// path `to`, replacing a file or link there. Returns 0 or the error number of the first failure.
int CopyItem(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace fw
