#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "framework/files/FileIdentity.h"
#include "framework/files/FolderItem.h"

namespace fw {

// A regular file opened by its item, read and written at any offset without buffering.
class BinaryStream {
 public:
  enum class Access { Read, ReadWrite };

  // The file of `item` (symbolic links followed); none when it is missing, is no regular
  // file or cannot be opened with `access`.
  static std::optional<BinaryStream> Open(const FolderItem& item, Access access);
  // The file of `item` only when it is still the file `identity` names (as
  // fw::RegularFileIdentityAtPath noted it): a symbolic link at the item's path is not followed,
  // and any other file there is refused.
  static std::optional<BinaryStream> OpenSame(const FolderItem& item, Access access, const FileIdentity& identity);
  // chmod u+rwx of the file of `item` only while it is the regular file `identity` names, through
  // its descriptor (a link at the path is not followed; group and others gain nothing). False when
  // it is not that file or its mode cannot be changed.
  static bool OpenToOwnerSame(const FolderItem& item, const FileIdentity& identity);

  BinaryStream(BinaryStream&& other) noexcept;
  BinaryStream& operator=(BinaryStream&& other) noexcept;
  BinaryStream(const BinaryStream&) = delete;
  BinaryStream& operator=(const BinaryStream&) = delete;
  ~BinaryStream();

  // The file's length now; -1 when it cannot be told.
  int64_t Length() const;
  // Reads up to bytes.size() bytes from `offset`: fewer only at the end of the file, -1
  // when reading fails.
  int64_t ReadAt(int64_t offset, std::span<char> bytes) const;
  // The whole file when it holds at most `maxBytes`; none when it holds more or reading fails.
  // Memory stays within the smaller of the file's length and `maxBytes`, a sparse file's too.
  std::optional<std::string> ReadWhole(size_t maxBytes) const;
  // Writes `bytes` at `offset`; the number of bytes written, fewer than given when writing
  // failed.
  size_t WriteAt(int64_t offset, std::span<const char> bytes);
  // Copies the bytes of `source` from `sourceOffset` to its end to `offset` of this file, in
  // the kernel where the file systems allow it and otherwise through one small buffer, so a
  // file of any size costs no more memory than that. The number of bytes copied; -1 when
  // reading or writing failed.
  int64_t CopyFrom(const BinaryStream& source, int64_t sourceOffset, int64_t offset);

  // The permission bits (owner, group, others and the set-id and sticky bits).
  uint32_t Mode() const;
  bool SetMode(uint32_t mode);

 private:
  explicit BinaryStream(int fd) : fd_(fd) {}
  static std::optional<BinaryStream> Opened(const FolderItem& item, Access access,
                                            const std::optional<FileIdentity>& identity);
  int fd_ = -1;
};

// The permission bit that lets a file's owner write it.
inline constexpr uint32_t kOwnerWrite = 0200;

}  // namespace fw
