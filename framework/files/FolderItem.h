#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
  // The permission bits (07777) of the item itself, never of what a link refers to; -1 when
  // it cannot be read. Setting them leaves a link unchanged.
  int Permissions() const;
  bool SetPermissions(int mode) const;
  // Visibility in the file browser, kept in the item's Finder information (an extended
  // attribute), never by renaming the item.
  bool Visible() const;
  void SetVisible(bool visible) const;

  std::optional<FolderItem> Parent() const;
  FolderItem Child(const std::string& name) const;

  // Children of a folder, 1-based, in name order (letter case ignored first, as the macOS file
  // systems list them); each call reads the folder once. Item resolves an alias to the item it
  // refers to (none when that is gone); TrueItem gives the alias itself. None out of range.
  int64_t Count() const;
  std::optional<FolderItem> Item(int64_t index) const;
  std::optional<FolderItem> TrueItem(int64_t index) const;
  std::vector<std::string> ChildNames() const;

  // Reads the whole file; false when it is no regular file or cannot be opened or read.
  bool ReadAll(std::string& bytes) const;
  // Creates or replaces the file with `bytes`, readable and writable by the user only, never
  // through a symbolic link, and closes it; false when it could not be written whole.
  bool WritePrivateFile(const std::string& bytes) const;
  // Removes a file, an alias (not what it refers to) or an empty folder; false when it is
  // still there afterwards.
  bool Delete() const;
  // Creates the item as a folder; an existing item is left as it is.
  bool CreateAsFolder() const;
  // Copies the item, a file, an alias (as an alias) or a folder with its contents, to the
  // path of `destination`, keeping permission bits; a file or alias there is replaced.
  bool CopyFileTo(const FolderItem& destination) const;
  // rename(2) to the path of `destination`: one step, replacing a file or an empty folder
  // there; on failure the item stays where it was.
  bool MoveFileTo(const FolderItem& destination) const;
  // Removes the item with everything inside it, contents first, never following a link
  // (fw::RemoveTree). True when nothing is left.
  bool DeleteWithContents() const;
  // Copies the children of this folder into the folder `destination` (fw::CopyFolderContents).
  bool CopyContentsInto(const FolderItem& destination) const;
  // Both name the same item on disk (links followed).
  bool SameItemAs(const FolderItem& other) const;
  // The error number of the last Delete, CreateAsFolder, CopyFileTo or MoveFileTo on this
  // object; 0 when it succeeded.
  int LastErrorCode() const { return lastError_; }
  // Moves this file to the path of `target` in one step, replacing the file there; at no
  // moment is that path empty or half written. False when nothing was moved.
  bool MoveOnto(const FolderItem& target) const;

 private:
  std::string path_;
  mutable int lastError_ = 0;
};

// The item for an absolute path text; none for an empty or relative text.
std::optional<FolderItem> GetFolderItem(const std::string& systemPath);

}  // namespace fw
