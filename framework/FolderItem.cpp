#include "framework/FolderItem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "framework/BinaryStream.h"
#include "framework/HostRoot.h"
#include "framework/LargeBuffer.h"

namespace fs = std::filesystem;

namespace fw {

FolderItem::FolderItem(std::string systemPath) : path_(std::move(systemPath)) {}

fs::path FolderItem::FsPath() const { return HostRoot::ToHost(path_); }

std::string FolderItem::Name() const {
  std::string p = path_;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool FolderItem::Exists() const {
  std::error_code ec;
  return fs::exists(fs::status(FsPath(), ec));
}

bool FolderItem::Alias() const {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(FsPath(), ec));
}

bool FolderItem::Directory() const {
  std::error_code ec;
  return fs::is_directory(FsPath(), ec);
}

int64_t FolderItem::Length() const {
  std::error_code ec;
  if (!fs::is_regular_file(FsPath(), ec)) return 0;
  const auto size = fs::file_size(FsPath(), ec);
  return ec ? 0 : static_cast<int64_t>(size);
}

bool FolderItem::IsWriteable() const { return ::access(FsPath().c_str(), W_OK) == 0; }

std::optional<FolderItem> FolderItem::Parent() const {
  std::string p = path_;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p == "/") return std::nullopt;
  const auto slash = p.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return FolderItem(slash == 0 ? "/" : p.substr(0, slash));
}

FolderItem FolderItem::Child(const std::string& name) const {
  if (!path_.empty() && path_.back() == '/') return FolderItem(path_ + name);
  return FolderItem(path_ + "/" + name);
}

bool FolderItem::ReadAll(std::string& bytes) const {
  const auto stream = BinaryStream::Open(*this, BinaryStream::Access::Read);
  if (!stream) return false;
  const int64_t length = stream->Length();
  if (length < 0) return false;
  try {
    // Sized once from the file's length: setup files are outside input of any size.
    std::string content;
    content.reserve(static_cast<size_t>(length));
    AdviseLargeBuffer(content.data(), content.capacity());
    content.resize(static_cast<size_t>(length));
    const int64_t got = stream->ReadAt(0, content);
    if (got < 0) return false;
    content.resize(static_cast<size_t>(got));
    bytes = std::move(content);
    return true;
  } catch (const std::bad_alloc&) {
    return false;  // larger than the memory there is: as unreadable
  }
}

bool FolderItem::WritePrivateFile(const std::string& bytes) const {
  const int fd = ::open(FsPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // A file that existed keeps its mode through O_CREAT; the content is the user's alone.
  bool ok = ::fchmod(fd, 0600) == 0;
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  return ::close(fd) == 0 && ok;
}

bool FolderItem::Delete() const {
  std::error_code ec;
  fs::remove(FsPath(), ec);
  return !Exists() && !Alias();
}

bool FolderItem::MoveOnto(const FolderItem& target) const {
  const fs::path from = FsPath();
  const fs::path to = target.FsPath();
  // Swapping the two names and then removing the old content is as atomic as a rename over
  // the target, but spares ext4 the flush of the whole new file it starts on such a rename.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
    Delete();
    return true;
  }
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
}

std::optional<FolderItem> GetFolderItem(const std::string& systemPath) {
  if (systemPath.empty() || systemPath.front() != '/') return std::nullopt;
  return FolderItem(systemPath);
}

}  // namespace fw
