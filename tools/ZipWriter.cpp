#include "tools/ZipWriter.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace ZipWriter {
namespace {

using Archive = std::unique_ptr<archive, decltype(&archive_write_free)>;
using Entry = std::unique_ptr<archive_entry, decltype(&archive_entry_free)>;

bool AddItem(archive* out, const fs::path& item, const std::string& name, std::string& error) {
  struct stat st {};
  if (::lstat(item.c_str(), &st) != 0) {
    error = "cannot read " + item.string();
    return false;
  }
  Entry entry(archive_entry_new(), &archive_entry_free);
  archive_entry_set_perm(entry.get(), st.st_mode & 07777);
  archive_entry_set_mtime(entry.get(), st.st_mtim.tv_sec, 0);
  std::string bytes;
  if (S_ISDIR(st.st_mode)) {
    archive_entry_set_pathname(entry.get(), (name + "/").c_str());
    archive_entry_set_filetype(entry.get(), AE_IFDIR);
  } else if (S_ISLNK(st.st_mode)) {
    archive_entry_set_pathname(entry.get(), name.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFLNK);
    archive_entry_set_symlink(entry.get(), fs::read_symlink(item).c_str());
  } else if (S_ISREG(st.st_mode)) {
    std::ifstream in(item, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
      error = "cannot read " + item.string();
      return false;
    }
    archive_entry_set_pathname(entry.get(), name.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(bytes.size()));
  } else {
    error = "neither a file, a folder nor a link: " + item.string();
    return false;
  }
  if (archive_write_header(out, entry.get()) != ARCHIVE_OK ||
      (!bytes.empty() && archive_write_data(out, bytes.data(), bytes.size()) < 0)) {
    error = std::string("cannot write the archive: ") + archive_error_string(out);
    return false;
  }
  return true;
}

}  // namespace

bool ZipFolderContents(const fs::path& folder, const fs::path& archivePath, std::string& error) {
  std::error_code ec;
  std::vector<fs::path> items;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    items.push_back(it->path());
  if (ec) {
    error = "cannot read " + folder.string() + ": " + ec.message();
    return false;
  }
  std::sort(items.begin(), items.end());
  Archive out(archive_write_new(), &archive_write_free);
  archive_write_set_format_zip(out.get());
  if (archive_write_open_filename(out.get(), archivePath.c_str()) != ARCHIVE_OK) {
    error = "cannot write " + archivePath.string();
    return false;
  }
  for (const fs::path& item : items)
    if (!AddItem(out.get(), item, item.lexically_relative(folder).string(), error)) return false;
  if (archive_write_close(out.get()) != ARCHIVE_OK) {
    error = "cannot write " + archivePath.string();
    return false;
  }
  return true;
}

}  // namespace ZipWriter
