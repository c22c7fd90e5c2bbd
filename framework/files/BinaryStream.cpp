/*
 * Wraps an open regular file's descriptor for positioned reads, writes, copies and mode changes.
 * Opened is the one way in: it opens the path without blocking, refuses anything that is not a
 * regular file and, when an identity is given, refuses a symbolic link or any item other than the
 * one recorded. OpenToOwnerSame works through a path descriptor in the same way, without reading
 * the file. The stream owns its descriptor alone: moves hand it over and leave -1 behind, and the
 * destructor closes it.
 */
#include "framework/files/BinaryStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/UniqueFd.h"
#include "framework/files/BoundedRead.h"

namespace fw {

std::optional<BinaryStream> BinaryStream::Opened(const FolderItem& item, Access access,
                                                 const std::optional<FileIdentity>& identity) {
  // O_NONBLOCK: naming a FIFO or a device must not hang the caller before it is turned away.
  int flags = (access == Access::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  // With an identity, a symbolic link at the name makes open fail, so a link can never stand in
  // for the item that was checked.
  if (identity) flags |= O_NOFOLLOW;
  const int fd = ::open(item.FsPath().c_str(), flags);
  if (fd < 0) return std::nullopt;
  // The stream owns the descriptor from here on, so each refusal below closes it when the stream
  // goes.
  BinaryStream stream(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // A file that was swapped under the same name has another device or inode, so it is turned away.
  if (identity && IdentityFrom(info) != *identity) return std::nullopt;
  return stream;
}

std::optional<BinaryStream> BinaryStream::Open(const FolderItem& item, Access access) {
  return Opened(item, access, std::nullopt);
}

std::optional<BinaryStream> BinaryStream::OpenSame(const FolderItem& item, Access access,
                                                   const FileIdentity& identity) {
  return Opened(item, access, identity);
}

bool BinaryStream::OpenToOwnerSame(const FolderItem& item, const FileIdentity& identity) {
  // A path descriptor: the owner may change the mode of a file they may not read.
  const UniqueFd file(::open(item.FsPath().c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!file.Valid() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || IdentityFrom(info) != identity)
    return false;
  // fchmod takes no path descriptor; its link in /proc leads to the very file that was checked.
  const std::string opened = "/proc/self/fd/" + std::to_string(file.Get());
  // Keeps every existing permission and special bit and adds read, write and execute for the
  // owner.
  return ::chmod(opened.c_str(), (info.st_mode & 07777) | S_IRWXU) == 0;
}

// The moved-from stream holds -1, so its destructor closes nothing.
BinaryStream::BinaryStream(BinaryStream&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

BinaryStream& BinaryStream::operator=(BinaryStream&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

BinaryStream::~BinaryStream() {
  if (fd_ >= 0) ::close(fd_);
}

int64_t BinaryStream::Length() const {
  struct stat info {};
  // Returns -1 when fstat fails, so a length of zero always means an empty file.
  return ::fstat(fd_, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

// Loops until the span is full or the end of the file is reached, so a short count means the end
// of the file. Any read error gives -1, even after some bytes were read.
int64_t BinaryStream::ReadAt(int64_t offset, std::span<char> bytes) const {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

std::optional<std::string> BinaryStream::ReadWhole(size_t maxBytes) const { return ReadWithin(fd_, maxBytes); }

size_t BinaryStream::WriteAt(int64_t offset, std::span<const char> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    // A failed or empty write stops the loop, and the count written so far is returned; callers
    // compare it with the span's size.
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  return done;
}

// Copies from `sourceOffset` to the source's end, writing from `offset`. The result is the number
// of bytes written (for example 50 bytes written from offset 100 leave `to` at 150 and return 50),
// or -1.
int64_t BinaryStream::CopyFrom(const BinaryStream& source, int64_t sourceOffset, int64_t offset) {
  auto from = static_cast<off_t>(sourceOffset);
  auto to = static_cast<off_t>(offset);
  constexpr size_t kKernelChunk = size_t{1} << 30;
  for (;;) {
    const ssize_t copied = ::copy_file_range(source.fd_, &from, fd_, &to, kKernelChunk, 0);
    // copy_file_range advances `from` and `to` itself, so the loop only asks again until it
    // returns 0 at the end of the source.
    if (copied > 0) continue;
    if (copied == 0) return to - offset;
    if (errno == EINTR) continue;
    // Not between these two files (another file system, a kernel without it): the buffer.
    if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL) break;
    return -1;
  }
  // When the kernel copy gives up partway, the buffered copy resumes from the offsets it had
  // already reached.
  std::vector<char> buffer(size_t{1} << 20);
  for (;;) {
    const int64_t got = source.ReadAt(from, buffer);
    if (got < 0) return -1;
    if (got == 0) return to - offset;
    const auto chunk = std::span<const char>(buffer.data(), static_cast<size_t>(got));
    if (WriteAt(to, chunk) != chunk.size()) return -1;
    from += got;
    to += got;
  }
}

uint32_t BinaryStream::Mode() const {
  struct stat info {};
  // Returns only the permission and special bits, and 0 when fstat fails.
  return ::fstat(fd_, &info) == 0 ? static_cast<uint32_t>(info.st_mode & 07777) : 0;
}

bool BinaryStream::SetMode(uint32_t mode) { return ::fchmod(fd_, static_cast<mode_t>(mode & 07777)) == 0; }

}  // namespace fw
