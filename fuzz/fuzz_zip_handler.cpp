// A zip archive as the zip handler gets it when the archive is opened: unpacked beside itself.
// Whatever the bytes, the archive's folder afterwards holds the archive and, after a success, the
// one item placed there; no hidden staging folder is left, nothing appears anywhere else.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/files/FileTree.h"
#include "framework/files/ZipHandler.h"
#include "fuzz/FuzzChecks.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  // Every input writes and removes a tree: fuzz/run-all.sh puts the temporary folder in memory where it can.
  std::string pattern = (fs::temp_directory_path() / "fuzz-handler-XXXXXX").string();
  Require(::mkdtemp(pattern.data()) != nullptr);
  const fs::path scratch(pattern);
  const fs::path folder = scratch / "folder";
  fs::create_directories(folder);
  const fs::path archive = folder / "input.zip";
  {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  }
  const auto outcome = fw::ZipHandler::UnpackBeside(fw::FolderItem(archive.string()));
  Require(outcome.finished);
  const fs::path placed = outcome.placed;
  for (const auto& entry : fs::directory_iterator(folder))
    Require(entry.path() == archive || (outcome.succeeded && entry.path() == placed));
  for (const auto& entry : fs::directory_iterator(scratch)) Require(entry.path() == folder);
  Require(fw::RemoveTree(scratch));
  return 0;
}
