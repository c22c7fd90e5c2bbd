// A zip archive as ditto -xk gets it: expanded into a folder inside a scratch folder. Whatever
// the bytes, nothing may appear in the scratch folder beside the target and the archive.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/FileTree.h"
#include "framework/ZipExpansion.h"
#include "fuzz/FuzzChecks.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const fs::path scratch = [] {
    std::string pattern = (fs::temp_directory_path() / "fuzz-zip-XXXXXX").string();
    Require(::mkdtemp(pattern.data()) != nullptr);
    return fs::path(pattern);
  }();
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
  Require(fw::RemoveTree(target));
  return 0;
}
