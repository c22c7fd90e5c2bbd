/*
 * Tests applying an installation patch. A staging folder beside the installed product holds items
 * that replace or add installed items, and items whose names carry a "*Delete*" marker remove
 * them; the staging folder is then removed. The fixture drives a test clock that moves three ticks
 * per wait, so the ticks spent show how many removal waits ran. Each case builds both folders from
 * name-to-bytes maps with Make, scripts one Return per expected message, calls
 * ApplyInstallationPatch and compares the whole installed tree from Installed. A last test checks
 * the marker parsing and the mapping from staging path to installed path on their own.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/base/TestHooks.h"
#include "framework/files/FolderItem.h"
#include "install/PatchStaging.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/Unprivileged.h"
#include "tests/window/InstallerTest.h"

namespace {

namespace fs = std::filesystem;
using installtest::Messages;
using testsupport::ReadFile;

const std::string kInstalled = "/Applications/Product";
// The staging folder sits beside the installed one, under its name plus "Patch";
// InstalledFolderPath strips that suffix off again, as the last test checks.
const std::string kStaging = kInstalled + "Patch";
// Make and Installed both read this value as a folder, so no file in a case may hold exactly these
// bytes.
constexpr const char* kFolder = "/";  // an item that is a folder, in place of a file's bytes
// Ticks one removal wait spends on the test clock, which is forty of the clock's three-tick waits.
constexpr int64_t kTicksBetweenRemovals = 120;

// The staging folder's removal waits on a test clock.
class InstallationPatch : public installtest::InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    // The first function reads the clock and the second stands in for a wait, moving the clock on
    // three ticks, so every wait passes at once.
    fw::SetTestClock([this] { return ticks_; }, [this] { ticks_ += 3; });
    // The window's target is the staging folder, as a patch run leaves it; the main test checks it
    // is unchanged afterwards.
    Window().fTargetFolder = kStaging;
  }

  // Files (bytes) and folders (kFolder) below `folder`.
  void Make(const std::string& folder, const std::map<std::string, std::string>& items) const {
    // create_directories makes every missing parent, so a file may come before its folder's own
    // entry and no order of items matters.
    for (const auto& [path, bytes] : items) {
      const fs::path host = Host(folder + "/" + path);
      if (bytes == kFolder) {
        fs::create_directories(host);
      } else {
        fs::create_directories(host.parent_path());
        testsupport::WriteBytes(host, bytes);
      }
    }
  }
  // The installed folder as names and bytes, folders as kFolder.
  std::map<std::string, std::string> Installed() const {
    std::map<std::string, std::string> items;
    // With no installed folder, the result is an empty map instead of an iterator error.
    if (!fs::exists(Host(kInstalled))) return items;
    // Keys are paths relative to the installed folder, such as "Contents/MacOS/Tool". Folders get
    // entries of their own, which is why every expectation lists each folder.
    for (auto it = fs::recursive_directory_iterator(Host(kInstalled)); it != fs::recursive_directory_iterator(); ++it)
      items[it->path().lexically_relative(Host(kInstalled)).string()] = it->is_directory() ? kFolder : ReadFile(*it);
    return items;
  }

  int64_t ticks_ = 0;
};

struct PatchCase {
  std::string name;
  std::map<std::string, std::string> installed;
  std::map<std::string, std::string> staging;
  std::map<std::string, std::string> after;  // the whole installed folder afterwards
  std::vector<std::string> messages;
  // Runs after both folders are made and before the patch is applied; most cases leave it empty.
  std::function<void()> prepare = {};
};

TEST_F(InstallationPatch, StagingItemsReplaceAddAndDeleteInstalledItems) {
  const std::map<std::string, std::string> product = {
      {"keep.txt", "keep"}, {"Contents/MacOS/Tool", "tool v1"}, {"Contents/Resources/Old/x", "x"}};
  // Adds the product's items and its four folders to `more`. Insert and emplace leave keys already
  // in `more` alone, so an entry passed in wins: with({{"Data", "now a file"}}) keeps "Data" as a
  // file.
  const auto with = [&product](std::map<std::string, std::string> more) {
    more.insert(product.begin(), product.end());
    more.emplace("Contents", kFolder);
    more.emplace("Contents/MacOS", kFolder);
    more.emplace("Contents/Resources", kFolder);
    more.emplace("Contents/Resources/Old", kFolder);
    return more;
  };
  const std::vector<PatchCase> cases = {
      {"an empty staging folder changes nothing", product, {}, with({}), {}},
      {"a file replaces the installed one", product, {{"Contents/MacOS/Tool", "tool v2"}},
       [&] {
         auto after = with({});
         after["Contents/MacOS/Tool"] = "tool v2";
         return after;
       }(),
       {}},
      {"a file gets its missing parents", product, {{"New/Deep/file.txt", "new"}, {"Empty/Deeper", kFolder}},
       with({{"New", kFolder}, {"New/Deep", kFolder}, {"New/Deep/file.txt", "new"}}), {}},
      {"a file replaces a folder with contents", with({{"Data/inside.txt", "i"}, {"Data", kFolder}}),
       {{"Data", "now a file"}}, with({{"Data", "now a file"}}), {}},
      {"a marked file removes the installed file", with({{"old.txt", "old"}, {"ab*Delete*.txt", "twice"}}),
       {{"old*DELETE*.txt", ""}, {"a*delete*b*Delete*.txt", ""}}, with({}), {}},
      {"a marked file below the top removes the file at the same place, not one of its name at the top",
       with({{"old.txt", "top"}, {"Contents/old.txt", "inner"}}), {{"Contents/old*Delete*.txt", ""}},
       with({{"old.txt", "top"}}), {}},
      {"a marked file that names a folder with contents removes nothing",
       with({{"Busy", kFolder}, {"Busy/f", "f"}}), {{"Busy*Delete*", ""}}, with({{"Busy", kFolder}, {"Busy/f", "f"}}),
       {}},
      {"a marked folder at the top removes the installed folder whatever it holds",
       with({{"Plugins", kFolder}, {"Plugins/a.plugin/p", "p"}, {"Plugins/a.plugin", kFolder}}),
       {{"*Delete*Plugins/ignored.txt", "i"}}, with({}), {}},
      {"a marked folder below the top removes the folder at the same place", product,
       {{"Contents/Resources/Old*Delete*", kFolder}, {"Contents/MacOS/Tool", "tool v2"}},
       [&] {
         // Start from the product, take out the marked folder and the file it held, then put in
         // the replaced tool.
         auto after = with({});
         after.erase("Contents/Resources/Old");
         after.erase("Contents/Resources/Old/x");
         after["Contents/MacOS/Tool"] = "tool v2";
         return after;
       }(),
       {}},
      {"leading-dot files are skipped, leading-dot folders walked", with({{".hidden", "installed"}}),
       {{".DS_Store", "meta"}, {"*Delete*.hidden", ""}, {".config/settings", "s"}},
       with({{".hidden", "installed"}, {".config", kFolder}, {".config/settings", "s"}}), {}},
      {"an invisible file is skipped", product, {{"invisible.txt", "i"}, {"visible.txt", "v"}},
       with({{"visible.txt", "v"}}), {},
       [this] { fw::FolderItem(kStaging + "/invisible.txt").SetVisible(false); }},
      {"a file inside a bundle that is not installed fails", product,
       {{"New.app/readme", "r"}, {"later.txt", "l"}}, with({{"later.txt", "l"}}),
       {"Patch Failed: " + kInstalled + "/New.app/readme"}},
      // Without the marker these names would reach the installed folder itself or its parent.
      {"a marked name that leaves nothing, \".\" or \"..\" is skipped", product,
       {{"*Delete*", kFolder}, {"..*Delete*", kFolder}, {".*Delete*", kFolder}, {"Contents/*delete*", ""}},
       with({}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from an empty Applications folder, so no case sees another's leftovers.
    fs::remove_all(Host("/Applications"));
    Make(kInstalled, c.installed);
    fs::create_directories(Host(kStaging));
    Make(kStaging, c.staging);
    if (c.prepare) c.prepare();
    // ticks_ keeps growing across cases, so the removal's cost is measured from this point.
    const int64_t before = ticks_;
    testsupport::ScriptedUser user;
    // One Return per expected message dismisses each message box; a case expecting none scripts
    // nothing.
    for (size_t i = 0; i < c.messages.size(); ++i) user.Return();

    Window().ApplyInstallationPatch();

    EXPECT_EQ(Messages(user), c.messages);
    EXPECT_EQ(Installed(), c.after);
    // The staging folder must be gone after exactly one removal wait, while its parent folder
    // stays.
    EXPECT_FALSE(fs::exists(Host(kStaging)));
    EXPECT_EQ(ticks_ - before, kTicksBetweenRemovals) << "removed after the first two-second wait";
    EXPECT_TRUE(fs::exists(Host("/Applications")));
    EXPECT_EQ(Window().fTargetFolder, kStaging);
  }
}

TEST_F(InstallationPatch, NothingUnpackedShowsPatchNotFound) {
  Make(kInstalled, {{"keep.txt", "keep"}});
  testsupport::ScriptedUser user;
  user.Return();
  // No staging folder was made, so the patch reports it missing, touches nothing and never waits:
  // the clock stays at zero.
  Window().ApplyInstallationPatch();
  EXPECT_EQ(Messages(user),
            (std::vector<std::string>{"Patch Not Found\n\nPatch folder not created at specified location."}));
  EXPECT_EQ(Installed(), (std::map<std::string, std::string>{{"keep.txt", "keep"}}));
  EXPECT_EQ(ticks_, 0);
}

// The user may empty a staging folder in a folder he may not write, but not remove it: the
// removal gives up after its tries instead of waiting for ever, and leaves it closed to others.
TEST_F(InstallationPatch, AStagingFolderThatResistsRemovalIsLeftAfterItsTries) {
  constexpr uid_t kNobody = 65534;
  Make(kInstalled, {{"keep.txt", "old"}});
  Make(kStaging, {{"keep.txt", "new"}});
  // Giving the folders and files to kNobody lets the unprivileged run replace keep.txt and empty
  // the staging folder. The Applications folder above stays the test's, so the staging folder
  // itself cannot be removed.
  for (const auto& path : {kInstalled, kInstalled + "/keep.txt", kStaging, kStaging + "/keep.txt"})
    ASSERT_EQ(::chown(Host(path).c_str(), kNobody, kNobody), 0);
  // The unprivileged user must be able to enter the host root to reach any of these paths.
  fs::permissions(root_.Path(), fs::perms(0755));
  MorvexWindow& window = Window();
  const int64_t& ticks = ticks_;
  EXPECT_TRUE(testsupport::AsUnprivilegedUser([&window, &ticks] {
    window.ApplyInstallationPatch();
    // Five tries, each spending one removal wait, and no more.
    return ticks == 5 * kTicksBetweenRemovals;
  }));
  // The patch still applied: the new bytes are installed and the staging folder is left, empty.
  EXPECT_EQ(ReadFile(Host(kInstalled + "/keep.txt")), "new");
  EXPECT_TRUE(fs::is_directory(Host(kStaging)));
  EXPECT_TRUE(fs::is_empty(Host(kStaging)));
  EXPECT_EQ(fs::status(Host(kStaging)).permissions() & (fs::perms::group_write | fs::perms::others_write),
            fs::perms::none)
      << "what is left is not opened to other users";
}

TEST(PatchStagingNames, TheMarkerIsTakenOutOnceInAnyLetterCase) {
  struct Case {
    std::string name, installed;
    bool marked;
  };
  // The marker is "*Delete*" in any letter case, and only its first occurrence goes.
  // "a*delete*b*Delete*" keeps the second, a name without the closing star is unmarked, and the
  // bare marker leaves an empty name.
  const std::vector<Case> cases = {
      {"plain.txt", "plain.txt", false},      {"old*Delete*.txt", "old.txt", true},
      {"*DELETE*old", "old", true},           {"a*delete*b*Delete*", "ab*Delete*", true},
      {"Ünï*dElEtE*cödé", "Ünïcödé", true},   {"*Delete", "*Delete", false},
      {"*Delete*", "", true},
  };
  for (const auto& c : cases) {
    const auto got = PatchStaging::NameWithoutMarker(c.name);
    EXPECT_EQ(got.name, c.installed) << c.name;
    EXPECT_EQ(got.marked, c.marked) << c.name;
  }
  // A path ending in "Patch" maps to the same path without it; one without the suffix maps to its
  // parent folder.
  EXPECT_EQ(PatchStaging::InstalledFolderPath("/Applications/FooPatch"), "/Applications/Foo");
  EXPECT_EQ(PatchStaging::InstalledFolderPath("/Applications/Fooé"), "/Applications");
}

}  // namespace
