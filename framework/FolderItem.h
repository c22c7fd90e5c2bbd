#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace fw {

// A file-system item named by an absolute POSIX path text in the installer's view.
// The item need not exist; every query looks at the disk at the moment it is asked.
class FolderItem {
 public:
  explicit FolderItem(std::string systemPath);

  // The path text the installer sees ("/Applications/X.app").
  const std::string& NativePath() const { return path_; }
  // Where the item lies on this machine (below the host root).
  std::filesystem::path FsPath() const;

  std::string Name() const;
  // Whether the item is there; a symbolic link counts as its original, so a link whose
  // original is gone does not exist.
  bool Exists() const;
  // Whether the item is a symbolic link, whether or not its original is there.
  bool Alias() const;
  bool Directory() const;
  int64_t Length() const;  // 0 for a missing item or a folder
  bool IsWriteable() const;

  std::optional<FolderItem> Parent() const;
  FolderItem Child(const std::string& name) const;

  // Reads the whole file; false when it is no regular file or cannot be opened or read.
  bool ReadAll(std::string& bytes) const;
  // Creates or replaces the file with `bytes`, readable and writable by the user only, never
  // through a symbolic link, and closes it; false when it could not be written whole.
  bool WritePrivateFile(const std::string& bytes) const;
  // Removes a file, a symbolic link (not its original) or an empty folder; false when it is
  // still there afterwards.
  bool Delete() const;
  // Moves this file to the path of `target` in one step, replacing the file there; at no
  // moment is that path empty or half written. False when nothing was moved.
  bool MoveOnto(const FolderItem& target) const;

 private:
  std::string path_;
};

// The item for an absolute path text; none for an empty or relative text.
std::optional<FolderItem> GetFolderItem(const std::string& systemPath);

}  // namespace fw
