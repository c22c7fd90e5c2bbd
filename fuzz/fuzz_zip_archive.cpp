// A zip archive as ditto -xk gets it: expanded into a folder inside a scratch folder. Whatever
// the bytes, nothing may appear in the scratch folder beside the target and the archive.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/files/FileTree.h"
#include "framework/files/ZipExpansion.h"
#include "fuzz/FuzzChecks.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  // Every input writes and removes a tree: fuzz/run-all.sh puts the temporary folder in memory where it can.
  std::string pattern = (fs::temp_directory_path() / "fuzz-zip-XXXXXX").string();
  Require(::mkdtemp(pattern.data()) != nullptr);
  const fs::path scratch(pattern);
  const fs::path archive = scratch / "input.zip";
  const fs::path target = scratch / "target";
  {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  }
  std::string error;
  fw::ExpandZipArchive(archive, target, error);
  for (const auto& entry : fs::directory_iterator(scratch))
    Require(entry.path() == archive || entry.path() == target);
  Require(fw::RemoveTree(scratch));
  return 0;
}
