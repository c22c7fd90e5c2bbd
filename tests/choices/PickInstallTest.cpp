// The window-free work of the choice and option expansion, on real folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "choices/PickInstall.h"
#include "framework/base/HostRoot.h"
#include "framework/base/TestHooks.h"
#include "framework/files/HeldFolder.h"
#include "framework/files/SpecialFolder.h"
#include "install/PayloadStep.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/FuseMounts.h"
#include "tests/support/HeldChild.h"
#include "tests/support/NoFreeDescriptors.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Snapshot;
using testsupport::ZipEntry;

class PickInstallTest : public testing::Test {
 protected:
  void SetUp() override { fw::HostRoot::Set(root_.Path()); }
  fs::path Host(const std::string& path) const { return fw::HostRoot::ToHost(path); }
  void Write(const std::string& path, const std::string& bytes) const { root_.Write(path.substr(1), bytes); }
  // The target folder at `path` as the payload step leaves it.
  static std::optional<PickInstall::Installation> Open(const std::string& path) {
    return PickInstall::OpenInstallation(path, fw::IdentityAtPath(path));
  }
  // The archive at the path text `archive` expanded for the target "Demo" of the installation at
  // "/Apps/Demo", into the temporary folder beside it, to be merged; none when that fails.
  static std::optional<PickInstall::Destination> ExpandedBesideDemo(const std::string& archive) {
    const auto installation = Open("/Apps/Demo");
    auto place = installation ? PickInstall::Place(*installation, "Demo", "_Choice") : std::nullopt;
    if (!place || !place->Expand(archive, false)) return std::nullopt;
    return place;
  }
  // A zip archive "/Sources/<name>" of the entries; its path text.
  std::string Archive(const std::string& name, const std::vector<ZipEntry>& entries) const {
    fs::create_directories(Host("/Sources"));
    testsupport::WriteZip(Host("/Sources/" + name), entries);
    return "/Sources/" + name;
  }
  testsupport::TempFolder root_;
};

TEST_F(PickInstallTest, AnArchiveGoesIntoItsFolderOrThroughATemporaryFolderBesideAnExistingOne) {
  Write("/Applications/Demo/Existing/keep.txt", "kept");
  Write("/Applications/Demo/Manuals/Sub/keep.txt", "kept");
  Write("/Applications/Demo/readme.txt", "a file");
  Write("/Users/Shared/Sub/mine.txt", "mine");
  fs::create_symlink("Manuals", Host("/Applications/Demo/Docs"));
  fs::create_symlink("../../Users/Shared", Host("/Applications/Demo/Up"));
  fs::create_symlink(Host("/Applications/Demo/Manuals"), Host("/Applications/Demo/Absolute"));
  fs::create_symlink("Nowhere", Host("/Applications/Demo/Dangling"));
  const auto installation = Open("/Applications/Demo");
  ASSERT_TRUE(installation);
  struct Case {
    std::string target;
    bool placed;
    std::string expansion;
    std::string merge;
  };
  const Case cases[] = {
      {"Demo", true, "/Applications/Demo_Choice", "/Applications/Demo"},
      {"dEMO", true, "/Applications/Demo_Choice", "/Applications/Demo"},
      {"", true, "/Applications/Demo/_Choice", "/Applications/Demo/"},
      {"Existing", true, "/Applications/Demo/Existing_Choice", "/Applications/Demo/Existing"},
      {"New", true, "/Applications/Demo/New", ""},
      {"New/Deeper", true, "/Applications/Demo/New/Deeper", ""},
      // A link that stays inside the target folder leads where it points.
      {"Docs/Sub", true, "/Applications/Demo/Docs/Sub_Choice", "/Applications/Demo/Docs/Sub"},
      {"Docs/New", true, "/Applications/Demo/Docs/New", ""},
      // Out of the target folder, through a link or "..", nothing is placed; nor over a file or a link.
      {"Up/Sub", false, "", ""},
      {"Up/New", false, "", ""},
      {"../Other", false, "", ""},
      {"Absolute/Sub", false, "", ""},
      {"readme.txt", false, "", ""},
      {"Dangling", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("target '" + c.target + "'");
    const auto place = PickInstall::Place(*installation, c.target, "_Choice");
    ASSERT_EQ(place.has_value(), c.placed);
    if (!place) continue;
    EXPECT_EQ(place->ExpansionFolder(), c.expansion);
    EXPECT_EQ(place->MergeFolder(), c.merge);
    EXPECT_EQ(place->IntoTemporaryFolder(), !c.merge.empty());
  }
}

// The target folder is the one the payload step left, under its name, or none.
TEST_F(PickInstallTest, TheTargetFolderIsOpenedOnlyWhileItIsTheFolderThePayloadStepLeft) {
  Write("/Applications/Demo/app.txt", "payload");
  const auto left = fw::IdentityAtPath("/Applications/Demo");
  ASSERT_TRUE(left);
  EXPECT_TRUE(PickInstall::OpenInstallation("/Applications/Demo", left));
  EXPECT_FALSE(PickInstall::OpenInstallation("/Applications/Demo", std::nullopt)) << "none left";
  EXPECT_FALSE(PickInstall::OpenInstallation("Demo", left)) << "a bare name";

  fs::rename(Host("/Applications/Demo"), Host("/Applications/Demo moved"));
  fs::create_symlink("Demo moved", Host("/Applications/Demo"));
  EXPECT_FALSE(PickInstall::OpenInstallation("/Applications/Demo", left)) << "a link to it";
  fs::remove(Host("/Applications/Demo"));
  Write("/Applications/Demo/app.txt", "another folder");
  EXPECT_FALSE(PickInstall::OpenInstallation("/Applications/Demo", left)) << "another folder under its name";
}

TEST_F(PickInstallTest, MergeKeepsBothSidesAndLeavesNoTemporaryFolder) {
  Write("/Apps/Demo/readme.txt", "old readme");
  Write("/Apps/Demo/Plugins/old.plugin", "old plugin");
  Write("/Apps/Demo/Plugins/Deep/old.txt", "old deep");
  fs::create_directories(Host("/Apps/Demo/Empty"));
  Write("/Apps/Demo/solo.txt", "untouched");
  Write("/Apps/Demo/Linked.txt", "a file");
  fs::create_symlink("solo.txt", Host("/Apps/Demo/Link"));
  const std::string archive = Archive("new.zip", {{"readme.txt", ZipEntry::File, "new readme"},
                                                  {"Plugins/new.plugin", ZipEntry::File, "new plugin"},
                                                  {"Plugins/Deep/new.txt", ZipEntry::File, "new deep"},
                                                  {"Empty/filled.txt", ZipEntry::File, "filled"},
                                                  {"Link/in.txt", ZipEntry::File, "a folder where a link was"},
                                                  {"Linked.txt", ZipEntry::Link, "readme.txt"},
                                                  {"extra.txt", ZipEntry::File, "extra"}});
  const auto installation = Open("/Apps/Demo");
  ASSERT_TRUE(installation);
  auto place = PickInstall::Place(*installation, "Demo", "_Choice");
  ASSERT_TRUE(place);

  ASSERT_TRUE(place->Expand(archive, false));
  EXPECT_TRUE(fs::is_directory(Host("/Apps/Demo_Choice")));
  EXPECT_EQ(place->Merge(), std::vector<std::string>{});

  EXPECT_FALSE(fs::exists(fs::symlink_status(Host("/Apps/Demo_Choice"))));
  const std::map<std::string, std::string> expected = {
      {"Empty", "d 0755"},
      {"Empty/filled.txt", "f 0644 filled"},
      {"Link", "d 0755"},
      {"Link/in.txt", "f 0644 a folder where a link was"},
      {"Linked.txt", "l readme.txt"},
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
  const std::string archive = Archive("docs.zip", {{"Docs", ZipEntry::File, "a file where a folder with contents is"},
                                                   {"fine.txt", ZipEntry::File, "fine"}});
  const auto installation = Open("/Apps/Demo");
  ASSERT_TRUE(installation);
  auto place = PickInstall::Place(*installation, "demo", "_Option");
  ASSERT_TRUE(place);
  ASSERT_TRUE(place->Expand(archive, false));
  EXPECT_EQ(place->Merge(), std::vector<std::string>{"/Apps/Demo/Docs"});
  EXPECT_FALSE(fs::exists(Host("/Apps/Demo_Option")));
  EXPECT_EQ(testsupport::ReadFile(Host("/Apps/Demo/Docs/manual.txt")), "manual");
  EXPECT_EQ(testsupport::ReadFile(Host("/Apps/Demo/fine.txt")), "fine");
}

// A listing may miss an item (sshfs can serve a stale one; here the merge's own listing has it
// hidden): what is still in the temporary folder after the merge and was never met there did not
// arrive, and is reported with its destination, as an item that cannot be moved is; then it goes with
// the temporary folder. A folder merged item by item into an existing one stays behind empty, and is
// no failure.
TEST_F(PickInstallTest, AnItemTheMergeNeverMetIsReported) {
  const std::string archive = Archive(
      "extras.zip", {{"Plugins/new.plugin", ZipEntry::File, "new plugin"}, {"extra.txt", ZipEntry::File, "extra"}});
  struct Case {
    const char* what;
    std::optional<std::string> hidden;
    std::vector<std::string> reported;
    std::map<std::string, std::string> product;
  };
  const std::map<std::string, std::string> old = {{"Plugins", "d 0755"}, {"Plugins/old.plugin", "f 0644 old"}};
  const Case cases[] = {
      {"nothing hidden",
       std::nullopt,
       {},
       {{"Plugins/new.plugin", "f 0644 new plugin"}, {"extra.txt", "f 0644 extra"}}},
      {"a file hidden", "extra.txt", {"/Apps/Demo/extra.txt"}, {{"Plugins/new.plugin", "f 0644 new plugin"}}},
      {"a folder hidden", "Plugins", {"/Apps/Demo/Plugins"}, {{"extra.txt", "f 0644 extra"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("/Apps"));
    Write("/Apps/Demo/Plugins/old.plugin", "old");
    auto place = ExpandedBesideDemo(archive);
    ASSERT_TRUE(place);
    fw::HideFromMergeListingForTests(c.hidden);

    EXPECT_EQ(place->Merge(), c.reported);

    auto expected = old;
    expected.insert(c.product.begin(), c.product.end());
    EXPECT_EQ(Snapshot(Host("/Apps/Demo")), expected);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Host("/Apps/Demo_Choice"))));
  }
}

// On sshfs, the temporary folder whose emptiness its making checked is merged whole: every item of
// the choice arrives, and nothing is reported.
TEST_F(PickInstallTest, AChoiceIsMergedWholeOnSshfs) {
  const std::string archive = Archive(
      "extras.zip", {{"Plugins/new.plugin", ZipEntry::File, "new plugin"}, {"extra.txt", ZipEntry::File, "extra"}});
  fs::create_directories(Host("/Served"));
  fs::create_directories(Host("/Apps"));
  const testsupport::FuseMount share(testsupport::FuseMount::Sshfs, Host("/Served"), Host("/Apps"));
  REQUIRE_FUSE_MOUNT(share);
  Write("/Apps/Demo/Plugins/old.plugin", "old");
  auto place = ExpandedBesideDemo(archive);
  ASSERT_TRUE(place);

  EXPECT_EQ(place->Merge(), std::vector<std::string>{});

  const std::map<std::string, std::string> expected = {{"Plugins", "d 0755"},
                                                       {"Plugins/new.plugin", "f 0644 new plugin"},
                                                       {"Plugins/old.plugin", "f 0644 old"},
                                                       {"extra.txt", "f 0644 extra"}};
  EXPECT_EQ(Snapshot(Host("/Served/Demo")), expected);
  EXPECT_FALSE(fs::exists(fs::symlink_status(Host("/Served/Demo_Choice"))));
}

// A folder of the merge that cannot be listed, here because no descriptor is left to list it with,
// is no empty one: the folder its items were to go into is reported, and nothing of it counts as
// merged. The temporary folder goes as far as it can; what stays of it is the installer's own, which
// the next expansion there removes first.
TEST_F(PickInstallTest, AFolderOfTheMergeThatCannotBeListedIsReported) {
  const std::string archive = Archive(
      "plugins.zip", {{"Plugins/new.plugin", ZipEntry::File, "new plugin"}, {"top.txt", ZipEntry::File, "top"}});
  struct Case {
    const char* what;
    int spare;  // descriptors the merge may open
    std::string reported;
    std::map<std::string, std::string> merged;
    bool temporaryStays;  // nothing of it can be removed without a descriptor either
  };
  const Case cases[] = {
      {"no descriptor: the temporary folder", 0, "/Apps/Demo", {}, true},
      {"two, which open a merged folder and its counterpart: the merged folder",
       2,
       "/Apps/Demo/Plugins",
       {{"top.txt", "f 0644 top"}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("/Apps"));
    Write("/Apps/Demo/Plugins/old.plugin", "old plugin");
    const auto before = Snapshot(Host("/Apps/Demo"));
    const auto installation = Open("/Apps/Demo");
    ASSERT_TRUE(installation);
    auto place = PickInstall::Place(*installation, "Demo", "_Option");
    ASSERT_TRUE(place);
    ASSERT_TRUE(place->Expand(archive, false));

    std::vector<std::string> failed;
    {
      const testsupport::NoFreeDescriptors fewLeft(c.spare);
      failed = place->Merge();
    }

    EXPECT_EQ(failed, std::vector<std::string>{c.reported});
    auto expected = before;
    expected.insert(c.merged.begin(), c.merged.end());
    EXPECT_EQ(Snapshot(Host("/Apps/Demo")), expected);
    EXPECT_EQ(fs::exists(Host("/Apps/Demo_Option/Plugins/new.plugin")), c.temporaryStays);
    auto again = PickInstall::Place(*installation, "Demo", "_Option");
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->Expand(archive, false));
    EXPECT_EQ(again->Merge(), std::vector<std::string>{});
    EXPECT_EQ(testsupport::ReadFile(Host("/Apps/Demo/Plugins/new.plugin")), "new plugin");
    EXPECT_FALSE(fs::exists(Host("/Apps/Demo_Option")));
  }
}

// Another user who may rename items in the Applications folder (as its admin group may) puts
// something under the name of a temporary folder beside the target folder. No race is needed: the
// expansion of a choice, a bundle option or a download fails, and whatever stands there stays as it
// is, with anything it leads to.
TEST_F(PickInstallTest, ATemporaryFolderIsMadeOnlyWhereNothingStandsUnderItsName) {
  fs::permissions(root_.Path(), fs::perms(0755));
  const fs::path apps = Host("/Applications");
  const fs::path temporary = apps / "Demo_Option";
  const fs::path privateFolder = Host("/Users/Shared/Private");
  const std::string archive = Archive("extras.zip", {{"extra.txt", ZipEntry::File, "extra"}});
  struct Case {
    const char* what;
    std::function<void()> put;
  };
  std::optional<fw::OwnFolder> otherRun;
  const Case cases[] = {
      {"a link to a private folder of the user's, put there by another user",
       [&] {
         ASSERT_TRUE(
             testsupport::AsUnprivilegedUser([&] { return ::symlink(privateFolder.c_str(), temporary.c_str()) == 0; }));
       }},
      {"a folder of the user's, renamed there by another user",
       [&] {
         Write("/Applications/Notes/mine.txt", "the user's notes");
         ASSERT_TRUE(testsupport::AsUnprivilegedUser(
             [&] { return ::rename((apps / "Notes").c_str(), temporary.c_str()) == 0; }));
       }},
      {"an installation the installer set aside, renamed there by another user",
       [&] {
         Write("/Applications/Other/mine.txt", "the user's other product");
         ASSERT_TRUE(PayloadStep::SetAside("/Applications/Other"));
         ASSERT_TRUE(testsupport::AsUnprivilegedUser(
             [&] { return ::rename((apps / ".Other.previous").c_str(), temporary.c_str()) == 0; }));
       }},
      {"a file", [&] { Write("/Applications/Demo_Option", "a file"); }},
      {"an empty folder the user made", [&] { fs::create_directory(temporary); }},
      {"the temporary folder another run of the user's works in",
       [&] {
         otherRun = fw::OwnFolder::Make(*fw::HeldFolder::Open("/Applications"), "Demo_Option", fw::MadeFor::Temporary);
         ASSERT_TRUE(otherRun);
       }},
  };
  for (const Case& c : cases) {
    for (const bool intoLeftover : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (intoLeftover ? ", a download" : ", a choice or bundle option"));
      otherRun.reset();
      fs::remove_all(apps);
      fs::remove_all(privateFolder);
      Write("/Applications/Demo/app.txt", "payload");
      Write("/Users/Shared/Private/letter.txt", "dear diary");
      fs::permissions(privateFolder, fs::perms(0700));
      testsupport::ShareWithUnprivilegedGroup(apps);
      c.put();
      const auto before = Snapshot(apps);
      const auto installation = Open("/Applications/Demo");
      ASSERT_TRUE(installation);
      auto place = PickInstall::Place(*installation, "Demo", "_Option");
      ASSERT_TRUE(place);

      EXPECT_FALSE(place->Expand(archive, intoLeftover));

      EXPECT_EQ(Snapshot(apps), before);
      EXPECT_EQ(Snapshot(privateFolder), (std::map<std::string, std::string>{{"letter.txt", "f 0644 dear diary"}}));
    }
  }
}

// The temporary folder a failed expansion left is the installer's own, recorded as such: the next
// choice or bundle option removes it first, and a download expands into it as it is, its contents
// merged too.
TEST_F(PickInstallTest, ALeftoverOfAFailedExpansionIsRemovedFirstOrExpandedInto) {
  const std::string damaged = Archive("damaged.zip", {{"first.txt", ZipEntry::File, "first", 0644, true},
                                                      {"damaged.txt", ZipEntry::File, "the data packed", 0644, true}});
  std::string bytes = testsupport::ReadFile(Host(damaged));
  testsupport::DamageZipEntry(bytes, "damaged.txt", testsupport::ZipDamage::FlippedDataBit);
  testsupport::WriteBytes(Host(damaged), bytes);
  const std::string archive = Archive("extras.zip", {{"extra.txt", ZipEntry::File, "extra"}});
  for (const bool intoLeftover : {false, true}) {
    SCOPED_TRACE(intoLeftover ? "a download" : "a choice or bundle option");
    fs::remove_all(Host("/Applications"));
    Write("/Applications/Demo/app.txt", "payload");
    const auto installation = Open("/Applications/Demo");
    ASSERT_TRUE(installation);
    EXPECT_FALSE(PickInstall::Place(*installation, "Demo", "_Option")->Expand(damaged, false));
    ASSERT_EQ(testsupport::ReadFile(Host("/Applications/Demo_Option/first.txt")), "first") << "it stays";

    auto place = PickInstall::Place(*installation, "Demo", "_Option");
    ASSERT_TRUE(place);
    ASSERT_TRUE(place->Expand(archive, intoLeftover));
    EXPECT_EQ(place->Merge(), std::vector<std::string>{});

    std::map<std::string, std::string> expected = {
        {"Demo", "d 0755"}, {"Demo/app.txt", "f 0644 payload"}, {"Demo/extra.txt", "f 0644 extra"}};
    if (intoLeftover) expected["Demo/first.txt"] = "f 0644 first";
    EXPECT_EQ(Snapshot(Host("/Applications")), expected);
  }
}

// A run killed as it made a temporary folder beside the target folder leaves it empty and bearing the
// sign of being made, unrecorded. Under the target's lock, which the install run holds, the next choice
// or bundle option removes it and makes its own, and a download takes it over and expands into it: the
// product gets the archive either way, and nothing is left beside it.
TEST_F(PickInstallTest, ATemporaryFolderAKilledRunLeftHalfMadeBlocksNothing) {
  const std::string archive = Archive("extras.zip", {{"extra.txt", ZipEntry::File, "extra"}});
  for (const bool intoLeftover : {false, true}) {
    SCOPED_TRACE(intoLeftover ? "a download" : "a choice or bundle option");
    fs::remove_all(Host("/Applications"));
    Write("/Applications/Demo/app.txt", "payload");
    testsupport::HeldChild killed([](const testsupport::HeldChild::Hold& hold) {
      fw::AfterMakingForTests([&](const std::string&) { hold(); });
      fw::OwnFolder::Make(*fw::HeldFolder::Open("/Applications"), "Demo_Option", fw::MadeFor::Temporary);
    });
    ASSERT_TRUE(killed.Held());
    killed.Kill();
    ASSERT_EQ(Snapshot(Host("/Applications/Demo_Option")), (std::map<std::string, std::string>{}));
    const auto installation = Open("/Applications/Demo");
    ASSERT_TRUE(installation);
    auto place = PickInstall::Place(*installation, "Demo", "_Option");
    ASSERT_TRUE(place);

    ASSERT_TRUE(place->Expand(archive, intoLeftover));
    EXPECT_EQ(place->Merge(), std::vector<std::string>{});

    EXPECT_EQ(Snapshot(Host("/Applications")),
              (std::map<std::string, std::string>{
                  {"Demo", "d 0755"}, {"Demo/app.txt", "f 0644 payload"}, {"Demo/extra.txt", "f 0644 extra"}}));
  }
}

// Once the expansion has opened its folders, another user who may rename items in the Applications
// folder exchanges them: the target folder for a link to a private folder of the user's, and then,
// after the expansion, the temporary folder too. The archive still goes into the product, wherever
// it now stands; nothing of it goes into the private folder, nothing of that folder moves, and what
// they put there stays.
TEST_F(PickInstallTest, TheFoldersAreUsedAsOpenedWhateverTheirNamesLeadToMeanwhile) {
  fs::permissions(root_.Path(), fs::perms(0755));
  const fs::path apps = Host("/Applications");
  const fs::path privateFolder = Host("/Users/Shared/Private");
  Write("/Applications/Demo/app.txt", "payload");
  Write("/Users/Shared/Private/letter.txt", "dear diary");
  fs::permissions(privateFolder, fs::perms(0700));
  testsupport::ShareWithUnprivilegedGroup(apps);
  const std::string archive = Archive("extras.zip", {{"extra.txt", ZipEntry::File, "extra"}});
  const auto installation = Open("/Applications/Demo");
  ASSERT_TRUE(installation);
  auto beside = PickInstall::Place(*installation, "Demo", "_Choice");
  auto inside = PickInstall::Place(*installation, "", "_Option");
  ASSERT_TRUE(beside && inside);
  const auto exchange = [&](const std::string& name) {
    ASSERT_TRUE(testsupport::AsUnprivilegedUser([&] {
      return ::rename((apps / name).c_str(), (apps / (name + " moved")).c_str()) == 0 &&
             ::symlink(privateFolder.c_str(), (apps / name).c_str()) == 0;
    }));
  };

  exchange("Demo");
  ASSERT_TRUE(beside->Expand(archive, false));
  ASSERT_TRUE(inside->Expand(archive, false));
  exchange("Demo_Choice");
  EXPECT_EQ(beside->Merge(), std::vector<std::string>{});
  EXPECT_EQ(inside->Merge(), std::vector<std::string>{});

  EXPECT_EQ(Snapshot(privateFolder), (std::map<std::string, std::string>{{"letter.txt", "f 0644 dear diary"}}));
  const std::map<std::string, std::string> expected = {
      {"Demo", "l " + privateFolder.string()},
      {"Demo moved", "d 0755"},
      {"Demo moved/app.txt", "f 0644 payload"},
      {"Demo moved/extra.txt", "f 0644 extra"},
      {"Demo_Choice", "l " + privateFolder.string()},
      {"Demo_Choice moved", "d 0755"},  // emptied; its name was no longer the installer's to remove
  };
  EXPECT_EQ(Snapshot(apps), expected);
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
  Write("/Apps/Demo/app.txt", "payload");
  const auto installation = Open("/Apps/Demo");
  ASSERT_TRUE(installation);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::permissions(Temporary(), fs::perms(c.mode));
    ASSERT_EQ(::chown(Temporary().c_str(), c.owner, c.owner), 0);

    auto place = PickInstall::Place(*installation, "Docs", "_Option");
    ASSERT_TRUE(place);
    EXPECT_EQ(PickInstall::StoreAndExpand(archive, "docs.zip", *place), PickInstall::DownloadOutcome::NotStored);
    EXPECT_TRUE(fs::is_empty(Temporary()));
    EXPECT_FALSE(fs::exists(Host("/Apps/Demo/Docs")));
  }
}

TEST_F(PickInstallTest, ADownloadIsExpandedIntoItsFolderBesideWhatItHoldsAndRemovedAfterwards) {
  Write("/Apps/Demo/Docs/manual.txt", "manual");
  const std::string archive = ZipBytes({{"Docs/", ZipEntry::Folder, ""}, {"Docs/faq.txt", ZipEntry::File, "faq"}});

  // Items bearing the archive's name, or its name without the extension, beside the folder.
  Write("/Apps/docs.zip", "the user's file");
  Write("/Apps/docs/mine.txt", "the user's folder");
  const auto installation = Open("/Apps/Demo");
  ASSERT_TRUE(installation);
  const auto placed = [&](const std::string& target) {
    auto place = PickInstall::Place(*installation, target, "_Option");
    EXPECT_TRUE(place);
    return std::move(*place);
  };

  auto beside = placed("Demo");
  EXPECT_EQ(PickInstall::StoreAndExpand(archive, "docs.zip", beside), PickInstall::DownloadOutcome::Expanded);
  EXPECT_EQ(beside.Merge(), std::vector<std::string>{});
  EXPECT_EQ(testsupport::ReadFile(Host("/Apps/Demo/Docs/manual.txt")), "manual");
  EXPECT_EQ(testsupport::ReadFile(Host("/Apps/Demo/Docs/faq.txt")), "faq");
  EXPECT_EQ(testsupport::ReadFile(Host("/Apps/docs.zip")), "the user's file");
  EXPECT_EQ(testsupport::ReadFile(Host("/Apps/docs/mine.txt")), "the user's folder");
  EXPECT_TRUE(fs::is_empty(Temporary())) << "the stored archive is removed";

  auto into = placed("New");
  EXPECT_EQ(PickInstall::StoreAndExpand(std::string(10000, 'x'), "page.zip", into),
            PickInstall::DownloadOutcome::NotExpanded);
  EXPECT_TRUE(fs::is_empty(Temporary())) << "removed after a failed expansion too";
  // A URL ending in "/" names no file to store.
  EXPECT_EQ(PickInstall::StoreAndExpand(archive, "", into), PickInstall::DownloadOutcome::NotStored);
  EXPECT_EQ(testsupport::ReadFile(Host("/Apps/docs.zip")), "the user's file");
  EXPECT_EQ(testsupport::ReadFile(Host("/Apps/docs/mine.txt")), "the user's folder");
}

}  // namespace
