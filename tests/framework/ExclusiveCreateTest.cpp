#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/base/HostRoot.h"
#include "framework/files/ExclusiveCreate.h"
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
  const auto names = [](const fw::NameForAttempt& name) {
    return std::vector<std::string>{name(0), name(1), name(2)};
  };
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

    const auto moved = fw::ExclusiveMove(Host("Staging/Product"), Host("Apps"), fw::CopyNumberedName("Product", folder), 10);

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

}  // namespace
