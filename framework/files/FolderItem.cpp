/*
 * FolderItem keeps the installer's absolute path text and maps it to a host path through
 * HostRoot::ToHost on every query, so each answer reflects the disk at that moment. Queries pass
 * error codes to std::filesystem and ignore them, so a failed lookup reads as false, 0 or none.
 * Children are sorted by letter case folded first, and indexed access counts from 1 over that
 * sorted list. Whole-tree copy and removal go to the FileTree functions. Delete, CreateAsFolder,
 * CopyFileTo and MoveFileTo store their error number in lastError_ for LastErrorCode.
 */
#include "framework/files/FolderItem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>

#include "framework/base/HostRoot.h"
#include "framework/base/LargeBuffer.h"
#include "framework/files/BinaryStream.h"
#include "framework/files/ExtendedAttributes.h"
#include "framework/files/FileIdentity.h"
#include "framework/files/FileTree.h"

namespace fs = std::filesystem;

namespace fw {

FolderItem::FolderItem(std::string systemPath) : path_(std::move(systemPath)) {}

fs::path FolderItem::FsPath() const { return HostRoot::ToHost(path_); }

// Trailing slashes are trimmed first, so "/a/b/" gives "b". The single "/" is kept, and since its
// slash sits at index 0, Name of "/" is "".
std::string FolderItem::Name() const {
  std::string p = path_;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool FolderItem::Exists() const {
  std::error_code ec;
  // fs::status follows links. On failure it yields a not-found status, so a dangling link or an
  // unreadable path counts as absent.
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
  // is_regular_file follows links, so a link to a file reports that file's size.
  if (!fs::is_regular_file(FsPath(), ec)) return 0;
  const auto size = fs::file_size(FsPath(), ec);
  return ec ? 0 : static_cast<int64_t>(size);
}

bool FolderItem::IsWriteable() const { return ::access(FsPath().c_str(), W_OK) == 0; }

int FolderItem::Permissions() const {
  struct stat st {};
  // lstat reads the mode of a link itself rather than of its target, matching SetPermissions'
  // AT_SYMLINK_NOFOLLOW.
  if (::lstat(FsPath().c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

bool FolderItem::SetPermissions(int mode) const {
  return ::fchmodat(AT_FDCWD, FsPath().c_str(), static_cast<mode_t>(mode & 07777), AT_SYMLINK_NOFOLLOW) == 0;
}

namespace {
// The Finder information: 32 bytes whose finder flags (big-endian, at offset 8) hold the
// invisible bit 0x4000.
const std::string kFinderInfo = HostAttributeName("com.apple.FinderInfo");
constexpr size_t kFinderInfoSize = 32;
constexpr size_t kInvisibleByte = 8;
// 0x40 is the high byte of the big-endian flag 0x4000, so it is tested at byte 8 itself.
constexpr char kInvisibleBit = 0x40;
}  // namespace

bool FolderItem::Visible() const {
  const auto info = ReadAttribute(FsPath(), kFinderInfo);
  // A missing attribute, or one of 8 bytes or fewer, has no flag byte and counts as visible.
  return !info || info->size() <= kInvisibleByte || ((*info)[kInvisibleByte] & kInvisibleBit) == 0;
}

void FolderItem::SetVisible(bool visible) const {
  std::string info = ReadAttribute(FsPath(), kFinderInfo).value_or(std::string());
  // The value is padded with zeros to 32 bytes; a longer value keeps its length. Every byte other
  // than the flag is written back unchanged.
  info.resize(std::max(info.size(), kFinderInfoSize), '\0');
  if (visible) {
    info[kInvisibleByte] = static_cast<char>(info[kInvisibleByte] & ~kInvisibleBit);
  } else {
    info[kInvisibleByte] = static_cast<char>(info[kInvisibleByte] | kInvisibleBit);
  }
  WriteAttribute(FsPath(), kFinderInfo, info);
}

std::optional<FolderItem> FolderItem::Parent() const {
  std::string p = path_;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p == "/") return std::nullopt;
  const auto slash = p.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  // For "/a/b" the result is "/a". For "/a" the slash is at index 0, giving "/". A text with no
  // slash has no parent.
  return FolderItem(slash == 0 ? "/" : p.substr(0, slash));
}

FolderItem FolderItem::Child(const std::string& name) const {
  // A trailing slash is not doubled: "/" with "x" gives "/x".
  if (!path_.empty() && path_.back() == '/') return FolderItem(path_ + name);
  return FolderItem(path_ + "/" + name);
}

namespace {
bool InNameOrder(const std::string& a, const std::string& b) {
  const auto folded = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  const bool less = std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [&](char x, char y) { return folded(static_cast<unsigned char>(x)) < folded(static_cast<unsigned char>(y)); });
  const bool greater = std::lexicographical_compare(
      b.begin(), b.end(), a.begin(), a.end(),
      [&](char x, char y) { return folded(static_cast<unsigned char>(x)) < folded(static_cast<unsigned char>(y)); });
  // Names that are equal once case is folded fall back to byte order, so "A" (0x41) sorts before
  // "a" (0x61). This keeps the order strict, as std::sort requires.
  return less || (!greater && a < b);
}
}  // namespace

std::vector<std::string> FolderItem::ChildNames() const {
  std::vector<std::string> names;
  std::error_code ec;
  // Listing stops at the first error and keeps the names gathered so far; "." and ".." are never
  // listed.
  for (fs::directory_iterator it(FsPath(), ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end(), InNameOrder);
  return names;
}

int64_t FolderItem::Count() const { return static_cast<int64_t>(ChildNames().size()); }

std::optional<FolderItem> FolderItem::TrueItem(int64_t index) const {
  const auto names = ChildNames();
  if (index < 1 || index > static_cast<int64_t>(names.size())) return std::nullopt;
  // Index 1 maps to names[0].
  return Child(names[static_cast<size_t>(index - 1)]);
}

std::optional<FolderItem> FolderItem::Item(int64_t index) const {
  auto child = TrueItem(index);
  if (!child || !child->Alias()) return child;
  std::error_code ec;
  // canonical resolves every link on the way. A dangling one fails, which gives none.
  const fs::path original = fs::canonical(child->FsPath(), ec);
  if (ec) return std::nullopt;
  return FolderItem(HostRoot::FromHost(original));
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
    // The content is read from offset 0, then shrunk to the count actually read in case the file
    // got shorter. `bytes` changes only on success.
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
  // O_NOFOLLOW refuses a link in the last path component. 0600 applies only when the file is
  // created.
  const int fd = ::open(FsPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // A file that existed keeps its mode through O_CREAT; the content is the user's alone.
  bool ok = ::fchmod(fd, 0600) == 0;
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 counts as failure, so the loop cannot spin forever; EINTR retries the same
    // chunk.
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // The descriptor is always closed, and a failing close also fails the call.
  return ::close(fd) == 0 && ok;
}

bool FolderItem::Delete() const {
  std::error_code ec;
  fs::remove(FsPath(), ec);
  lastError_ = ec.value();
  // Exists follows links, so a link left behind would read as gone without the Alias check.
  return !Exists() && !Alias();
}

bool FolderItem::CreateAsFolder() const {
  // The 0777 mode is narrowed by the umask. An item already there fails with EEXIST.
  lastError_ = ::mkdir(FsPath().c_str(), 0777) == 0 ? 0 : errno;
  return lastError_ == 0;
}

bool FolderItem::CopyFileTo(const FolderItem& destination) const {
  lastError_ = CopyItem(FsPath(), destination.FsPath());
  return lastError_ == 0;
}

bool FolderItem::DeleteWithContents() const { return RemoveTree(FsPath()); }

bool FolderItem::CopyContentsInto(const FolderItem& destination) const {
  return CopyFolderContents(FsPath(), destination.FsPath());
}

bool FolderItem::SameItemAs(const FolderItem& other) const {
  struct stat a {}, b {};
  // Both paths are stat'ed following links; if either fails, the result is false.
  return ::stat(FsPath().c_str(), &a) == 0 && ::stat(other.FsPath().c_str(), &b) == 0 &&
         IdentityFrom(a) == IdentityFrom(b);
}

bool FolderItem::MoveFileTo(const FolderItem& destination) const {
  lastError_ = ::rename(FsPath().c_str(), destination.FsPath().c_str()) == 0 ? 0 : errno;
  return lastError_ == 0;
}

bool FolderItem::MoveOnto(const FolderItem& target) const {
  const fs::path from = FsPath();
  const fs::path to = target.FsPath();
  // Swapping the two names and then removing the old content is as atomic as a rename over
  // the target, but spares ext4 the flush of the whole new file it starts on such a rename.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
    // After the swap, `from` names the old target content, which Delete removes. The result is
    // true once the swap happened, whatever Delete leaves.
    Delete();
    return true;
  }
  std::error_code ec;
  // The plain rename is the path taken when the exchange fails, for instance when nothing stands
  // at the target yet.
  fs::rename(from, to, ec);
  return !ec;
}

std::optional<FolderItem> GetFolderItem(const std::string& systemPath) {
  // Only the leading slash is checked. The text is kept as given, with no normalisation.
  if (systemPath.empty() || systemPath.front() != '/') return std::nullopt;
  return FolderItem(systemPath);
}

}  // namespace fw
