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
  // Memory-backed when the machine has it: every input writes and removes a tree.
  static const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "fuzz-zip-XXXXXX").string();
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
