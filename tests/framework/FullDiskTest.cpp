// Writes that meet a full disk, on a small disk of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/base/HostRoot.h"
#include "framework/files/UserFolders.h"
#include "framework/files/ZipExpansion.h"
#include "framework/files/ZipHandler.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// A zip archive's file data that does not fit fails the expansion (the write's warning is no
// success), and the handler leaves nothing of it behind.
TEST(FullDisk, FailsAnUnpackingThatDoesNotFit) {
  testsupport::TempFolder folder;
  const testsupport::SmallDisk disk(folder.Path(), 4 << 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  const fs::path archive = folder.Path() / "Product.zip";
  testsupport::WriteZip(archive, {{"Product/small", testsupport::ZipEntry::File, "small"},
                                  {"Product/large", testsupport::ZipEntry::File, testsupport::Noise(1 << 20)}});
  ASSERT_TRUE(disk.LeaveFree(512 << 10));

  std::string error;
  EXPECT_FALSE(fw::ExpandZipArchive(archive, folder.Path() / "out", error));
  EXPECT_NE(error.find("large"), std::string::npos) << error;

  fs::remove_all(folder.Path() / "out");
  ASSERT_TRUE(disk.LeaveFree(512 << 10));
  fw::HostRoot::Set(folder.Path());
  EXPECT_FALSE(fw::ZipHandler::UnpackBeside(fw::FolderItem("/Product.zip")).succeeded);
  // Beside them only the folders of the user's records of the installer's items, with no record in them.
  auto left = testsupport::Snapshot(folder.Path());
  const std::string records =
      fs::relative(fw::HostRoot::ToHost(fw::UserHomeText() + "/.cache/vornel/records"), folder.Path()).string();
  std::erase_if(left, [&records](const auto& item) { return records.starts_with(item.first); });
  EXPECT_EQ(left.size(), 2u) << "only the archive and the filler";
}

}  // namespace
