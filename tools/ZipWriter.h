#pragma once
#include <filesystem>
#include <string>

// Writes zip archives from folders for the bundle writer: folders (empty ones too), files and
// symbolic links (stored as links) with their permission bits and modification times, in name
// order. Files are streamed, so a folder of any size takes little memory.
namespace ZipWriter {

// Writes the contents of `folder` (not the folder itself) into a new zip archive at `archive`,
// names relative to `folder`. False with a reason in `error`.
bool ZipFolderContents(const std::filesystem::path& folder, const std::filesystem::path& archive, std::string& error);

// Writes `folder` itself, under the name `topName`, with its contents, into a new zip archive at
// `archive`; scrambled with the setup-data scrambler when `scrambled`, as the payload "Data2" is
// stored. False with a reason in `error`.
bool ZipFolderAs(const std::filesystem::path& folder, const std::string& topName,
                 const std::filesystem::path& archive, bool scrambled, std::string& error);

}  // namespace ZipWriter
