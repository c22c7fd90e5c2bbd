#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/HostRoot.h"
#include "framework/base/TestHooks.h"
#include "framework/base/UniqueFd.h"
#include "framework/files/FileTree.h"
#include "framework/files/Leftovers.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/FuseMounts.h"
#include "tests/support/NoFreeDescriptors.h"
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

using Names = std::optional<std::vector<std::string>>;

fw::UniqueFd OpenFolder(const fs::path& path) {
  return fw::UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

Names Sorted(Names names) {
  if (names) std::sort(names->begin(), names->end());
  return names;
}

// One descriptor of a folder serves every listing of it, each from the start, not only the first.
TEST(ListChildNamesAt, ListsAFolderAsOftenAsItIsAsked) {
  testsupport::TempFolder root;
  root.Write("Folder/a", "1");
  root.Write("Folder/b/c", "2");
  const fw::UniqueFd folder = OpenFolder(root.Path() / "Folder");
  ASSERT_TRUE(folder.Valid());
  for (int listing = 1; listing <= 3; ++listing) {
    SCOPED_TRACE(listing);
    EXPECT_EQ(Sorted(fw::ListChildNamesAt(folder.Get())), Names({"a", "b"}));
    EXPECT_EQ(Sorted(fw::ChildNamesAt(folder.Get())), (std::vector<std::string>{"a", "b"}));
  }
}

// An empty folder lists as no names; a folder that cannot be listed, here because no descriptor is
// left to list it with, lists as nothing at all, full or empty.
TEST(ListChildNamesAt, TellsAnEmptyFolderFromOneThatCannotBeListed) {
  testsupport::TempFolder root;
  root.Write("Full/a", "1");
  fs::create_directory(root.Path() / "Empty");
  const fw::UniqueFd full = OpenFolder(root.Path() / "Full");
  const fw::UniqueFd empty = OpenFolder(root.Path() / "Empty");
  ASSERT_TRUE(full.Valid() && empty.Valid());
  EXPECT_EQ(fw::ListChildNamesAt(empty.Get()), Names(std::vector<std::string>{}));
  Names fullWithout, emptyWithout;
  {
    const testsupport::NoFreeDescriptors none;
    fullWithout = fw::ListChildNamesAt(full.Get());
    emptyWithout = fw::ListChildNamesAt(empty.Get());
  }
  EXPECT_EQ(fullWithout, std::nullopt);
  EXPECT_EQ(emptyWithout, std::nullopt);
  EXPECT_EQ(fw::ListChildNamesAt(full.Get()), Names({"a"}));
}

// On sshfs a listing that goes on from where an earlier one of the same open folder ended finds
// nothing, and sshfs then serves that empty listing to everyone for a while. A new working folder,
// whose emptiness its making checks, and then filled through its descriptor, lists what it holds,
// by its descriptor and by its path, and goes with it.
TEST(ListChildNamesAt, ANewFolderOnSshfsListsWhatWasPutInItAfterItsEmptinessWasChecked) {
  testsupport::TempFolder root;
  fs::create_directory(root.Path() / "Served");
  fs::create_directory(root.Path() / "Share");
  const testsupport::FuseMount share(testsupport::FuseMount::Sshfs, root.Path() / "Served", root.Path() / "Share");
  REQUIRE_FUSE_MOUNT(share);
  const fw::UniqueFd folder = OpenFolder(root.Path() / "Share");
  ASSERT_TRUE(folder.Valid());
  auto made = fw::MakeMarked(folder.Get(), "/Share", fw::NewItemKind::Folder, fw::OnlyName("Work"), 1, {});
  ASSERT_TRUE(made.mark) << made.error;
  const int work = made.mark->Descriptor();
  {
    const fw::UniqueFd file(::openat(work, "a.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    ASSERT_TRUE(file.Valid() && fw::WriteWhole(file.Get(), "a"));
  }
  ASSERT_EQ(::mkdirat(work, "Sub", 0755), 0);

  EXPECT_EQ(Sorted(fw::ListChildNamesAt(work)), Names({"Sub", "a.txt"}));
  std::vector<std::string> byPath;
  for (const auto& entry : fs::directory_iterator(root.Path() / "Share/Work"))
    byPath.push_back(entry.path().filename().string());
  EXPECT_EQ(Sorted(byPath), Names({"Sub", "a.txt"}));
  EXPECT_TRUE(fw::RemoveOpenFolder(folder.Get(), made.name, work));
  EXPECT_FALSE(Present(root.Path() / "Served/Work"));
}

// A folder of the copy that opens but cannot be listed, here because the descriptors left serve its
// opening and none its listing, is not copied as an empty one: the copy fails.
TEST(TreeCopy, AFolderThatOpensButCannotBeListedFailsTheCopy) {
  struct Case {
    const char* what;
    int spare;  // the descriptors the copy opens before it lists the source folder
    std::function<bool(const fs::path& from, const fs::path& to)> copy;
  };
  const Case cases[] = {
      {"the contents of a folder: the source and the target", 2,
       [](const fs::path& from, const fs::path& to) {
         fs::create_directory(to);
         return fw::CopyFolderContents(from, to);
       }},
      {"a folder: the folders that hold both, then the source and the target", 4,
       [](const fs::path& from, const fs::path& to) { return fw::CopyItem(from, to) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempFolder root;
    root.Write("Product/readme.txt", "read me");
    fs::create_directory(root.Path() / "Empty");
    bool copied = true;
    bool copiedWithOneMore = false;
    {
      const testsupport::NoFreeDescriptors fewLeft(c.spare);
      copied = c.copy(root.Path() / "Product", root.Path() / "Copy");
    }
    {
      // One more, and an empty folder is copied: the listing alone lacked a descriptor.
      const testsupport::NoFreeDescriptors oneMore(c.spare + 1);
      copiedWithOneMore = c.copy(root.Path() / "Empty", root.Path() / "Empty copy");
    }
    EXPECT_FALSE(copied);
    EXPECT_FALSE(Present(root.Path() / "Copy/readme.txt"));
    EXPECT_TRUE(copiedWithOneMore);
  }
}

// exFAT keeps no modes, and exfat-fuse refuses every mode with bits beyond rwx for all: a tree that
// holds an item with such a mode still copies onto it, whole. Where modes are kept, here a local
// setgid folder (which passes its bit on to every new folder in it) mirrored by bindfs, which refuses
// every change of mode, a refused mode fails the copy.
TEST(TreeCopy, ARefusedModeFailsTheCopyOnlyWhereTheFileSystemKeepsModes) {
  using testsupport::FuseMount;
  struct Case {
    const char* what;
    FuseMount::Kind kind;
    bool folder;  // the product's one item, "Item": an empty folder, else a file
    fs::perms mode;
    int error;  // of the copy
  };
  const Case cases[] = {
      {"a setgid folder onto exFAT", FuseMount::Exfat, true, fs::perms(02775), 0},
      {"a setuid file onto exFAT", FuseMount::Exfat, false, fs::perms(04755), 0},
      {"a folder where modes are kept", FuseMount::BindfsChmodDenied, true, fs::perms(0755), EPERM},
      {"a file where modes are kept", FuseMount::BindfsChmodDenied, false, fs::perms(0644), EPERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempFolder root;
    const fs::path item = root.Path() / "Product/Item";
    if (c.folder) {
      fs::create_directories(item);
    } else {
      root.Write("Product/Item", "item");
    }
    fs::permissions(item, c.mode);
    fs::permissions(root.Path() / "Product", fs::perms(0755));
    fs::create_directory(root.Path() / "Mirrored");
    fs::permissions(root.Path() / "Mirrored", fs::perms(02755));
    fs::create_directory(root.Path() / "Volume");
    const bool exfat = c.kind == FuseMount::Exfat;
    const FuseMount volume(c.kind, root.Path() / (exfat ? "volume.img" : "Mirrored"), root.Path() / "Volume");
    REQUIRE_FUSE_MOUNT(volume);

    EXPECT_EQ(fw::CopyItem(root.Path() / "Product", root.Path() / "Volume/Product"), c.error);
    if (c.error != 0) continue;
    const fs::path copied = root.Path() / "Volume/Product/Item";
    if (c.folder) {
      EXPECT_TRUE(fs::is_directory(copied));
    } else {
      EXPECT_EQ(testsupport::ReadFile(copied), "item");
    }
  }
}

}  // namespace
