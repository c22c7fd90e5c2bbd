// The window-free work of the choice and option expansion, on real folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "choices/PickInstall.h"
#include "framework/HostRoot.h"
#include "framework/SpecialFolder.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Snapshot;
using testsupport::ZipEntry;

class PickInstallTest : public testing::Test {
 protected:
  void SetUp() override { fw::HostRoot::Set(root_.Path()); }
  fs::path Host(const std::string& path) const { return fw::HostRoot::ToHost(path); }
  void Write(const std::string& path, const std::string& bytes) const { root_.Write(path.substr(1), bytes); }
  testsupport::TempFolder root_;
};

TEST_F(PickInstallTest, AnArchiveGoesIntoItsFolderOrThroughATemporaryFolderBesideAnExistingOne) {
  Write("/Applications/Demo/Existing/keep.txt", "kept");
  struct Case {
    std::string target;
    std::string expansion;
    std::string merge;
  };
  const Case cases[] = {
      {"Demo", "/Applications/Demo_Choice", "/Applications/Demo"},
      {"dEMO", "/Applications/Demo_Choice", "/Applications/Demo"},
      {"", "/Applications/Demo/_Choice", "/Applications/Demo/"},
      {"Existing", "/Applications/Demo/Existing_Choice", "/Applications/Demo/Existing"},
      {"New", "/Applications/Demo/New", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("target '" + c.target + "'");
    const auto place = PickInstall::Place("/Applications/Demo", c.target, "_Choice");
    EXPECT_EQ(place.expansionFolder, c.expansion);
    EXPECT_EQ(place.mergeFolder, c.merge);
    EXPECT_EQ(place.IntoTemporaryFolder(), !c.merge.empty());
  }
}

TEST_F(PickInstallTest, MergeKeepsBothSidesAndLeavesNoTemporaryFolder) {
  Write("/Apps/Demo/readme.txt", "old readme");
  Write("/Apps/Demo/Plugins/old.plugin", "old plugin");
  Write("/Apps/Demo/Plugins/Deep/old.txt", "old deep");
  fs::create_directories(Host("/Apps/Demo/Empty"));
  Write("/Apps/Demo/solo.txt", "untouched");
  Write("/Apps/Demo_Choice/readme.txt", "new readme");
  Write("/Apps/Demo_Choice/Plugins/new.plugin", "new plugin");
  Write("/Apps/Demo_Choice/Plugins/Deep/new.txt", "new deep");
  Write("/Apps/Demo_Choice/Empty/filled.txt", "filled");
  Write("/Apps/Demo_Choice/extra.txt", "extra");

  EXPECT_EQ(PickInstall::Merge("/Apps/Demo_Choice", "/Apps/Demo", "/Apps/Demo"), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(Host("/Apps/Demo_Choice")));
  const std::map<std::string, std::string> expected = {
      {"Empty", "d 0755"},
      {"Empty/filled.txt", "f 0644 filled"},
      {"Plugins", "d 0755"},
      {"Plugins/Deep", "d 0755"},
      {"Plugins/Deep/new.txt", "f 0644 new deep"},
      {"Plugins/Deep/old.txt", "f 0644 old deep"},
      {"Plugins/new.plugin", "f 0644 new plugin"},
      {"Plugins/old.plugin", "f 0644 old plugin"},
      {"extra.txt", "f 0644 extra"},
      {"readme.txt", "f 0644 new readme"},
      {"solo.txt", "f 0644 untouched"},
  };
  EXPECT_EQ(Snapshot(Host("/Apps/Demo")), expected);
}

TEST_F(PickInstallTest, AnItemThatCannotBeMovedIsReportedAndDeletedWithTheTemporaryFolder) {
  Write("/Apps/Demo/Docs/manual.txt", "manual");
  Write("/Apps/Demo_Option/Docs", "a file where a folder with contents is");
  Write("/Apps/Demo_Option/fine.txt", "fine");
  EXPECT_EQ(PickInstall::Merge("/Apps/Demo_Option", "/Apps/Demo", "/Apps/Demo"),
            std::vector<std::string>{"/Apps/Demo/Docs"});
  EXPECT_FALSE(fs::exists(Host("/Apps/Demo_Option")));
  EXPECT_EQ(testsupport::ReadFile(Host("/Apps/Demo/Docs/manual.txt")), "manual");
  EXPECT_EQ(testsupport::ReadFile(Host("/Apps/Demo/fine.txt")), "fine");
}

TEST_F(PickInstallTest, PicksAreFoundByCaptionIgnoringCase) {
  const std::string choices = "Basic,basic.zip,A|Full,full-1.zip,B|full,full-2.zip,C";
  ASSERT_TRUE(PickInstall::ChosenEntry(choices, "FULL"));
  EXPECT_EQ(PickInstall::ChosenEntry(choices, "FULL")->archive, "full-2.zip") << "of equal captions the last";
  EXPECT_EQ(PickInstall::ChosenEntry(choices, "Basic")->target, "A");
  EXPECT_FALSE(PickInstall::ChosenEntry(choices, "Other"));

  std::vector<std::string> archives;
  for (const auto& e : PickInstall::PickedOptions("A,a.zip|B,b.zip|a,a2.zip|C,c.zip", "c,A"))
    archives.push_back(e.archive);
  EXPECT_EQ(archives, (std::vector<std::string>{"a.zip", "a2.zip", "c.zip"})) << "list order, every entry of a caption";

  const std::pair<const char*, bool> downloads[] = {
      {"http://h/x.zip", true}, {"HTTPS://h/x.zip", true}, {"x.zip", false}, {"sub/http.zip", false}};
  for (const auto& [field, isDownload] : downloads) EXPECT_EQ(PickInstall::IsDownload(field), isDownload) << field;
  EXPECT_EQ(PickInstall::DownloadName("https://h/a/b/extras.zip"), "extras.zip");
  EXPECT_EQ(PickInstall::DownloadName("https://h/a/"), "");
  EXPECT_EQ(PickInstall::BundledArchive("/D/Setup.app/Contents/Resources/", "sub/dir/x.zip"),
            "/D/Setup.app/Contents/Resources/x.zip");
}

TEST_F(PickInstallTest, ResourcesAreFoundAtTheLastContentsFolder) {
  fs::create_directories(Host("/Contents Stuff/Setup.app/Contents/Resources"));
  EXPECT_EQ(PickInstall::ResourcesPath(fw::FolderItem("/Contents Stuff/Setup.app/Contents/MacOS/Setup")),
            "/Contents Stuff/Setup.app/Contents/Resources/");
  EXPECT_EQ(PickInstall::ResourcesPath(std::nullopt), "");
  EXPECT_EQ(PickInstall::ResourcesPath(fw::FolderItem("/Tools/setup")), "") << "no bundle";
}

// A zip archive's bytes.
std::string ZipBytes(const std::vector<ZipEntry>& entries) {
  testsupport::TempFolder temp;
  testsupport::WriteZip(temp.Path() / "a.zip", entries);
  return testsupport::ReadFile(temp.Path() / "a.zip");
}

int ModeOf(const fs::path& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return static_cast<int>(st.st_mode & 07777);
}

// The user's private temporary folder on this machine.
fs::path Temporary() { return fw::SpecialFolder::Temporary().FsPath(); }

TEST_F(PickInstallTest, ADownloadedArchiveIsStoredUnderANewNameInThePrivateTemporaryFolder) {
  testsupport::WriteBytes(Temporary() / "extras.zip", "older download");
  fs::create_symlink(Host("/Apps/target.txt"), Temporary() / "extras-1.zip");
  const auto stored = PickInstall::StoreDownloadedArchive("new bytes", "extras.zip");
  ASSERT_TRUE(stored);
  EXPECT_EQ(Host(*stored), Temporary() / "extras-2.zip");
  EXPECT_EQ(testsupport::ReadFile(Host(*stored)), "new bytes");
  EXPECT_EQ(ModeOf(Host(*stored)), 0600);
  EXPECT_EQ(testsupport::ReadFile(Temporary() / "extras.zip"), "older download");
  EXPECT_FALSE(fs::exists(Host("/Apps/target.txt"))) << "nothing is written through a link";

  for (const char* zipName : {"", ".", ".."}) EXPECT_FALSE(PickInstall::StoreDownloadedArchive("bytes", zipName));
}

// A temporary folder that is not the user's alone takes no download: another user could swap the
// archive there before it is expanded. Nothing is written there, and nothing is expanded.
TEST_F(PickInstallTest, ADownloadIsNotStoredInATemporaryFolderOthersMayWrite) {
  constexpr uid_t kNobody = 65534;
  struct Case {
    const char* what;
    int mode;
    uid_t owner;
  };
  const Case cases[] = {
      {"open to everybody", 0777, 0},
      {"another user's", 0700, kNobody},
  };
  const std::string archive = ZipBytes({{"Docs/faq.txt", ZipEntry::File, "faq"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::permissions(Temporary(), fs::perms(c.mode));
    ASSERT_EQ(::chown(Temporary().c_str(), c.owner, c.owner), 0);

    EXPECT_EQ(PickInstall::StoreAndExpand(archive, "docs.zip", "/Apps/Demo"), PickInstall::DownloadOutcome::NotStored);
    EXPECT_TRUE(fs::is_empty(Temporary()));
    EXPECT_FALSE(fs::exists(Host("/Apps/Demo")));
  }
}

TEST_F(PickInstallTest, ADownloadIsExpandedIntoItsFolderBesideWhatItHoldsAndRemovedAfterwards) {
  Write("/Apps/Demo/Docs/manual.txt", "manual");
  const std::string archive = ZipBytes({{"Docs/", ZipEntry::Folder, ""}, {"Docs/faq.txt", ZipEntry::File, "faq"}});

  // Items bearing the archive's name, or its name without the extension, beside the folder.
  Write("/Apps/docs.zip", "the user's file");
  Write("/Apps/docs/mine.txt", "the user's folder");

  EXPECT_EQ(PickInstall::StoreAndExpand(archive, "docs.zip", "/Apps/Demo"), PickInstall::DownloadOutcome::Expanded);
  EXPECT_EQ(testsupport::ReadFile(Host("/Apps/Demo/Docs/manual.txt")), "manual");
  EXPECT_EQ(testsupport::ReadFile(Host("/Apps/Demo/Docs/faq.txt")), "faq");
  EXPECT_EQ(testsupport::ReadFile(Host("/Apps/docs.zip")), "the user's file");
  EXPECT_EQ(testsupport::ReadFile(Host("/Apps/docs/mine.txt")), "the user's folder");
  EXPECT_TRUE(fs::is_empty(Temporary())) << "the stored archive is removed";

  EXPECT_EQ(PickInstall::StoreAndExpand(std::string(10000, 'x'), "page.zip", "/Apps/Demo"),
            PickInstall::DownloadOutcome::NotExpanded);
  EXPECT_TRUE(fs::is_empty(Temporary())) << "removed after a failed expansion too";
  // A URL ending in "/" names no file to store.
  EXPECT_EQ(PickInstall::StoreAndExpand(archive, "", "/Apps/Demo"), PickInstall::DownloadOutcome::NotStored);
  EXPECT_EQ(testsupport::ReadFile(Host("/Apps/docs.zip")), "the user's file");
  EXPECT_EQ(testsupport::ReadFile(Host("/Apps/docs/mine.txt")), "the user's folder");
}

}  // namespace
