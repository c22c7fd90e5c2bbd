#include "framework/ZipExpansion.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <climits>
#include <memory>
#include <string_view>

namespace fs = std::filesystem;

namespace fw {
namespace {

using Archive = std::unique_ptr<archive, int (*)(archive*)>;

// The folder's real path: the real path of its nearest existing ancestor followed by the
// components that do not exist yet.
fs::path ResolveFolder(const fs::path& folder, std::error_code& ec) {
  fs::path existing = folder.lexically_normal();
  fs::path missing;
  while (!fs::exists(fs::symlink_status(existing, ec)) && existing.has_relative_path()) {
    missing = missing.empty() ? existing.filename() : existing.filename() / missing;
    existing = existing.parent_path();
  }
  const fs::path real = fs::canonical(existing, ec);
  if (ec) return {};
  return missing.empty() ? real : real / missing;
}

bool IsMacMetadata(std::string_view name) {
  if (name == "__MACOSX" || name.starts_with("__MACOSX/")) return true;
  while (!name.empty() && name.back() == '/') name.remove_suffix(1);
  const size_t slash = name.rfind('/');
  return name.substr(slash == std::string_view::npos ? 0 : slash + 1).starts_with("._");
}

// A name that stays below the folder it is expanded into: relative and without "..".
bool StaysInside(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// A name whose whole path under the target fits in PATH_MAX: a longer one libarchive reaches by
// changing the working directory, which every thread of the process shares.
bool FitsUnder(const fs::path& target, std::string_view name) {
  return target.native().size() + 1 + name.size() < PATH_MAX;
}

bool AcceptedName(const fs::path& target, std::string_view name) {
  return StaysInside(name) && FitsUnder(target, name);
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

}  // namespace

bool ExpandZipArchive(const fs::path& archivePath, const fs::path& folder, std::string& error) {
  std::error_code ec;
  const fs::path target = ResolveFolder(folder, ec);
  if (ec || target.empty()) {
    error = "cannot resolve " + folder.string();
    return false;
  }
  // The archive is opened first: without one, no folder is made.
  Archive in(archive_read_new(), archive_read_free);
  archive_read_support_format_zip(in.get());
  if (archive_read_open_filename(in.get(), archivePath.c_str(), 1 << 20) != ARCHIVE_OK) {
    error = archive_error_string(in.get()) ? archive_error_string(in.get()) : "cannot open the archive";
    return false;
  }
  fs::create_directories(target, ec);
  if (ec || !fs::is_directory(target, ec)) {
    error = "cannot create " + target.string();
    return false;
  }
  // Absolute names are refused above instead of by SECURE_NOABSOLUTEPATHS, which would refuse
  // the folder prefix that every name gets; the folder's real path keeps SECURE_SYMLINKS from
  // refusing a folder that lies below a linked folder.
  Archive out(archive_write_disk_new(), archive_write_free);
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);

  archive_entry* entry = nullptr;
  int r;
  while ((r = archive_read_next_header(in.get(), &entry)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
    const char* raw = archive_entry_pathname(entry);
    const std::string name = raw ? raw : "";
    if (IsMacMetadata(name)) continue;
    const auto type = archive_entry_filetype(entry);
    const char* hardlink = archive_entry_hardlink(entry);
    if (!AcceptedName(target, name) || (hardlink != nullptr && !AcceptedName(target, hardlink)) ||
        (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)) {
      error = "refused entry \"" + name + "\"";
      return false;
    }
    archive_entry_set_pathname(entry, (target / name).c_str());
    if (hardlink != nullptr) archive_entry_set_hardlink(entry, (target / hardlink).c_str());
    if (archive_write_header(out.get(), entry) < ARCHIVE_WARN || !CopyData(in.get(), out.get()) ||
        archive_write_finish_entry(out.get()) < ARCHIVE_WARN) {
      const char* why = archive_error_string(out.get());
      if (why == nullptr) why = archive_error_string(in.get());
      error = "\"" + name + "\": " + (why ? why : "cannot be written");
      return false;
    }
  }
  if (r != ARCHIVE_EOF) {
    error = archive_error_string(in.get()) ? archive_error_string(in.get()) : "damaged archive";
    return false;
  }
  // Closing sets the modes and times of the folders, which are kept open until then.
  if (archive_write_close(out.get()) != ARCHIVE_OK) {
    error = archive_error_string(out.get()) ? archive_error_string(out.get()) : "cannot finish the folders";
    return false;
  }
  return true;
}

}  // namespace fw
