#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// Every item below `root` (links not followed) by its relative path: "d 0755", "f 0644 <bytes>"
// or "l <target>". Two trees are identical when their snapshots are equal.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root);

// One entry of a zip archive written for a test; names are taken as they are, hostile ones too.
struct ZipEntry {
  enum Kind { File, Folder, Link };
  std::string name;
  Kind kind = File;
  std::string data;  // the bytes of a file, the target of a link
  int mode = 0644;
};
void WriteZip(const std::filesystem::path& archive, const std::vector<ZipEntry>& entries);

}  // namespace testsupport
