/*
 * Checks BinaryStream's copy between two open streams and OpenSame's refusal of any file but the
 * one whose identity was noted. Streams open through FolderItems built from host paths. CopyFrom
 * returns the number of bytes copied, or -1 when it fails. OpenSame works only while the path
 * still names that very regular file, not a link or a file renamed into its place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/HostRoot.h"
#include "framework/files/BinaryStream.h"
#include "framework/files/FileIdentity.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using fw::BinaryStream;
using testsupport::ReadFile;

// Makes a repeatable byte pattern in which byte i is (i * 131 + seed) mod 256. For seed 1 the
// first bytes are 1, 132 and 7.
std::string Bytes(size_t size, int seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) % 256);
  return bytes;
}

// Wraps a host path in a FolderItem through HostRoot::FromHost before opening it.
std::optional<BinaryStream> Open(const fs::path& file, BinaryStream::Access access) {
  return BinaryStream::Open(fw::FolderItem(fw::HostRoot::FromHost(file)), access);
}

TEST(BinaryStream, CopyFromTakesTheSourceFromItsOffsetToItsEnd) {
  testsupport::TempFolder root;
  // From a second file system where the machine has one, so the copy cannot stay in the kernel.
  std::optional<testsupport::TempFolder> memory;
  if (fs::is_directory("/dev/shm")) memory.emplace("/dev/shm");
  std::vector<fs::path> sources = {root.Path() / "source"};
  if (memory) sources.push_back(memory->Path() / "source");
  for (const fs::path& source : sources) {
    SCOPED_TRACE(source);
    // Copies 5 MiB plus 17 bytes. The seed is the path length, so the two sources hold different
    // bytes.
    const std::string bytes = Bytes((5 << 20) + 17, static_cast<int>(source.string().size()));
    testsupport::WriteBytes(source, bytes);
    root.Write("target", "head");
    auto from = Open(source, BinaryStream::Access::Read);
    auto to = Open(root.Path() / "target", BinaryStream::Access::ReadWrite);
    ASSERT_TRUE(from && to);
    // The second argument is the source offset and the third the target offset. Copying at target
    // offset 4 puts the data after "head" and returns the whole size.
    EXPECT_EQ(to->CopyFrom(*from, 0, 4), static_cast<int64_t>(bytes.size()));
    // Starting 3 bytes into the source copies size minus 3 bytes, appended after the first copy.
    EXPECT_EQ(to->CopyFrom(*from, 3, 4 + static_cast<int64_t>(bytes.size())), static_cast<int64_t>(bytes.size()) - 3);
    // An offset at the source's end copies nothing and returns 0, not -1.
    EXPECT_EQ(to->CopyFrom(*from, static_cast<int64_t>(bytes.size()), 0), 0);
    EXPECT_TRUE(ReadFile(root.Path() / "target") == "head" + bytes + bytes.substr(3));
  }
}

TEST(BinaryStream, CopyFromIntoAFileOpenedForReadingFails) {
  testsupport::TempFolder root;
  root.Write("source", Bytes(1000, 1));
  root.Write("target", "");
  auto from = Open(root.Path() / "source", BinaryStream::Access::Read);
  auto to = Open(root.Path() / "target", BinaryStream::Access::Read);
  ASSERT_TRUE(from && to);
  // A target opened for reading refuses the copy, and the file stays empty.
  EXPECT_EQ(to->CopyFrom(*from, 0, 0), -1);
  EXPECT_EQ(fs::file_size(root.Path() / "target"), 0u);
}

// The file an item names is opened only while it is the one that was noted: never through a
// link at its path, and never another file that took its name.
TEST(BinaryStream, OpenSameTakesOnlyTheNotedFile) {
  testsupport::TempFolder root;
  const fs::path file = root.Write("file", "noted");
  const fw::FolderItem item(fw::HostRoot::FromHost(file));
  const auto noted = fw::RegularFileIdentityAtPath(item.NativePath());
  ASSERT_TRUE(noted);
  EXPECT_TRUE(BinaryStream::OpenSame(item, BinaryStream::Access::ReadWrite, *noted));

  const fs::path other = root.Write("other", "another");
  fs::create_symlink(file, root.Path() / "link");
  const fw::FolderItem link(fw::HostRoot::FromHost(root.Path() / "link"));
  // A path that is a link gives no identity, just as the folder below does.
  EXPECT_FALSE(fw::RegularFileIdentityAtPath(link.NativePath()));
  EXPECT_FALSE(BinaryStream::OpenSame(link, BinaryStream::Access::Read, *noted));  // even to the noted file
  EXPECT_FALSE(fw::RegularFileIdentityAtPath(fw::HostRoot::FromHost(root.Path())));  // a folder

  // Another file now holds the name, so OpenSame refuses it, and its contents stay as they were.
  fs::rename(other, file);
  EXPECT_FALSE(BinaryStream::OpenSame(item, BinaryStream::Access::Read, *noted));
  EXPECT_EQ(ReadFile(file), "another");
}

}  // namespace
