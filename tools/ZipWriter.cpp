/*
 * Builds a zip archive from a folder tree through libarchive, sending every output block through a
 * Sink callback that writes to a file descriptor and, when asked, scrambles each block by its
 * offset in the stream. Write first lists and sorts every item under the folder, then opens the
 * output, adds an optional top entry for the folder itself and then each item named relative to
 * the folder. AddItem writes one header per item, and CopyFileData streams a regular file's bytes
 * after that header. The first failure stops further items, but the archive and the descriptor are
 * still closed.
 */
#include "tools/ZipWriter.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "setup/Scrambler.h"

namespace fs = std::filesystem;

namespace ZipWriter {
namespace {

using Archive = std::unique_ptr<archive, decltype(&archive_write_free)>;
using Entry = std::unique_ptr<archive_entry, decltype(&archive_entry_free)>;

// Largest read buffer for one file's data: 1 << 20 bytes.
constexpr size_t kBlock = size_t{1} << 20;

// Where libarchive's output goes: the file, each block shifted by its position in the stream
// when the archive is scrambled.
struct Sink {
  int fd = -1;
  bool scrambled = false;
  // Bytes written so far, and the offset the scrambler shifts the next block by, so each byte's
  // shift depends on its place in the whole archive rather than in its block.
  uint64_t position = 0;
  // Scratch copy of the block, needed because libarchive hands over a const block that is not
  // changed in place.
  std::vector<char> buffer;
};

// libarchive's write callback. It must take the whole block: it returns the full length on
// success, or -1 with the archive's error set.
la_ssize_t WriteBlock(archive* a, void* client, const void* block, size_t length) {
  auto& sink = *static_cast<Sink*>(client);
  const char* bytes = static_cast<const char*>(block);
  if (sink.scrambled) {
    sink.buffer.assign(bytes, bytes + length);
    Scrambler::ShiftBytes(sink.buffer.data(), length, sink.position, true);
    bytes = sink.buffer.data();
  }
  for (size_t done = 0; done < length;) {
    const ssize_t n = ::write(sink.fd, bytes + done, length - done);
    // A write interrupted by a signal is retried; partial writes loop until the whole block is
    // out.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      archive_set_error(a, errno, "cannot write the archive: %s", std::strerror(errno));
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  // Advanced only after the whole block is written. For example, blocks of 100 and 50 bytes are
  // shifted from offsets 0 and 100.
  sink.position += length;
  return static_cast<la_ssize_t>(length);
}

// Streams one regular file's data after its header. O_NOFOLLOW refuses to open the file when its
// last component is a symbolic link. Returns true only when read reached end of file.
bool CopyFileData(archive* out, const fs::path& item, off_t size, std::string& error) {
  const int fd = ::open(item.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    error = "cannot read " + item.string() + ": " + std::strerror(errno);
    return false;
  }
  // No larger than the file: a product of tens of thousands of small files would otherwise map and
  // unmap a block for each, which a sanitizer's allocator makes slow.
  std::vector<char> buffer(std::clamp<size_t>(static_cast<size_t>(size), 1, kBlock));
  ssize_t n;
  while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) {
    // A short or failed archive write breaks out with n still positive, which the check below
    // reports as a failure.
    if (archive_write_data(out, buffer.data(), static_cast<size_t>(n)) != n) break;
  }
  ::close(fd);
  // n is 0 only at end of file. Both -1 from read and a positive count left by the break end up
  // here as failures.
  if (n != 0) error = "cannot add " + item.string();
  return n == 0;
}

// Describes the item from lstat, so a link is stored as a link rather than followed. Data is
// written only for regular files.
bool AddItem(archive* out, const fs::path& item, const std::string& name, std::string& error) {
  struct stat st {};
  if (::lstat(item.c_str(), &st) != 0) {
    error = "cannot read " + item.string();
    return false;
  }
  Entry entry(archive_entry_new(), &archive_entry_free);
  // Keeps only the permission, setuid, setgid and sticky bits; the entry's type comes from the
  // filetype set below.
  archive_entry_set_perm(entry.get(), st.st_mode & 07777);
  // Whole seconds only: the nanoseconds are dropped.
  archive_entry_set_mtime(entry.get(), st.st_mtim.tv_sec, 0);
  const std::string link = S_ISLNK(st.st_mode) ? fs::read_symlink(item).string() : std::string();
  if (S_ISDIR(st.st_mode)) {
    // The trailing slash marks the entry as a directory in the zip names.
    archive_entry_set_pathname(entry.get(), (name + "/").c_str());
    archive_entry_set_filetype(entry.get(), AE_IFDIR);
  } else if (S_ISLNK(st.st_mode)) {
    archive_entry_set_pathname(entry.get(), name.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFLNK);
    archive_entry_set_symlink(entry.get(), link.c_str());
  } else if (S_ISREG(st.st_mode)) {
    archive_entry_set_pathname(entry.get(), name.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(st.st_size));
  } else {
    error = "neither a file, a folder nor a link: " + item.string();
    return false;
  }
  if (archive_write_header(out, entry.get()) != ARCHIVE_OK) {
    error = std::string("cannot write the archive: ") + archive_error_string(out);
    return false;
  }
  // Folders and links are done once their header is written; a regular file succeeds only if its
  // data is copied too.
  return !S_ISREG(st.st_mode) || CopyFileData(out, item, st.st_size, error);
}

// The folder's contents (and, with a top name, the folder itself under that name) as an archive.
bool Write(const fs::path& folder, const std::string& topName, const fs::path& archivePath, bool scrambled,
           std::string& error) {
  std::error_code ec;
  // symlink_status means a link to a folder is not taken as the folder. An error left in ec also
  // yields this message.
  if (!fs::is_directory(fs::symlink_status(folder, ec))) {
    error = folder.string() + " is not a folder";
    return false;
  }
  std::vector<fs::path> items;
  // Collects every entry before writing anything. Without follow options the iterator does not
  // descend into linked folders, and any iteration error ends the walk.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    items.push_back(it->path());
  if (ec) {
    error = "cannot read " + folder.string() + ": " + ec.message();
    return false;
  }
  // Paths compare element by element, so each folder sorts before its contents and the order is
  // the same on every run, e.g. a, a/b, a-x.
  std::sort(items.begin(), items.end());
  Sink sink;
  sink.scrambled = scrambled;
  // An existing file at archivePath is truncated and replaced. A new file gets mode 0644, reduced
  // by the umask.
  sink.fd = ::open(archivePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (sink.fd < 0) {
    error = "cannot write " + archivePath.string() + ": " + std::strerror(errno);
    return false;
  }
  Archive out(archive_write_new(), &archive_write_free);
  archive_write_set_format_zip(out.get());
  // Blocks go out as they come, and nothing pads the end of the archive.
  archive_write_set_bytes_per_block(out.get(), 0);
  // With a top name, the folder's own entry is written first, so its permissions and time come
  // before its contents.
  bool ok = archive_write_open(out.get(), &sink, nullptr, WriteBlock, nullptr) == ARCHIVE_OK &&
            (topName.empty() || AddItem(out.get(), folder, topName, error));
  // Example: topName "App" and the item folder/x/y give App/x/y; with no top name the name is x/y.
  const std::string prefix = topName.empty() ? std::string() : topName + "/";
  for (size_t i = 0; ok && i < items.size(); ++i)
    ok = AddItem(out.get(), items[i], prefix + items[i].lexically_relative(folder).string(), error);
  // Closing flushes libarchive's remaining output through WriteBlock. Its failure sets error only
  // when nothing failed before, so the first reason is the one kept.
  if (archive_write_close(out.get()) != ARCHIVE_OK && ok) {
    error = "cannot write " + archivePath.string();
    ok = false;
  }
  // The descriptor is closed on every path, after the archive close, so no block can arrive after
  // it.
  if (::close(sink.fd) != 0 && ok) {
    error = "cannot write " + archivePath.string();
    ok = false;
  }
  return ok;
}

}  // namespace

// Only the folder's contents: no top entry and no scrambling.
bool ZipFolderContents(const fs::path& folder, const fs::path& archivePath, std::string& error) {
  return Write(folder, "", archivePath, false, error);
}

bool ZipFolderAs(const fs::path& folder, const std::string& topName, const fs::path& archivePath, bool scrambled,
                 std::string& error) {
  return Write(folder, topName, archivePath, scrambled, error);
}

}  // namespace ZipWriter
