#include "setup/Scrambler.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

#include "library/PathTexts.h"
#include "setup/ScrambleOffsets.h"

namespace fs = std::filesystem;

namespace {

// Memory stays this small whatever the payload's size; chunks that fit the processor's
// cache between reading, shifting and writing also measured fastest (4 MiB was slower).
constexpr size_t kChunkSize = size_t{128} << 10;
constexpr int kTemporaryNameAttempts = 100;

// Bytes shifted per step of the main loop: a fixed-size block the compiler turns into a
// few vector additions (three times faster than 64-bit word arithmetic).
constexpr size_t kShiftBlock = 32;

// Copies `in` to `out` shifting every byte; false when reading or writing fails.
bool CopyShifted(std::ifstream& in, std::ofstream& out, bool encrypt, size_t chunkSize) {
  const auto buffer = std::make_unique_for_overwrite<char[]>(chunkSize);
  uint64_t position = 0;
  while (in) {
    in.read(buffer.get(), static_cast<std::streamsize>(chunkSize));
    const auto got = static_cast<size_t>(in.gcount());
    if (got == 0) break;
    Scrambler::ShiftBytes(buffer.get(), got, position, encrypt);
    if (!out.write(buffer.get(), static_cast<std::streamsize>(got))) return false;
    position += got;
  }
  return in.eof() && !in.bad();
}

// A new empty file beside `item` that nobody else has; none when none can be made.
std::optional<fw::FolderItem> CreateSibling(const fw::FolderItem& item) {
  const auto folder = item.Parent();
  if (!folder) return std::nullopt;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::string name = ".";  // appended piecewise: GCC 12 warns falsely on "." + name
    name += item.Name();
    name += ".rewrite";
    name += std::to_string(attempt);
    fw::FolderItem candidate = folder->Child(name);
    if (candidate.CreateExclusive()) return candidate;
  }
  return std::nullopt;
}

// Writes the shifted content of `source` to `target`; false when any step fails.
bool WriteShifted(const fs::path& source, const fs::path& target, bool encrypt, size_t chunkSize) {
  std::ifstream in(source, std::ios::binary);
  // The target exists and is empty; opening it without truncation spares ext4 the
  // flush it forces on files truncated and rewritten.
  std::ofstream out(target, std::ios::binary | std::ios::in | std::ios::out);
  if (!in || !out || !CopyShifted(in, out, encrypt, chunkSize)) return false;
  out.close();
  return !out.fail();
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

bool RewriteFile(const fw::FolderItem& file, bool encrypt, size_t chunkSize) {
  const auto temporary = CreateSibling(file);
  if (!temporary) return false;
  const fs::path original = file.FsPath();
  const fs::path rewritten = temporary->FsPath();
  std::error_code ec;
  bool done = WriteShifted(original, rewritten, encrypt, std::max<size_t>(chunkSize, 1));
  if (done) {
    fs::permissions(rewritten, fs::status(original, ec).permissions(), ec);
    done = temporary->MoveOnto(file);
  }
  if (!done) temporary->Delete();
  return done;
}

}  // namespace Scrambler

namespace ViewConst {

void DecryptStr(std::string& s) { Scrambler::ShiftBytes(s.data(), s.size(), 0, false); }

std::string Encrypt(std::string s) {
  Scrambler::ShiftBytes(s.data(), s.size(), 0, true);
  return s;
}

void EncryptDecryptFileEnd(const std::string& path, bool encrypt) {
  const auto item = GlobalsLm::MyGetFolderItem(path);
  std::error_code ec;
  if (item && fs::is_regular_file(item->FsPath(), ec)) Scrambler::RewriteFile(*item, encrypt, kChunkSize);
}

}  // namespace ViewConst
