#include "setup/Scrambler.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "library/PathTexts.h"
#include "setup/ScrambleOffsets.h"

namespace {

// Reading a piece, shifting it and writing it back over itself: large pieces keep the
// number of system calls low, and 8 MiB keeps the memory small whatever the payload's size.
constexpr size_t kChunkSize = size_t{8} << 20;

// Bytes shifted per step of the main loop: a fixed-size block the compiler turns into a
// few vector additions (three times faster than 64-bit word arithmetic).
constexpr size_t kShiftBlock = 32;

// Shifts the bytes of `file` from 0 to `end` in place, one buffer at a time. Returns how
// far the file is shifted: `end` on success, less when reading or writing failed.
int64_t ShiftRange(fw::BinaryStream& file, int64_t end, bool encrypt, std::span<char> buffer) {
  int64_t position = 0;
  while (position < end) {
    const auto want = static_cast<size_t>(std::min<int64_t>(end - position, static_cast<int64_t>(buffer.size())));
    const int64_t got = file.ReadAt(position, buffer.first(want));
    if (got <= 0) return position;
    const auto piece = buffer.first(static_cast<size_t>(got));
    Scrambler::ShiftBytes(piece.data(), piece.size(), static_cast<uint64_t>(position), encrypt);
    // A short write leaves the bytes after it as they were.
    const size_t written = file.WriteAt(position, piece);
    if (written < piece.size()) return position + static_cast<int64_t>(written);
    position += got;
  }
  return position;
}

}  // namespace

namespace Scrambler {

void ShiftBytes(char* bytes, size_t count, uint64_t position, bool encrypt) {
  auto even = static_cast<uint8_t>(encrypt ? ScrambleOffsets::kEven : -ScrambleOffsets::kEven);
  auto odd = static_cast<uint8_t>(encrypt ? ScrambleOffsets::kOdd : -ScrambleOffsets::kOdd);
  if (position % 2 != 0) std::swap(even, odd);
  std::array<uint8_t, kShiftBlock> lanes{};
  for (size_t j = 0; j < kShiftBlock; ++j) lanes[j] = j % 2 == 0 ? even : odd;
  auto* const data = reinterpret_cast<uint8_t*>(bytes);
  size_t i = 0;
  for (; i + kShiftBlock <= count; i += kShiftBlock) {
    for (size_t j = 0; j < kShiftBlock; ++j) data[i + j] = static_cast<uint8_t>(data[i + j] + lanes[j]);
  }
  for (; i < count; ++i) data[i] = static_cast<uint8_t>(data[i] + lanes[i % 2]);
}

bool RewriteFile(const fw::FolderItem& file, bool encrypt, size_t chunkSize,
                 const std::optional<fw::FileIdentity>& identity) {
  const auto open = [&](fw::BinaryStream::Access access) {
    return identity ? fw::BinaryStream::OpenSame(file, access, *identity) : fw::BinaryStream::Open(file, access);
  };
  // A payload copied from a read-only medium keeps its mode: let the owner write it for
  // the rewrite and put the mode back afterwards.
  auto reader = open(fw::BinaryStream::Access::Read);
  if (!reader) return false;
  const uint32_t mode = reader->Mode();
  const bool lent = (mode & fw::kOwnerWrite) == 0 && reader->SetMode(mode | fw::kOwnerWrite);
  auto stream = open(fw::BinaryStream::Access::ReadWrite);
  bool done = false;
  if (stream) {
    const int64_t length = stream->Length();
    const auto buffer = std::make_unique_for_overwrite<char[]>(std::max<size_t>(chunkSize, 1));
    const std::span<char> span(buffer.get(), std::max<size_t>(chunkSize, 1));
    const int64_t shifted = length < 0 ? 0 : ShiftRange(*stream, length, encrypt, span);
    done = length >= 0 && shifted == length;
    // The shift depends only on the position, so undoing the part done restores the file.
    if (!done) ShiftRange(*stream, shifted, !encrypt, span);
  }
  if (lent) reader->SetMode(mode);
  return done;
}

bool RestoreFileInPlace(const std::string& path, const fw::FileIdentity& identity) {
  const auto item = GlobalsLm::MyGetFolderItem(path);
  return item && RewriteFile(*item, false, kChunkSize, identity);
}

}  // namespace Scrambler

namespace ViewConst {

void DecryptStr(std::string& s) { Scrambler::ShiftBytes(s.data(), s.size(), 0, false); }

std::string Encrypt(std::string s) {
  Scrambler::ShiftBytes(s.data(), s.size(), 0, true);
  return s;
}

void EncryptDecryptFileEnd(const std::string& path, bool encrypt) {
  if (const auto item = GlobalsLm::MyGetFolderItem(path)) Scrambler::RewriteFile(*item, encrypt, kChunkSize);
}

}  // namespace ViewConst
