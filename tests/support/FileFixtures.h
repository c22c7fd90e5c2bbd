#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Every item below `root` (links not followed) by its relative path: "d 0755", "f 0644 <bytes>"
// or "l <target>". Two trees are identical when their snapshots are equal.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root);

// `size` bytes that do not compress, the same on every call.
std::string Noise(size_t size);

// One entry of a zip archive written for a test; names are taken as they are, hostile ones too.
struct ZipEntry {
  enum Kind { File, Folder, Link };
  std::string name;
  Kind kind = File;
  std::string data;  // the bytes of a file, the target of a link
  int mode = 0644;
  bool stored = false;  // a file's data kept as it is instead of deflated
};
void WriteZip(const std::filesystem::path& archive, const std::vector<ZipEntry>& entries);

// Where the end record of the zip archive whose bytes are `bytes` starts, and where its central
// directory starts as that record says: right after the last entry's data. Both throw when the
// archive has no end record.
size_t ZipEndRecordOffset(const std::string& bytes);
size_t ZipCentralDirectoryOffset(const std::string& bytes);

// The end record of an empty zip archive whose comment is `comment`; its length field says
// `commentLength` (the comment's own length when none).
std::string ZipEndRecord(const std::string& comment, std::optional<uint16_t> commentLength = std::nullopt);
// The zip archive whose bytes are `bytes` with `prefix` put before it and its offsets moved on by the
// prefix's length, as a self-extracting archive's are: readers that take the last end record for the
// archive's read it whole.
std::string ZipAfter(const std::string& prefix, std::string bytes);

// Damage to one file entry of a zip archive that only reading the entry's data finds: one bit
// of its data flipped (a stored entry, or a deflated one whose data begins with a stored block,
// as data that does not compress does), or its CRC changed wherever the archive records it (the
// local header or the data descriptor, and the central directory).
enum class ZipDamage { FlippedDataBit, ChangedCrc };
// Damages the entry `name` of the archive whose bytes (unscrambled) are `bytes`; throws when
// there is no such entry or it cannot be damaged that way.
void DamageZipEntry(std::string& bytes, const std::string& name, ZipDamage damage);

}  // namespace testsupport
