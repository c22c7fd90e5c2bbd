#include "tests/support/FileFixtures.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <cstdio>
#include <stdexcept>

#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace testsupport {

std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> items;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", st.st_mode & 07777);
    const std::string name = it->path().lexically_relative(root).string();
    if (S_ISLNK(st.st_mode)) {
      items[name] = "l " + fs::read_symlink(it->path()).string();
    } else if (S_ISDIR(st.st_mode)) {
      items[name] = std::string("d ") + mode;
    } else {
      items[name] = std::string("f ") + mode + " " + ReadFile(it->path());
    }
  }
  return items;
}

void WriteZip(const fs::path& archivePath, const std::vector<ZipEntry>& entries) {
  archive* out = archive_write_new();
  archive_write_set_format_zip(out);
  if (archive_write_open_filename(out, archivePath.c_str()) != ARCHIVE_OK)
    throw std::runtime_error("cannot write " + archivePath.string());
  for (const ZipEntry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_perm(entry, static_cast<mode_t>(e.mode));
    archive_entry_set_mtime(entry, 1700000000, 0);
    if (e.kind == ZipEntry::Folder) {
      archive_entry_set_filetype(entry, AE_IFDIR);
    } else if (e.kind == ZipEntry::Link) {
      archive_entry_set_filetype(entry, AE_IFLNK);
      archive_entry_set_symlink(entry, e.data.c_str());
    } else {
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
    }
    archive_write_header(out, entry);
    if (e.kind == ZipEntry::File) archive_write_data(out, e.data.data(), e.data.size());
    archive_entry_free(entry);
  }
  archive_write_close(out);
  archive_write_free(out);
}

}  // namespace testsupport
