#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "tools/BundleWriter.h"

// The text form of a bundle for the make-bundle tool; tools/README.md describes it.
namespace BundleDescription {

// Reads a description into `contents`. Relative file names are taken from `baseFolder`.
// False with a reason (and the line number) in `error`.
bool Parse(std::string_view text, const std::filesystem::path& baseFolder, BundleWriter::BundleContents& contents,
           std::string& error);

// Reads the description file at `path`; relative names are taken from its folder.
bool ParseFile(const std::filesystem::path& path, BundleWriter::BundleContents& contents, std::string& error);

}  // namespace BundleDescription
