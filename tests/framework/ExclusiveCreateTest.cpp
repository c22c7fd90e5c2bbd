#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/HostRoot.h"
#include "framework/base/TestHooks.h"
#include "framework/base/UniqueFd.h"
#include "framework/files/ExclusiveCreate.h"
#include "framework/files/FileIdentity.h"
#include "framework/files/FileTree.h"
#include "tests/support/FuseMounts.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;
using fw::NewItemKind;

class ExclusiveCreate : public testing::Test {
 protected:
  void SetUp() override { fw::HostRoot::Set(root_.Path()); }
  fs::path Host(const std::string& relative) const { return root_.Path() / relative; }

  testsupport::TempFolder root_;
};

// Whatever lies under a name (a file, a folder, a link to either, a link to nothing) is passed
// over untouched; the new item is the first free name, of the kind asked for.
TEST_F(ExclusiveCreate, PassesOverEveryTakenNameWithoutTouchingIt) {
  for (const NewItemKind kind : {NewItemKind::File, NewItemKind::Folder, NewItemKind::PrivateFolder}) {
    SCOPED_TRACE(static_cast<int>(kind));
    fs::remove_all(Host("Apps"));
    fs::remove_all(Host("Elsewhere"));
    root_.Write("Apps/X.txt", "notes");
    fs::create_directories(Host("Apps/X-1.txt"));
    root_.Write("Elsewhere/target", "keep");
    fs::create_symlink(Host("Elsewhere/target"), Host("Apps/X-2.txt"));
    fs::create_symlink(Host("Elsewhere"), Host("Apps/X-3.txt"));
    fs::create_symlink(Host("Elsewhere/made-through-the-link"), Host("Apps/X-4.txt"));

    const auto created = fw::ExclusiveCreate("/Apps", kind, fw::NumberedName("X", ".txt"), 100);

    ASSERT_TRUE(created.path) << created.error;
    EXPECT_EQ(*created.path, "/Apps/X-5.txt");
    const auto made = fs::symlink_status(Host("Apps/X-5.txt"));
    EXPECT_EQ(kind != NewItemKind::File, fs::is_directory(made));
    EXPECT_EQ(kind == NewItemKind::File, fs::is_regular_file(made));
    if (kind == NewItemKind::PrivateFolder) {
      EXPECT_EQ(made.permissions() & fs::perms::all, fs::perms::owner_all);
    }
    EXPECT_EQ(testsupport::ReadFile(Host("Apps/X.txt")), "notes");
    EXPECT_TRUE(fs::is_empty(Host("Apps/X-1.txt")));
    EXPECT_EQ(testsupport::ReadFile(Host("Elsewhere/target")), "keep");
    EXPECT_FALSE(fs::exists(fs::symlink_status(Host("Elsewhere/made-through-the-link"))));
    EXPECT_EQ(std::distance(fs::directory_iterator(Host("Elsewhere")), fs::directory_iterator()), 1);
  }
}

TEST_F(ExclusiveCreate, FailsWithAReasonAndCreatesNothing) {
  struct Case {
    std::string name;
    std::string folder;
    fw::NameForAttempt names;
    int attempts;
    std::string reasonMentions;
  };
  root_.Write("Apps/X.txt", "");
  root_.Write("Apps/X-1.txt", "");
  root_.Write("AFile", "");
  const std::vector<Case> cases = {
      {"no such folder", "/Missing", fw::NumberedName("X", ".txt"), 10, "/Missing"},
      {"a file for the folder", "/AFile", fw::NumberedName("X", ".txt"), 10, "/AFile"},
      {"every name taken", "/Apps", fw::NumberedName("X", ".txt"), 2, "no free name"},
      {"a name with a slash", "/Apps", fw::NumberedName("../Y", ""), 10, "not the name of an item"},
      {"the folder itself", "/Apps", [](int) { return std::string(".."); }, 10, "not the name of an item"},
      {"an empty name", "/Apps", [](int) { return std::string(); }, 10, "not the name of an item"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto created = fw::ExclusiveCreate(c.folder, NewItemKind::File, c.names, c.attempts);
    EXPECT_FALSE(created.path);
    EXPECT_NE(created.error.find(c.reasonMentions), std::string::npos) << created.error;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(root_.Path()), fs::directory_iterator()), 2);
  EXPECT_EQ(std::distance(fs::directory_iterator(Host("Apps")), fs::directory_iterator()), 2);
}

TEST_F(ExclusiveCreate, CopyNumbersGoBeforeAFilesExtensionAndAfterAFoldersName) {
  const auto names = [](const fw::NameForAttempt& name) { return std::vector<std::string>{name(0), name(1), name(2)}; };
  EXPECT_EQ(names(fw::CopyNumberedName("Notes.txt", false)),
            (std::vector<std::string>{"Notes.txt", "Notes 2.txt", "Notes 3.txt"}));
  EXPECT_EQ(names(fw::CopyNumberedName(".profile", false)),
            (std::vector<std::string>{".profile", ".profile 2", ".profile 3"}));
  EXPECT_EQ(names(fw::CopyNumberedName("Product 1.5", true)),
            (std::vector<std::string>{"Product 1.5", "Product 1.5 2", "Product 1.5 3"}));
}

// A move never lands on anything already there, whatever it is; what is passed over is untouched.
TEST_F(ExclusiveCreate, MovesIntoTheFirstFreeNameWithoutReplacingAnything) {
  for (const bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "folder" : "file");
    fs::remove_all(Host("Apps"));
    fs::remove_all(Host("Staging"));
    root_.Write("Apps/Product", "old");
    fs::create_directories(Host("Apps/Product 2"));
    fs::create_symlink("Product", Host("Apps/Product 3"));
    fs::create_symlink(Host("Staging"), Host("Apps/Product 4"));
    if (folder) {
      root_.Write("Staging/Product/inside", "new");
    } else {
      root_.Write("Staging/Product", "new");
    }

    const auto moved =
        fw::ExclusiveMove(Host("Staging/Product"), Host("Apps"), fw::CopyNumberedName("Product", folder), 10);

    ASSERT_TRUE(moved.name) << moved.error;
    EXPECT_EQ(*moved.name, "Product 5");
    EXPECT_TRUE(fs::exists(Host(folder ? "Apps/Product 5/inside" : "Apps/Product 5")));
    EXPECT_FALSE(fs::exists(Host("Staging/Product")));
    EXPECT_EQ(testsupport::ReadFile(Host("Apps/Product")), "old");
    EXPECT_TRUE(fs::is_empty(Host("Apps/Product 2")));
    EXPECT_EQ(fs::read_symlink(Host("Apps/Product 3")), "Product");
  }

  root_.Write("Staging/Other", "x");
  const auto full = fw::ExclusiveMove(Host("Staging/Other"), Host("Apps"), fw::CopyNumberedName("Product", false), 3);
  EXPECT_FALSE(full.name);
  EXPECT_NE(full.error.find("no free name"), std::string::npos) << full.error;
  const auto missing = fw::ExclusiveMove(Host("Staging/Missing"), Host("Apps"), fw::CopyNumberedName("New", false), 3);
  EXPECT_FALSE(missing.name);
  EXPECT_NE(missing.error.find("cannot move"), std::string::npos) << missing.error;
  EXPECT_TRUE(fs::exists(Host("Staging/Other")));
}

// Root may write anywhere, so the case runs as an unprivileged user.
TEST_F(ExclusiveCreate, AFolderTheUserMayNotWriteTakesNothing) {
  fs::permissions(root_.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::create_directories(Host("ReadOnly"));
  fs::permissions(Host("ReadOnly"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  for (const NewItemKind kind : {NewItemKind::File, NewItemKind::Folder}) {
    EXPECT_TRUE(testsupport::AsUnprivilegedUser([kind] {
      const auto created = fw::ExclusiveCreate("/ReadOnly", kind, fw::NumberedName("X", ".txt"), 10);
      return !created.path && created.error.starts_with("cannot create \"/ReadOnly/X.txt\": ");
    }));
  }
  EXPECT_TRUE(fs::is_empty(Host("ReadOnly")));
}

// What stands at a name in the tests of a file system that refuses rename flags.
enum class Item { Nothing, File, FullFolder, EmptyFolder };

// Puts an item of that kind at `at` and tells its identity (none for nothing).
std::optional<fw::FileIdentity> Put(const fs::path& at, Item item) {
  if (item == Item::File) testsupport::WriteBytes(at, "kept");
  if (item == Item::FullFolder || item == Item::EmptyFolder) fs::create_directory(at);
  if (item == Item::FullFolder) testsupport::WriteBytes(at / "inside", "kept");
  return fw::IdentityAtPath(at.string());
}

// Whether `at` holds the item Put made, as it was made.
bool AsPut(const fs::path& at, Item item, const std::optional<fw::FileIdentity>& identity) {
  if (fw::IdentityAtPath(at.string()) != identity) return false;
  switch (item) {
    case Item::Nothing: return true;
    case Item::File: return testsupport::ReadFile(at) == "kept";
    case Item::FullFolder:
      return testsupport::ReadFile(at / "inside") == "kept" &&
             std::distance(fs::directory_iterator(at), fs::directory_iterator()) == 1;
    case Item::EmptyFolder: return fs::is_empty(at);
  }
  return false;
}

// Makes the folders "Apps" and "Staging" below `base` anew, empty.
void EmptyAppsAndStaging(const fs::path& base) {
  for (const char* folder : {"Apps", "Staging"}) {
    fs::remove_all(base / folder);
    fs::create_directories(base / folder);
  }
}

// Where the file system refuses every rename flag (EINVAL on NFS, 9p and most FUSE file systems,
// ENOSYS on an older kernel), a move still replaces nothing: whatever stands at a name, or takes it
// between the look and the rename and so makes the rename fail, is passed over untouched, and the
// `before` of each name tried is asked as ever.
class RenameFlagsRefused : public testing::TestWithParam<int> {
 protected:
  fs::path Host(const std::string& relative) const { return root_.Path() / relative; }

  testsupport::TempFolder root_;
};

TEST_P(RenameFlagsRefused, TakenNamesArePassedOverUntouched) {
  struct Row {
    std::string what;
    Item moved;
    Item held;       // at the first name from the start
    Item meanwhile;  // put at the first name between the look and the rename
  };
  const std::vector<Row> rows = {
      {"a folder to a free name", Item::FullFolder, Item::Nothing, Item::Nothing},
      {"a file to a free name", Item::File, Item::Nothing, Item::Nothing},
      {"a folder to a file", Item::FullFolder, Item::File, Item::Nothing},
      {"a file to a file", Item::File, Item::File, Item::Nothing},
      {"a folder to a folder with something in it", Item::FullFolder, Item::FullFolder, Item::Nothing},
      {"a folder to an empty folder", Item::FullFolder, Item::EmptyFolder, Item::Nothing},
      {"a file to an empty folder", Item::File, Item::EmptyFolder, Item::Nothing},
      {"a folder to a file put there meanwhile", Item::FullFolder, Item::Nothing, Item::File},
      {"a folder to a folder with something in it put there meanwhile", Item::FullFolder, Item::Nothing,
       Item::FullFolder},
      {"a file to a folder put there meanwhile", Item::File, Item::Nothing, Item::EmptyFolder},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EmptyAppsAndStaging(root_.Path());
    const auto moved = Put(Host("Staging/Product"), row.moved);
    const Item first = row.held != Item::Nothing ? row.held : row.meanwhile;
    std::optional<fw::FileIdentity> firstItem = Put(Host("Apps/Product"), row.held);
    fw::RefuseRenameFlagsForTests(GetParam(), [&](const std::string& name) {
      if (name == "Product" && row.meanwhile != Item::Nothing) firstItem = Put(Host("Apps/Product"), row.meanwhile);
    });
    std::vector<std::string> asked;
    const fw::UniqueFd apps = fw::OpenFolder(Host("Apps"));

    const auto placed = fw::ExclusiveMoveAt(AT_FDCWD, Host("Staging/Product").string(), apps.Get(), "/Apps",
                                            fw::CopyNumberedName("Product", row.moved != Item::File), 10,
                                            [&asked](const std::string& name) {
                                              asked.push_back(name);
                                              return fw::NameVerdict::Try;
                                            });

    const bool taken = first != Item::Nothing;
    ASSERT_TRUE(placed.name) << placed.error;
    EXPECT_EQ(*placed.name, taken ? "Product 2" : "Product");
    const std::vector<std::string> namesTried =
        taken ? std::vector<std::string>{"Product", "Product 2"} : std::vector<std::string>{"Product"};
    EXPECT_EQ(asked, namesTried);
    EXPECT_TRUE(AsPut(Host("Apps") / *placed.name, row.moved, moved));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Host("Staging/Product"))));
    if (taken) {
      EXPECT_TRUE(AsPut(Host("Apps/Product"), first, firstItem));
    }
  }
}

// A plain rename that fails with nothing at the name fails the move with its own error.
TEST_P(RenameFlagsRefused, AnyOtherFailureStandsAndMovesNothing) {
  fs::create_directories(Host("Apps"));
  fs::create_directories(Host("Staging"));
  fw::RefuseRenameFlagsForTests(GetParam());

  const auto moved = fw::ExclusiveMove(Host("Staging/Missing"), Host("Apps"), fw::CopyNumberedName("Product", true), 3);

  EXPECT_FALSE(moved.name);
  EXPECT_NE(moved.error.find(std::string("to \"") + Host("Apps/Product").string() + "\": " + std::strerror(ENOENT)),
            std::string::npos)
      << moved.error;
  EXPECT_TRUE(fs::is_empty(Host("Apps")));
}

// A refusal is known to the move that met it alone (another move's folders may lie on a file system
// that takes the flag): the next move asks with the flag again and needs no look.
TEST_P(RenameFlagsRefused, TheNextMoveAsksWithTheFlagAgain) {
  EmptyAppsAndStaging(root_.Path());
  const auto first = Put(Host("Staging/First"), Item::FullFolder);
  const auto second = Put(Host("Staging/Second"), Item::FullFolder);
  int looked = 0;
  const auto look = [&looked](const std::string&) { ++looked; };
  fw::RefuseRenameFlagsForTests(GetParam(), look);

  const auto refused = fw::ExclusiveMove(Host("Staging/First"), Host("Apps"), fw::CopyNumberedName("First", true), 3);
  fw::RefuseRenameFlagsForTests(std::nullopt, look);
  const auto taken = fw::ExclusiveMove(Host("Staging/Second"), Host("Apps"), fw::CopyNumberedName("Second", true), 3);

  ASSERT_TRUE(refused.name) << refused.error;
  ASSERT_TRUE(taken.name) << taken.error;
  EXPECT_EQ(looked, 1);
  EXPECT_TRUE(AsPut(Host("Apps/First"), Item::FullFolder, first));
  EXPECT_TRUE(AsPut(Host("Apps/Second"), Item::FullFolder, second));
}

INSTANTIATE_TEST_SUITE_P(ExclusiveCreate, RenameFlagsRefused, testing::Values(EINVAL, ENOSYS, EOPNOTSUPP),
                         [](const auto& row) { return std::string(strerrorname_np(row.param)); });

// Any other failure of the rename with the flag (an item on another file system, no right to write
// there) is the move's own: no look at the name and no plain rename follow, and nothing moves.
class RenameWithTheFlagFails : public RenameFlagsRefused {};

TEST_P(RenameWithTheFlagFails, TheFailureStandsWithNoPlainRename) {
  EmptyAppsAndStaging(root_.Path());
  const auto moved = Put(Host("Staging/Product"), Item::FullFolder);
  int looked = 0;
  fw::RefuseRenameFlagsForTests(GetParam(), [&looked](const std::string&) { ++looked; });

  const auto placed =
      fw::ExclusiveMove(Host("Staging/Product"), Host("Apps"), fw::CopyNumberedName("Product", true), 3);

  EXPECT_FALSE(placed.name);
  EXPECT_NE(
      placed.error.find(std::string("to \"") + Host("Apps/Product").string() + "\": " + std::strerror(GetParam())),
      std::string::npos)
      << placed.error;
  EXPECT_EQ(looked, 0);
  EXPECT_TRUE(AsPut(Host("Staging/Product"), Item::FullFolder, moved));
  EXPECT_TRUE(fs::is_empty(Host("Apps")));
}

INSTANTIATE_TEST_SUITE_P(ExclusiveCreate, RenameWithTheFlagFails, testing::Values(EXDEV, EACCES),
                         [](const auto& row) { return std::string(strerrorname_np(row.param)); });

// The same on real FUSE file systems that refuse the flag, with no test seam: a folder moved to a free
// name, and past a name held by anything to the next. (The system itself answers EEXIST for a name it
// sees taken; the file system is asked, and refuses the flag, for a free one.)
class RenameFlagsRefusedByAMount : public testing::TestWithParam<testsupport::FuseMount::Kind> {};

TEST_P(RenameFlagsRefusedByAMount, AFolderPassesOverTakenNamesUntouched) {
  const testsupport::TempFolder temp;
  const fs::path source = temp.Path() / "source";
  const fs::path volume = temp.Path() / "volume";
  fs::create_directories(source);
  fs::create_directories(volume);
  const bool exfat = GetParam() == testsupport::FuseMount::Exfat;
  const testsupport::FuseMount mount(GetParam(), exfat ? temp.Path() / "exfat.img" : source, volume);
  REQUIRE_FUSE_MOUNT(mount);
  for (const Item held : {Item::Nothing, Item::File, Item::FullFolder, Item::EmptyFolder}) {
    SCOPED_TRACE(static_cast<int>(held));
    EmptyAppsAndStaging(volume);
    const auto moved = Put(volume / "Staging/Product", Item::FullFolder);
    const auto heldItem = Put(volume / "Apps/Product", held);

    const auto placed =
        fw::ExclusiveMove(volume / "Staging/Product", volume / "Apps", fw::CopyNumberedName("Product", true), 10);

    ASSERT_TRUE(placed.name) << placed.error;
    EXPECT_EQ(*placed.name, held != Item::Nothing ? "Product 2" : "Product");
    EXPECT_TRUE(AsPut(volume / "Apps" / *placed.name, Item::FullFolder, moved));
    if (held != Item::Nothing) {
      EXPECT_TRUE(AsPut(volume / "Apps/Product", held, heldItem));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ExclusiveCreate, RenameFlagsRefusedByAMount,
                         testing::Values(testsupport::FuseMount::BindfsChmodDenied, testsupport::FuseMount::Exfat,
                                         testsupport::FuseMount::Sshfs),
                         [](const auto& row) { return testsupport::FuseMount::Name(row.param); });

}  // namespace
