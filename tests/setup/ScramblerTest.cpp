/*
 * Tests the byte shift that stores files scrambled: each byte gets an offset added,
 * ScrambleOffsets::kEven at even positions and kOdd at odd ones, wrapping at 256, and decrypting
 * subtracts it. It covers the string forms Encrypt and DecryptStr, ShiftBytes on a piece that
 * starts at a given absolute position, RewriteFile working in chunks, and EncryptDecryptFileEnd
 * taking a path text. The file tests run in a TempFolder and check the inode, the mode and the
 * folder listing, so a rewrite must happen in place and leave no other files. Failing writes are
 * forced with a lowered file-size limit and must leave the file as it was.
 */
#include "setup/Scrambler.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "setup/ScrambleOffsets.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::SystemPath;
using testsupport::TempFolder;
using testsupport::WriteBytes;

// Gives the offset for the parity of the position, counted from 0.
uint8_t OffsetAt(size_t position) { return position % 2 == 0 ? ScrambleOffsets::kEven : ScrambleOffsets::kOdd; }

// Bytes that are not a repeating pattern, so a shift at the wrong position shows.
std::string SampleBytes(size_t n) {
  std::string bytes(n, '\0');
  // A fixed seed makes every run produce the same bytes, and taking the top byte of the state
  // avoids the short cycles of the low bits.
  uint32_t state = 12345;
  for (char& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::vector<std::string> FolderListing(const fs::path& folder) {
  std::vector<std::string> names;
  // The listing is sorted so that comparisons do not depend on the order in which the directory is
  // read.
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Scrambler, EveryByteValueAtEvenAndOddPositions) {
  std::string plain;
  // 512 bytes, with each value once at an even and once at an odd position.
  for (int v = 0; v < 256; ++v) plain += std::string(2, static_cast<char>(v));  // each value at both parities
  const std::string stored = ViewConst::Encrypt(plain);
  ASSERT_EQ(stored.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    // The cast back to uint8_t applies the wrap at 256, so for example 255 plus a non-zero offset
    // comes back as a small value.
    ASSERT_EQ(static_cast<uint8_t>(stored[i]), static_cast<uint8_t>(static_cast<uint8_t>(plain[i]) + OffsetAt(i)))
        << "position " << i;
  }
  std::string back = stored;
  ViewConst::DecryptStr(back);
  EXPECT_EQ(back, plain);

  // Decrypting and then encrypting 7 bytes returns them, so the two are inverses also at an odd
  // length.
  std::string odd = plain.substr(0, 7);
  ViewConst::DecryptStr(odd);
  EXPECT_EQ(ViewConst::Encrypt(odd), plain.substr(0, 7));

  std::string empty;
  ViewConst::DecryptStr(empty);
  EXPECT_EQ(empty, "");
  EXPECT_EQ(ViewConst::Encrypt(""), "");
}

TEST(Scrambler, PiecesStartingAtOddPositionsMatchTheWhole) {
  // An odd length, so the bytes after the last whole block of any block size are checked too.
  const std::string plain = SampleBytes(101);
  const std::string whole = ViewConst::Encrypt(plain);
  for (size_t i = 0; i < plain.size(); ++i) {
    ASSERT_EQ(static_cast<uint8_t>(whole[i]), static_cast<uint8_t>(static_cast<uint8_t>(plain[i]) + OffsetAt(i)))
        << "position " << i;
  }
  for (const size_t cut : {1u, 3u, 7u, 9u, 17u, 50u}) {
    std::string pieces = plain;
    // ShiftBytes takes the absolute position of the piece's first byte, so the second piece passes
    // cut and keeps its parity; an odd cut such as 7 would give every later byte the wrong offset
    // if the piece were started at 0.
    Scrambler::ShiftBytes(pieces.data(), cut, 0, true);
    Scrambler::ShiftBytes(pieces.data() + cut, pieces.size() - cut, cut, true);
    EXPECT_EQ(pieces, whole) << "cut at " << cut;
  }
}

ino_t InodeOf(const fs::path& file) {
  struct stat info {};
  // A failed stat gives 0.
  return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(Scrambler, FileRoundTripInChunksOfAnySizeKeepsTheFileItself) {
  TempFolder temp;
  const fs::path file = temp.Path() / "Data2";
  const std::string plain = SampleBytes(100'003);
  // The file is 100,003 bytes, so chunk sizes 1, 7 and 4097 split it into many pieces, while 1 MiB
  // covers it in one.
  for (const size_t chunk : {1u, 7u, 4097u, 1u << 20}) {
    SCOPED_TRACE("chunk " + std::to_string(chunk));
    WriteBytes(file, plain);
    // An unusual mode is set so that the test can show the rewrite keeps it.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const ino_t inode = InodeOf(file);
    ASSERT_TRUE(Scrambler::RewriteFile(fw::FolderItem(SystemPath(file)), true, chunk));
    EXPECT_TRUE(ReadFile(file) == ViewConst::Encrypt(plain));
    ASSERT_TRUE(Scrambler::RewriteFile(fw::FolderItem(SystemPath(file)), false, chunk));
    EXPECT_TRUE(ReadFile(file) == plain);
    // The same inode shows the file was rewritten in place rather than replaced by a new file.
    EXPECT_EQ(InodeOf(file), inode);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FolderListing(temp.Path()), std::vector<std::string>{"Data2"});
  }
}

TEST(Scrambler, WholeFileThroughThePathText) {
  TempFolder temp;
  const fs::path file = temp.Path() / "payload";
  // Longer than the working chunk, with an odd length.
  const std::string plain = SampleBytes((size_t{9} << 20) + 13);
  WriteBytes(file, plain);
  ViewConst::EncryptDecryptFileEnd(SystemPath(file), true);
  EXPECT_TRUE(ReadFile(file) == ViewConst::Encrypt(plain));
  ViewConst::EncryptDecryptFileEnd(SystemPath(file), false);
  EXPECT_TRUE(ReadFile(file) == plain);

  const fs::path empty = temp.Path() / "empty";
  WriteBytes(empty, "");
  // An empty file stays an empty regular file.
  ViewConst::EncryptDecryptFileEnd(SystemPath(empty), true);
  EXPECT_TRUE(fs::is_regular_file(empty));
  EXPECT_EQ(fs::file_size(empty), 0u);
}

TEST(Scrambler, PathsThatNameNoFileChangeNothing) {
  TempFolder temp;
  WriteBytes(temp.Path() / "keep", "abc");
  fs::create_directory(temp.Path() / "folder");
  const auto before = FolderListing(temp.Path());
  // Empty, relative, missing, folder and trailing-slash paths are all ignored, leaving the listing
  // and the file's contents unchanged.
  for (const std::string& path :
       {std::string(""), std::string("keep"), std::string("relative/keep"), SystemPath(temp.Path() / "missing"),
        SystemPath(temp.Path() / "folder"), SystemPath(temp.Path() / "keep") + "/"}) {
    ViewConst::EncryptDecryptFileEnd(path, true);
  }
  EXPECT_EQ(FolderListing(temp.Path()), before);
  EXPECT_EQ(ReadFile(temp.Path() / "keep"), "abc");
}

// Writes beyond the file-size limit fail (EFBIG once SIGXFSZ is ignored), even for root.
class FileSizeLimit {
 public:
  // Saves the current limit and the SIGXFSZ handler and then lowers only the soft limit. Ignoring
  // the signal matters because its default action ends the process when a write passes the limit.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Restores the limit and the handler, so the limit applies only within the object's scope.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
};

// A write that fails part-way through the file, at an even or an odd position, inside the
// first piece or after several: what was already shifted is shifted back.
TEST(Scrambler, RewriteThatFailsPartWayIsUndone) {
  struct Case {
    size_t chunk;
    rlim_t limit;
  };
  TempFolder temp;
  const fs::path file = temp.Path() / "Data2";
  const std::string plain = SampleBytes(3 << 20);
  // Traced: an 8 MiB chunk is larger than the 3 MiB file, so the write fails at 1 MiB inside the
  // first piece at an even position. A 65536 chunk with a limit of 1 MiB + 333 fails at an odd
  // position after sixteen whole pieces, and a 4097 chunk with a limit of 3 fails almost at once.
  for (const Case c : {Case{size_t{8} << 20, 1 << 20}, Case{65536, (1 << 20) + 333}, Case{4097, 3}}) {
    SCOPED_TRACE("chunk " + std::to_string(c.chunk) + ", limit " + std::to_string(c.limit));
    WriteBytes(file, plain);
    bool rewritten = true;
    {
      // The limit is scoped so that it is lifted again before the file is read back.
      FileSizeLimit limit(c.limit);
      rewritten = Scrambler::RewriteFile(fw::FolderItem(SystemPath(file)), true, c.chunk);
    }
    EXPECT_FALSE(rewritten);
    EXPECT_TRUE(ReadFile(file) == plain);
    EXPECT_EQ(FolderListing(temp.Path()), std::vector<std::string>{"Data2"});
  }

  WriteBytes(file, plain);
  {
    FileSizeLimit limit(1 << 20);
    // The path form fails under the same limit and also leaves the bytes unchanged.
    ViewConst::EncryptDecryptFileEnd(SystemPath(file), true);
  }
  EXPECT_TRUE(ReadFile(file) == plain);
}

// Hands `path` to the user AsUnprivilegedUser runs as.
void GiveToUnprivilegedUser(const fs::path& path) {
  // Without root, chown is skipped and the file keeps its current owner.
  if (::geteuid() != 0) return;
  const passwd* user = ::getpwnam("nobody");
  const group* nogroup = ::getgrnam("nogroup");
  ASSERT_TRUE(user != nullptr && nogroup != nullptr);
  ASSERT_EQ(::chown(path.c_str(), user->pw_uid, nogroup->gr_gid), 0);
}

TEST(Scrambler, FileTheOwnerMayNotWriteIsRewrittenAndKeepsItsMode) {
  TempFolder temp;
  // The folder lets others reach files but not add them, so when run as root, the unprivileged
  // user cannot add files to the folder.
  fs::permissions(temp.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const fs::path file = temp.Path() / "payload";
  const std::string plain = SampleBytes(70'001);
  // Neither mode gives the owner write permission, yet the rewrite must still succeed for the
  // owner.
  for (const auto mode : {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                          fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read}) {
    SCOPED_TRACE(static_cast<int>(mode));
    WriteBytes(file, plain);
    GiveToUnprivilegedUser(file);
    fs::permissions(file, mode);
    const std::string path = SystemPath(file);
    EXPECT_TRUE(testsupport::AsUnprivilegedUser([&path] {
      ViewConst::EncryptDecryptFileEnd(path, true);
      return true;
    }));
    EXPECT_TRUE(ReadFile(file) == ViewConst::Encrypt(plain));
    // The exact mode, including the owner's execute bit in the second case, must come back after
    // the rewrite.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, mode);
    fs::remove(file);
  }
}

}  // namespace
