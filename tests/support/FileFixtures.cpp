/*
 * Builds files for tests and records folder trees for comparison. WriteZip makes archives through
 * libarchive, and the zip helpers then read and patch their raw bytes. Those helpers find the end
 * of central directory record, walk the central directory headers it points to, and follow each
 * header's local header offset. All fields are read and written little-endian, and an unexpected
 * layout raises std::runtime_error.
 */
#include "tests/support/FileFixtures.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace testsupport {

std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> items;
  // Keys are paths relative to root, and the map's ordering lets two snapshots be compared item by
  // item.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    char mode[8];
    // The mode keeps the permission and special bits as four octal digits: 0755 gives "0755", and
    // 04755 with setuid gives "4755".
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

std::string Noise(size_t size) {
  std::string bytes(size, '\0');
  uint32_t seed = 99;
  // A fixed seed gives the same bytes on every run. Each byte is the top eight bits of the next
  // 32-bit state, and unsigned overflow wraps.
  for (char& ch : bytes) ch = static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
  return bytes;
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
    // A fixed modification time keeps the entries independent of when the test runs.
    archive_entry_set_mtime(entry, 1700000000, 0);
    if (e.kind == ZipEntry::Folder) {
      archive_entry_set_filetype(entry, AE_IFDIR);
    } else if (e.kind == ZipEntry::Link) {
      archive_entry_set_filetype(entry, AE_IFLNK);
      // A link's data is its target path, and no file data is written for it.
      archive_entry_set_symlink(entry, e.data.c_str());
    } else {
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
    }
    // Compression is chosen per entry before its header is written, so one archive can mix stored
    // and deflated entries.
    if (e.stored) {
      archive_write_zip_set_compression_store(out);
    } else {
      archive_write_zip_set_compression_deflate(out);
    }
    archive_write_header(out, entry);
    if (e.kind == ZipEntry::File) archive_write_data(out, e.data.data(), e.data.size());
    archive_entry_free(entry);
  }
  archive_write_close(out);
  archive_write_free(out);
}

namespace {

uint32_t Read32(const std::string& bytes, size_t at) {
  if (at + 4 > bytes.size()) throw std::runtime_error("zip structure out of bounds");
  uint32_t value = 0;
  // Little-endian: the bytes 01 02 03 04 give 0x04030201.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

uint16_t Read16(const std::string& bytes, size_t at) {
  if (at + 2 > bytes.size()) throw std::runtime_error("zip structure out of bounds");
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

void Write32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Where each entry's central directory header lies, in the directory's order.
std::vector<size_t> CentralHeaders(const std::string& bytes) {
  std::vector<size_t> headers;
  size_t at = ZipCentralDirectoryOffset(bytes);
  // The count is the end record's total number of entries, at offset 10. Each header is 46 fixed
  // bytes plus its name, extra field and comment, whose lengths sit at offsets 28, 30 and 32.
  for (int count = Read16(bytes, ZipEndRecordOffset(bytes) + 10); count > 0; --count) {
    if (Read32(bytes, at) != 0x02014b50) throw std::runtime_error("damaged central directory");
    headers.push_back(at);
    at += 46 + Read16(bytes, at + 28) + Read16(bytes, at + 30) + Read16(bytes, at + 32);
  }
  return headers;
}

// Where the entry's central directory header lies.
size_t CentralHeaderOf(const std::string& bytes, const std::string& name) {
  for (const size_t at : CentralHeaders(bytes)) {
    const uint16_t nameLength = Read16(bytes, at + 28);
    if (bytes.compare(at + 46, nameLength, name) == 0 && nameLength == name.size()) return at;
  }
  throw std::runtime_error("no entry " + name);
}

}  // namespace

size_t ZipEndRecordOffset(const std::string& bytes) {
  // rfind searches from the end, where the record sits, followed only by its comment.
  const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos) throw std::runtime_error("no end of central directory");
  return end;
}

// The central directory's start is the 32-bit value 16 bytes into the end record.
size_t ZipCentralDirectoryOffset(const std::string& bytes) { return Read32(bytes, ZipEndRecordOffset(bytes) + 16); }

std::string ZipEndRecord(const std::string& comment, std::optional<uint16_t> commentLength) {
  std::string record("PK\x05\x06", 4);
  // Sixteen zero bytes stand for the disk numbers, entry counts, directory size and offset; the
  // comment length follows, little-endian. Passing commentLength lets the stated length disagree
  // with the comment that is actually appended.
  record.append(16, '\0');
  const uint16_t length = commentLength.value_or(static_cast<uint16_t>(comment.size()));
  record.push_back(static_cast<char>(length & 0xff));
  record.push_back(static_cast<char>(length >> 8));
  return record + comment;
}

std::string ZipAfter(const std::string& prefix, std::string bytes) {
  const auto by = static_cast<uint32_t>(prefix.size());
  // Stored offsets count from the start of the file. Prepending prefix therefore moves each local
  // header offset (central header +42) and the directory offset (end record +16) by its size; a
  // 100-byte prefix turns offset 0 into 100.
  for (const size_t at : CentralHeaders(bytes)) Write32(bytes, at + 42, Read32(bytes, at + 42) + by);
  const size_t end = ZipEndRecordOffset(bytes);
  Write32(bytes, end + 16, Read32(bytes, end + 16) + by);
  return prefix + bytes;
}

void DamageZipEntry(std::string& bytes, const std::string& name, ZipDamage damage) {
  const size_t central = CentralHeaderOf(bytes, name);
  const uint32_t compressedSize = Read32(bytes, central + 20);
  // A size of 0xffffffff, or a local header without its signature, is refused, since the offsets
  // below assume the plain layout.
  const size_t local = Read32(bytes, central + 42);
  if (compressedSize == 0xffffffff || Read32(bytes, local) != 0x04034b50)
    throw std::runtime_error("unexpected layout of " + name);
  const uint16_t flags = Read16(bytes, local + 6);
  // Entry data starts after the 30-byte local header, its name and its extra field.
  const size_t data = local + 30 + Read16(bytes, local + 26) + Read16(bytes, local + 28);
  if (damage == ZipDamage::ChangedCrc) {
    // ChangedCrc flips the CRC's lowest bit in the central header and in the local copy. That copy
    // is in the local header when flag bit 3 is clear; otherwise it is in the data descriptor
    // after the data, past its optional signature.
    const uint32_t changed = Read32(bytes, central + 16) ^ 1;
    Write32(bytes, central + 16, changed);
    if ((flags & 8) == 0) {
      Write32(bytes, local + 14, changed);
    } else {
      const size_t descriptor = data + compressedSize;
      Write32(bytes, Read32(bytes, descriptor) == 0x08074b50 ? descriptor + 4 : descriptor, changed);
    }
    return;
  }
  size_t from = data;
  size_t length = compressedSize;
  // For deflate (method 8), the damage must land in literal bytes. A first block stored
  // uncompressed provides them, with its length read after the one header byte. Stored entries
  // (method 0) are damaged across their whole data.
  if (Read16(bytes, central + 10) == 8) {
    // A stored block of deflate: three header bits padded to a byte, then LEN and its complement.
    const uint16_t blockLength = Read16(bytes, data + 1);
    if ((bytes[data] & 0x06) != 0 || Read16(bytes, data + 3) != static_cast<uint16_t>(~blockLength))
      throw std::runtime_error(name + " does not begin with a stored block");
    from = data + 5;
    length = blockLength;
  } else if (Read16(bytes, central + 10) != 0) {
    throw std::runtime_error(name + " is neither stored nor deflated");
  }
  if (length == 0 || from + length > bytes.size()) throw std::runtime_error(name + " has no data to damage");
  // Flipping bit 4 of the middle byte changes content but not sizes; for a 10-byte block starting
  // at data+5, the byte at data+10 changes.
  bytes[from + length / 2] ^= 0x10;
}

}  // namespace testsupport
