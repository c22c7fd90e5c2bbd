#pragma once
#include <filesystem>
#include <string>

// Writes zip archives from folders for the bundle writer.
namespace ZipWriter {

// Writes the contents of `folder` (not the folder itself) into a new zip archive at `archive`:
// folders, files and symbolic links (stored as links) with their permission bits, in name
// order, names relative to `folder`. False with a reason in `error`.
bool ZipFolderContents(const std::filesystem::path& folder, const std::filesystem::path& archive, std::string& error);

}  // namespace ZipWriter
