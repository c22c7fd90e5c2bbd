// file-ops: the library's tree operations on host paths, for bench/file-operations.sh.
//   file-ops tree FOLDER [FILES (10000)] [MIB (1024)]  writes a sample product tree
//   file-ops delete PATH                               ViewConst::DeleteFolderOrApp
//   file-ops copy SOURCE TARGET                        ViewConst::CopyFolder
//   file-ops unzip ARCHIVE FOLDER                      ViewConst::ZipFileToFolder
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "library/FileOperations.h"
#include "library/ShellCommands.h"

namespace fs = std::filesystem;

namespace {

// A tree like an installed product: folders of 100 items, mostly small files, one large file
// in every hundred carrying most of the bytes, an executable bit here and there, and a link
// in every folder. The bytes are pseudo-random, so that compression does not flatter a zip.
void WriteTree(const fs::path& root, int files, int64_t mebibytes) {
  constexpr int kPerFolder = 100;
  const int large = std::max(1, files / kPerFolder);
  const int64_t smallBytes = 8 * 1024;
  const int64_t largeBytes = (mebibytes * 1024 * 1024 - smallBytes * (files - large)) / large;
  std::vector<char> buffer(1 << 20);
  uint64_t state = 0x9E3779B97F4A7C15ull;
  const auto fill = [&](size_t n) {
    for (size_t i = 0; i < n; i += 8) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      std::memcpy(buffer.data() + i, &state, std::min<size_t>(8, n - i));
    }
  };
  for (int i = 0; i < files; ++i) {
    const fs::path folder = root / ("Folder " + std::to_string(i / kPerFolder)) / ("Sub " + std::to_string(i % 10));
    fs::create_directories(folder);
    const fs::path file = folder / ("file " + std::to_string(i) + ".dat");
    std::ofstream out(file, std::ios::binary);
    for (int64_t left = i % kPerFolder == 0 ? largeBytes : smallBytes; left > 0;) {
      const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(buffer.size())));
      fill(n);
      out.write(buffer.data(), static_cast<std::streamsize>(n));
      left -= static_cast<int64_t>(n);
    }
    out.close();
    if (i % 7 == 0) fs::permissions(file, fs::perms(0755));
    if (i % kPerFolder == 1) fs::create_symlink("file " + std::to_string(i) + ".dat", folder / "link");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string command = args.empty() ? "" : args[0];
  if (command == "tree" && args.size() >= 2) {
    WriteTree(args[1], args.size() > 2 ? std::stoi(args[2]) : 10000, args.size() > 3 ? std::stoll(args[3]) : 1024);
    return 0;
  }
  if (command == "delete" && args.size() == 2) {
    ViewConst::DeleteFolderOrApp(args[1]);
    return fs::exists(fs::symlink_status(args[1])) ? 1 : 0;
  }
  if (command == "copy" && args.size() == 3) return ViewConst::CopyFolder(args[1], args[2]) ? 0 : 1;
  if (command == "unzip" && args.size() == 3) return ViewConst::ZipFileToFolder(args[1], args[2], false) ? 0 : 1;
  std::cerr << "usage: file-ops tree FOLDER [FILES] [MIB] | delete PATH | copy SOURCE TARGET | unzip ARCHIVE FOLDER\n";
  return 2;
}
