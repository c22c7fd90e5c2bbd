#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/FileTree.h"
#include "framework/HostRoot.h"
#include "framework/TestHooks.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using testsupport::Snapshot;

namespace {

bool Present(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// Whatever another user exchanges for the item between its examination and its removal, only
// what then bears the name goes: a link put there is removed, never followed.
TEST(RemoveTree, AnItemExchangedForALinkLosesOnlyTheLink) {
  testsupport::TempFolder root;
  root.Write("Documents/letter.txt", "precious");
  fs::permissions(root.Path() / "Documents", fs::perms(0700));
  const auto documents = Snapshot(root.Path() / "Documents");
  for (const std::string name : {"Old.app/Contents/file", "old.txt"}) {
    SCOPED_TRACE(name);
    root.Write("Applications/" + name, "old");
    const fs::path item = root.Path() / "Applications" / fs::path(name).begin()->string();
    fw::BeforeRemovingTreeForTests([&root, &item] {
      fs::rename(item, root.Path() / "Aside");
      fs::create_directory_symlink(root.Path() / "Documents", item);
    });
    EXPECT_TRUE(fw::RemoveTree(item));
    EXPECT_FALSE(Present(item));
    ASSERT_TRUE(Present(root.Path() / "Documents/letter.txt")) << "the link was followed";
    EXPECT_EQ(Snapshot(root.Path() / "Documents"), documents);
    fs::remove_all(root.Path() / "Aside");
  }
}

// A path ending in "." or ".." names a folder above or at the one it reads as; the host root is
// never removed, whatever the path that reaches it.
TEST(RemoveTree, RefusesDotsAndTheHostRoot) {
  testsupport::TempFolder root;
  root.Write("Host/Applications/App.app/file", "x");
  fw::HostRoot::Set(root.Path() / "Host");
  const auto before = Snapshot(root.Path());
  for (const fs::path& path :
       {root.Path() / "Host/Applications/App.app/..", root.Path() / "Host/Applications/.",
        root.Path() / "Host/Applications/./..", root.Path() / "Host", root.Path() / "Host/Applications/../"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(fw::RemoveTree(path));
    EXPECT_EQ(Snapshot(root.Path()), before);
  }
}

}  // namespace
