/*
 * Checks that CanonicalPathText resolves links, "." and ".." in absolute texts below the host
 * root. It keeps a trailing slash, resolves names that do not exist yet, and returns relative and
 * empty texts unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/base/HostRoot.h"
#include "framework/files/CanonicalPath.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(CanonicalPath, ResolvesLinksAndDotsOfTheInstallersPathTexts) {
  testsupport::TempFolder root;
  // With the host root set, "/Link" is looked up under the temporary folder, where it leads to
  // "Real".
  fw::HostRoot::Set(root.Path());
  std::filesystem::create_directories(root.Path() / "Real/Folder");
  std::filesystem::create_symlink(root.Path() / "Real", root.Path() / "Link");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/Link/Folder/", "/Real/Folder/"},
      {"/Link/Folder", "/Real/Folder"},
      {"/Link/Missing/x.app", "/Real/Missing/x.app"},
      {"/Real/../Link/./Folder/", "/Real/Folder/"},
      {"/", "/"},
      {"relative/Link", "relative/Link"},
      {"", ""},
  };
  for (const auto& [path, canonical] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(fw::CanonicalPathText(path), canonical);
  }
}

}  // namespace
