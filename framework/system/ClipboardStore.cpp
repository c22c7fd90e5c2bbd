/*
 * Reads and writes the user's shared clipboard text file, refusing either action unless the folder
 * is private. Write puts the text into a fresh temporary file in the same folder and renames it
 * over "text", so the replacement is atomic.
 */
#include "framework/system/ClipboardStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "framework/base/HostRoot.h"
#include "framework/base/UniqueFd.h"
#include "framework/files/UserFolders.h"

namespace fw {

ClipboardStore::ClipboardStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

ClipboardStore ClipboardStore::ForCurrentUser() {
  return ClipboardStore(HostRoot::ToHost(UserHomeText() + "/.cache/vornel/clipboard"));
}

std::string ClipboardStore::Read() const {
  if (!IsPrivateFolder(folder_)) return std::string();
  return ReadPrivateFile(TextFile()).value_or(std::string());
}

bool ClipboardStore::Write(std::string_view text) const {
  MakePrivateFolders(folder_);
  if (!IsPrivateFolder(folder_)) return false;
  std::string temporary = (folder_ / "text.XXXXXX").string();
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // created with mode 0600
  if (fd < 0) return false;
  const bool written = WriteWhole(fd, text);
  const bool closed = ::close(fd) == 0;
  // On any failure the temporary file is unlinked and the previous text file stays untouched.
  if (!written || !closed || std::rename(temporary.c_str(), TextFile().c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace fw
