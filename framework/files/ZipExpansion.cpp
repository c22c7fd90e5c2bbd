#include "framework/files/ZipExpansion.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "framework/base/PathNames.h"
#include "framework/base/UniqueFd.h"
#include "framework/files/FileTree.h"

namespace fs = std::filesystem;

namespace fw {
namespace {

using Archive = std::unique_ptr<archive, int (*)(archive*)>;

bool IsMacMetadata(std::string_view name) {
  if (name == "__MACOSX" || name.starts_with("__MACOSX/")) return true;
  while (!name.empty() && name.back() == '/') name.remove_suffix(1);
  const size_t slash = name.rfind('/');
  return name.substr(slash == std::string_view::npos ? 0 : slash + 1).starts_with("._");
}

// A name that stays below the folder it is expanded into: relative and without "..".
bool StaysInside(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  return std::ranges::none_of(PathNames(name), [](std::string_view part) { return part == ".."; });
}

// A name whose whole path under the folder fits in PATH_MAX. libarchive reaches a longer name
// by changing its working directory into the folders on the way; it never has to.
bool FitsUnder(size_t folderLength, std::string_view name) { return folderLength + 1 + name.size() < PATH_MAX; }

bool AcceptedName(size_t folderLength, std::string_view name) {
  return StaysInside(name) && FitsUnder(folderLength, name);
}

bool CopyData(archive* in, archive* out) {
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  for (;;) {
    const int r = archive_read_data_block(in, &block, &size, &offset);
    if (r == ARCHIVE_EOF) return true;
    // A warning here is the entry's CRC or one of its sizes not matching its data: what would be
    // written is not what was packed.
    if (r != ARCHIVE_OK) return false;
    // A write that fails (a full disk) comes back as a warning, and the file would be finished
    // with a hole where the data should be.
    if (archive_write_data_block(out, block, size, offset) != ARCHIVE_OK) return false;
  }
}

// A file whose data could not be written whole, or differs from what was packed, is no file of
// the product: it goes, rather than stay as if it were one. Its folders were checked for links as
// it was made, below the working directory.
void RemoveUnfinishedFile(const std::string& name) {
  struct stat info {};
  if (::fstatat(AT_FDCWD, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
    ::unlinkat(AT_FDCWD, name.c_str(), 0);
}

constexpr size_t kReadBlock = 1 << 20;

// The end record of a zip archive: its signature, then 16 bytes, then the length of the comment that
// follows it.
constexpr char kEndSignature[] = "PK\5\6";
constexpr size_t kEndRecordSize = 22;
constexpr size_t kMaxCommentSize = 0xffff;

// Whether the file is nothing but the end record of an archive of no entries: the record at offset 0,
// naming no entry, its comment reaching exactly to the file's end, and no other end record after it
// (readers that search back from the end take the last one for the archive's, and to them a first
// record whose comment spans a whole archive is that archive).
bool IsBareEndRecord(int file) {
  struct stat info {};
  if (::fstat(file, &info) != 0 || info.st_size < static_cast<off_t>(kEndRecordSize) ||
      info.st_size > static_cast<off_t>(kEndRecordSize + kMaxCommentSize))
    return false;
  std::string bytes(static_cast<size_t>(info.st_size), '\0');
  if (::pread(file, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) return false;
  const auto read16 = [&](size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
  };
  const bool namesNoEntry = read16(8) == 0 && read16(10) == 0;  // on this disk, and in all
  return bytes.starts_with(kEndSignature) && namesNoEntry && bytes.size() == kEndRecordSize + read16(20) &&
         bytes.find(kEndSignature, 1) == std::string::npos;
}

// The seekable reader takes each entry's mode and kind (a link) from the central directory, and an
// archive whose end record or central directory is missing or damaged is no archive to it. The
// streaming one reads the local headers alone: it would unpack an archive cut short without its
// modes and links, as if it were whole, and it stops at the first end record it meets. It reads
// only an archive of no entries, which is its end record alone at the file's start, where the
// seekable reader never finds one: there is nothing for it to lose. Anything else that starts with
// an end record goes to the seekable reader, which installs the archive behind it whole or fails.
void SupportZipFormat(archive* reader, int file) {
  if (IsBareEndRecord(file)) {
    archive_read_support_format_zip_streamable(reader);
  } else {
    archive_read_support_format_zip_seekable(reader);
  }
}

// The archive read from the regular file `file`; none when it is no zip archive to its reader.
Archive OpenArchive(int file, std::string& error) {
  Archive in(archive_read_new(), archive_read_free);
  SupportZipFormat(in.get(), file);
  if (archive_read_open_fd(in.get(), file, kReadBlock) != ARCHIVE_OK) {
    error = archive_error_string(in.get()) ? archive_error_string(in.get()) : "cannot open the archive";
    return Archive(nullptr, archive_read_free);
  }
  return in;
}

// Writes every entry of `in` below the working directory, whose path is `folder`.
bool WriteEntries(archive* in, const std::string& folder, std::string& error) {
  // The names are relative, so the checks for ".." and links start at the folder.
  Archive out(archive_write_disk_new(), archive_write_free);
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS);
  archive_entry* entry = nullptr;
  int r;
  while ((r = archive_read_next_header(in, &entry)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
    const char* raw = archive_entry_pathname(entry);
    const std::string name = raw ? raw : "";
    if (IsMacMetadata(name)) continue;
    const auto type = archive_entry_filetype(entry);
    const char* hardlink = archive_entry_hardlink(entry);
    if (!AcceptedName(folder.size(), name) || (hardlink != nullptr && !AcceptedName(folder.size(), hardlink)) ||
        (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)) {
      error = "refused entry \"" + name + "\"";
      return false;
    }
    const bool headerWritten = archive_write_header(out.get(), entry) >= ARCHIVE_WARN;
    if (!headerWritten || !CopyData(in, out.get()) || archive_write_finish_entry(out.get()) < ARCHIVE_WARN) {
      const char* why = archive_error_string(out.get());
      if (why == nullptr) why = archive_error_string(in);
      error = "\"" + name + "\": " + (why ? why : "cannot be written");
      if (headerWritten && type == AE_IFREG) RemoveUnfinishedFile(name);
      return false;
    }
  }
  if (r != ARCHIVE_EOF) {
    error = archive_error_string(in) ? archive_error_string(in) : "damaged archive";
    return false;
  }
  // Closing sets the modes and times of the folders, by their names below the working directory.
  if (archive_write_close(out.get()) != ARCHIVE_OK) {
    error = archive_error_string(out.get()) ? archive_error_string(out.get()) : "cannot finish the folders";
    return false;
  }
  return true;
}

// The expansion on a thread of its own: its working directory, unshared from every other
// thread's, is the folder.
bool ExpandInto(archive* in, int folder, std::string& error) {
  bool expanded = false;
  try {
    std::thread([&] {
      char here[PATH_MAX];
      if (::unshare(CLONE_FS) != 0 || ::fchdir(folder) != 0 || ::getcwd(here, sizeof here) == nullptr) {
        error = std::string("cannot work in the folder: ") + std::strerror(errno);
        return;
      }
      expanded = WriteEntries(in, here, error);
    }).join();
  } catch (const std::system_error& e) {
    // No thread to be had (the user's processes or memory run out): nothing was written.
    error = std::string("cannot start the expansion: ") + e.what();
    return false;
  }
  return expanded;
}

}  // namespace

bool ExpandZipArchive(int archiveFile, int folder, std::string& error) {
  const Archive in = OpenArchive(archiveFile, error);
  return in && ExpandInto(in.get(), folder, error);
}

bool ExpandZipArchive(const fs::path& archivePath, const fs::path& folder, std::string& error) {
  const UniqueFd file(::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.Valid()) {
    error = "cannot open " + archivePath.string() + ": " + std::strerror(errno);
    return false;
  }
  const Archive in = OpenArchive(file.Get(), error);
  if (!in) return false;
  std::error_code ec;
  fs::create_directories(folder, ec);
  const UniqueFd opened = OpenFolder(folder);
  if (!opened.Valid()) {
    error = "cannot create " + folder.string();
    return false;
  }
  return ExpandInto(in.get(), opened.Get(), error);
}

}  // namespace fw
