#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace fw {

// The plain-text clipboard that every process of one user shares, kept after its writer
// ends: one file (0600) in a private folder (0700) below the user's home folder. A writer replaces
// the file through a rename, so a reader sees a whole old or a whole new text, never part
// of one. Free of the toolkit, so that small peer programs can link it.
class ClipboardStore {
 public:
  explicit ClipboardStore(std::filesystem::path folder);

  // The store of the user's home folder below the current host root
  // ("<home>/.cache/vornel/clipboard").
  static ClipboardStore ForCurrentUser();

  // The text last written; empty when there is none or it cannot be read (also when it is longer
  // than fw::kMaxPrivateFileBytes), and when the folder or the file is not the user's alone
  // (fw::IsPrivateFolder), whose text anyone could have put.
  std::string Read() const;
  // Replaces the text; the file is readable by the user alone (0600). False when it cannot
  // be written or the folder is not the user's alone, and then the old text stays.
  bool Write(std::string_view text) const;

  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path TextFile() const { return folder_ / "text"; }
  std::filesystem::path folder_;
};

}  // namespace fw
