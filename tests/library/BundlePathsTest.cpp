/*
 * Checks BundleOf and ResourcesFolderOf, which find an app bundle from an executable path. Per
 * these cases, the bundle is the path up to a whole component equal to Contents, matched without
 * regard to case. That component must have something before it and something after it.
 */
#include "library/BundlePaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(BundlePaths, BundleIsBeforeTheLastContentsComponent) {
  struct Case {
    std::string executable, bundle;
  };
  // An executable that is itself named Contents is not taken as the marker. "/A/X.app/Contents"
  // and "/Contents/MacOS/x" give nothing, because there is nothing after or before the marker.
  const std::vector<Case> cases = {
      {"/A/X.app/Contents/MacOS/x", "/A/X.app"},
      {"/Users/u/Contents Backup/X.app/Contents/MacOS/x", "/Users/u/Contents Backup/X.app"},
      {"/ContentsArchive/X.app/Contents/MacOS/x", "/ContentsArchive/X.app"},
      {"/Contents/X.app/Contents/MacOS/x", "/Contents/X.app"},
      {"/A/X.app/contents/MacOS/x", "/A/X.app"},
      {"/a/Y.app/Contents/Z.app/Contents/MacOS/z", "/a/Y.app/Contents/Z.app"},
      {"/Ä/Ö.app/Contents/MacOS/ü", "/Ä/Ö.app"},
      {"/A/X.app/Contents/MacOS/Contents", "/A/X.app"},
      {"/A/X.app/Contents/MacOS/contents", "/A/X.app"},
      {"/A/X.app/Contents", ""},
      {"/Contents", ""},
      {"/A/X.app/Contentsx/MacOS/x", ""},
      {"/A/B/x", ""},
      {"/Contents/MacOS/x", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable);
    EXPECT_EQ(BundlePaths::BundleOf(c.executable), c.bundle);
  }
}

TEST(BundlePaths, ResourcesFolder) {
  const auto resources = BundlePaths::ResourcesFolderOf(fw::FolderItem("/A/Contents X/S.app/Contents/MacOS/S"));
  ASSERT_TRUE(resources.has_value());
  EXPECT_EQ(resources->NativePath(), "/A/Contents X/S.app/Contents/Resources");
  // No item, or a path without a bundle, gives no folder rather than an empty one.
  EXPECT_FALSE(BundlePaths::ResourcesFolderOf(std::nullopt).has_value());
  EXPECT_FALSE(BundlePaths::ResourcesFolderOf(fw::FolderItem("/A/S")).has_value());
}

}  // namespace
