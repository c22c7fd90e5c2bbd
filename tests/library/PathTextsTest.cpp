/*
 * Checks the text helpers that split paths into folder, name and extension, cut them to a number
 * of levels and drop separators. It also checks the helpers that turn items into path text using
 * real folders made in a temporary folder, and the conversion of slash paths into colon paths that
 * begin with a volume name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/files/Volumes.h"
#include "library/PathTexts.h"
#include "tests/support/TempFolder.h"

namespace {

using testsupport::SystemPath;
using testsupport::TempFolder;

TEST(PathTexts, FolderAndNameParts) {
  struct Case {
    std::string path, folder, name, myFolder;
  };
  // ExtractFilePath keeps the trailing slash, while MyExtractFilePath drops it and also steps out
  // of one enclosing .app of any case. For example, "/Users/x/Setup.app/Data" gives "/Users/x",
  // and the nested "/a/X.app/Y.app/f" gives only "/a/X.app".
  const std::vector<Case> cases = {
      {"/a/b/c.txt", "/a/b/", "c.txt", "/a/b"},
      {"c.txt", "", "c.txt", ""},
      {"/a/b/", "/a/b/", "", "/a/b"},
      {"/Users/x/Setup.app/Data", "/Users/x/Setup.app/", "Data", "/Users/x"},
      {"/Users/x/Setup.APP/Data", "/Users/x/Setup.APP/", "Data", "/Users/x"},
      {"/Users/x/Setup.app", "/Users/x/", "Setup.app", "/Users/x"},
      {"/Setup.app/Data", "/Setup.app/", "Data", ""},
      {"/a/X.app/Y.app/f", "/a/X.app/Y.app/", "f", "/a/X.app"},
      {"/Über/Ünïcødé.txt", "/Über/", "Ünïcødé.txt", "/Über"},
      {"/Ä/Söft.app/ö", "/Ä/Söft.app/", "ö", "/Ä"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ViewConst::ExtractFilePath(c.path), c.folder);
    EXPECT_EQ(ViewConst::ExtractFileName(c.path), c.name);
    EXPECT_EQ(ViewConst::MyExtractFilePath(c.path), c.myFolder);
  }
}

TEST(PathTexts, Extensions) {
  struct Case {
    std::string path, ext, newExt, changed;
  };
  // The extension starts at the last dot of the final name only, so "/a.b/c" has none. A name
  // starting with a dot is all extension, so changing ".hidden" leaves just ".x". An empty new
  // extension removes the dot.
  const std::vector<Case> cases = {
      {"archive.tar.gz", ".gz", ".zip", "archive.tar.zip"},
      {"/a.b/c", "", ".x", "/a.b/c.x"},
      {".hidden", ".hidden", ".x", ".x"},
      {"name.", ".", "", "name"},
      {"Setup", "", ".", "Setup."},
      {"/a/b.txt", ".txt", ".zip", "/a/b.zip"},
      {"x.txt", ".txt", "", "x"},
      {"/é.d/straße.größe", ".größe", ".zip", "/é.d/straße.zip"},
      {"", "", ".x", ".x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ViewConst::ExtractFileExt(c.path), c.ext);
    EXPECT_EQ(ViewConst::ChangeFileExt(c.path, c.newExt), c.changed);
  }
}

TEST(PathTexts, FolderLevelsAndTrailingSeparator) {
  struct Case {
    std::string path;
    int64_t n;
    std::string expected;
  };
  // The path is split on '/', with the empty piece before a leading slash counted. The first n
  // pieces are joined again: "/a/b/c" with 2 gives "" and "a", which is "/a". An n of zero, a
  // negative n, or one past the piece count gives "".
  const std::vector<Case> cases = {
      {"/a/b/c", 1, ""},       {"/a/b/c", 2, "/a"},    {"/a/b/c", 3, "/a/b"}, {"/a/b/c", 4, "/a/b/c"},
      {"/a/b/c", 5, ""},       {"/a/b/", 3, "/a/b"},   {"/a/b/", 4, "/a/b/"}, {"/a/b/", 0, ""},
      {"/a/b/", -1, ""},       {"abc", 1, "abc"},      {"abc", 2, ""},        {"/äö/ü/ß", 3, "/äö/ü"},
      {"/äö/ü/ß", 4, "/äö/ü/ß"}, {"", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.n));
    EXPECT_EQ(ViewConst::DirectoryPathExtract(c.path, c.n), c.expected);
  }
  // Only one separator is removed, so "/a/b//" keeps one, and the root "/" becomes empty.
  for (const auto& [before, after] : std::vector<std::pair<std::string, std::string>>{
           {"/a/b//", "/a/b/"}, {"/", ""}, {"", ""}, {"/a", "/a"}}) {
    std::string path = before;
    ViewConst::DropTrailingPathSeparator(path);
    EXPECT_EQ(path, after) << before;
  }
}

TEST(PathTexts, ItemsAndTheirPaths) {
  TempFolder temp;
  const std::string folder = SystemPath(temp.Path() / "Ordner ä");
  std::filesystem::create_directories(temp.Path() / "Ordner ä");
  testsupport::WriteBytes(temp.Path() / "f.txt", "x");

  // Folders gain a trailing slash, whether or not they already end in one, while files are
  // returned unchanged.
  EXPECT_EQ(ViewConst::MyAbsolutePath(fw::FolderItem("/")), "/");
  EXPECT_EQ(ViewConst::MyAbsolutePath(fw::FolderItem(folder)), folder + "/");
  EXPECT_EQ(ViewConst::MyAbsolutePath(fw::FolderItem(folder + "/")), folder + "/");
  EXPECT_EQ(ViewConst::MyAbsolutePath(fw::FolderItem(SystemPath(temp.Path() / "f.txt"))),
            SystemPath(temp.Path() / "f.txt"));
  EXPECT_EQ(ViewConst::MyAbsolutePath(std::nullopt), "");

  // Empty, relative and colon-style texts give no item, but an absolute path to something missing
  // still gives an item that does not exist.
  for (const char* noItem : {"", "a/b", "Macintosh HD:Users:x"}) {
    EXPECT_FALSE(GlobalsLm::MyGetFolderItem(noItem).has_value()) << noItem;
  }
  const auto missing = GlobalsLm::MyGetFolderItem(folder + "/missing");
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(missing->Exists());

  EXPECT_EQ(ViewConst::GetApplicationFolder().NativePath(), "/Applications");
}

TEST(PathTexts, ColonPaths) {
  // The boot volume name is read from the running system, so the expected colon paths match the
  // machine.
  const std::string boot = fw::BootVolumeName();
  struct Case {
    std::string path, expected;
  };
  // A path under /Volumes, in any case, begins with that volume's name. Any other absolute path
  // gets the boot volume name in front, while relative texts stay unchanged. A component that
  // cannot be converted becomes empty, which leaves "::" between its neighbours.
  const std::vector<Case> cases = {
      {"/Users/a/Help", boot + ":Users:a:Help"},
      {"/Volumes/Data/Help/x", "Data:Help:x"},
      {"/Volumes/Data/", "Data:"},
      {"/Volumes/Data", "Data"},
      {"/Volumes/", ""},
      {"/volumes/Data/x", "Data:x"},
      {"Help/x", "Help/x"},
      {"", ""},
      {"/Users/Jürgen/Hilfe", boot + ":Users:Jürgen:Hilfe"},
      {"/Volumes/Datenträger/x", "Datenträger:x"},
      {"/Users/😀/x", boot + ":Users::x"},  // no MacRoman form
      // The boot volume under /Volumes is the same place as seen from the root.
      {"/Volumes/" + boot + "/Users/a", boot + ":Users:a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ViewConst::CocoaToCarbonPath(c.path), c.expected);
  }
}

}  // namespace
