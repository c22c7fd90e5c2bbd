// Removing the quarantine mark where the file system keeps no extended attributes, on real mounts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/files/ExtendedAttributes.h"
#include "tests/support/FuseMounts.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FuseMount;

class NoAttributesMount : public testing::TestWithParam<FuseMount::Kind> {};

// An exFAT stick and an sshfs share answer every attribute call with EOPNOTSUPP: nothing there
// carries the mark, so removing it from a tree succeeds.
TEST_P(NoAttributesMount, RemovingTheMarkSucceeds) {
  testsupport::TempFolder temp;
  const fs::path source = temp.Path() / "source";
  const fs::path mounted = temp.Path() / "mounted";
  fs::create_directories(source);
  fs::create_directories(mounted);
  const FuseMount mount(GetParam(), GetParam() == FuseMount::Exfat ? temp.Path() / "exfat.img" : source, mounted);
  REQUIRE_FUSE_MOUNT(mount);
  const fs::path tree = mounted / "Product";
  fs::create_directories(tree / "Documents/Pages");
  testsupport::WriteBytes(tree / "README.txt", "read me");
  testsupport::WriteBytes(tree / "Documents/Pages/page", "a page");
  const std::string name = fw::HostAttributeName("com.apple.quarantine");
  ASSERT_FALSE(fw::WriteAttribute(tree / "README.txt", name, "0081;")) << "the mount keeps attributes after all";

  EXPECT_TRUE(fw::RemoveAttribute(tree / "README.txt", name));
  EXPECT_TRUE(fw::RemoveAttributeInTree(tree, name));
  EXPECT_FALSE(fw::ReadAttribute(tree / "Documents/Pages/page", name));
}

INSTANTIATE_TEST_SUITE_P(ExtendedAttributes, NoAttributesMount, testing::Values(FuseMount::Exfat, FuseMount::Sshfs),
                         [](const auto& mounted) { return FuseMount::Name(mounted.param); });

}  // namespace
