#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/files/FolderItem.h"

// Path texts: POSIX paths with "/" as separator. Folder paths end in "/" or not depending
// on the function that made them, and callers append names on that knowledge.
namespace ViewConst {

std::string GetPathSeparator();

// Up to and including the last "/"; empty when there is none.
std::string ExtractFilePath(std::string_view path);
// After the last "/"; the whole path when there is none.
std::string ExtractFileName(std::string_view path);
// The parent folder without a trailing "/"; when the parent is an ".app" bundle, the
// folder that holds the bundle (one level only).
std::string MyExtractFilePath(std::string_view path);
// The last component's extension from its last "." on, dot included; empty when none.
std::string ExtractFileExt(std::string_view path);
// The path without its extension, followed by `ext` (which carries its own dot).
std::string ChangeFileExt(std::string_view path, std::string_view ext);
// The text before the n-th "/"; the whole path for n = number of "/" + 1; else empty.
std::string DirectoryPathExtract(std::string_view path, int64_t n);
// Removes one trailing "/".
void DropTrailingPathSeparator(std::string& path);

// The item's path, ending in "/" for a folder; empty for none.
std::string MyAbsolutePath(const std::optional<fw::FolderItem>& item);
// True when the path gives an item and a file or folder exists there.
bool FileExists(const std::string& path);
// The system-wide applications folder, whether or not it exists.
fw::FolderItem GetApplicationFolder();
// The colon form of a POSIX path: volume name first, then ":" before each component.
std::string CocoaToCarbonPath(std::string_view path);

}  // namespace ViewConst

namespace GlobalsLm {

// An item for an absolute path (first character "/"); none for any other text. The item
// need not exist.
std::optional<fw::FolderItem> MyGetFolderItem(const std::string& path);

}  // namespace GlobalsLm
