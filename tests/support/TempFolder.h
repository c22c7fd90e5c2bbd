#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

// A fresh folder for one test, removed with everything in it at the end: in the temporary folder, or in
// `within`.
class TempFolder {
 public:
  explicit TempFolder(const std::filesystem::path& within = std::filesystem::temp_directory_path());
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Writes a file below the folder, creating its parent folders.
  std::filesystem::path Write(const std::string& relative, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
// The installer's path text for a place on this machine.
std::string SystemPath(const std::filesystem::path& hostPath);

}  // namespace testsupport
