/*
 * Tests how SetupFiles turns a bundle's scrambled Data file and its TextData file into
 * InstallSettings. Most tests use BundleWriter to write a bundle into a temporary folder, may
 * damage or replace one resource, and call ReadData with the bundle's executable. Others feed
 * field strings straight to ParseSetupFiles, ApplyDataFields or ApplyTextDataFields. Data fields
 * are separated by "$|~" and text fields by "|#|", and a "|" inside a plain text becomes a line
 * break. Most tests start from a default InstallSettings, so equality with InstallSettings() shows
 * that a failed read changed nothing.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "setup/Scrambler.h"
#include "setup/SetupFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"
#include "tools/BundleWriter.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::SystemPath;
using testsupport::TempFolder;
using testsupport::WriteBytes;

// A bundle in a temporary folder and the executable item ReadData starts from.
struct Bundle {
  TempFolder temp;
  BundleWriter::WrittenBundle written;

  // The subfolder lets a test put the bundle below a folder of its choosing. A failed write is
  // reported with BundleWriter's error text.
  explicit Bundle(const BundleWriter::BundleContents& contents, const fs::path& subfolder = {}) {
    std::string error;
    fs::create_directories(temp.Path() / subfolder);
    EXPECT_TRUE(BundleWriter::Write(contents, temp.Path() / subfolder, written, error)) << error;
  }
  // Wrapped in an optional because ReadData takes one; NoBundleNoSettings passes nullopt directly.
  std::optional<fw::FolderItem> Executable() const { return fw::FolderItem(SystemPath(written.executable)); }
  fs::path Resource(std::string_view name) const { return written.resources / name; }
};

// Every position holds a text of its own, so a value that lands in the wrong setting shows.
BundleWriter::BundleContents DistinctContents() {
  BundleWriter::BundleContents contents;
  // Data positions 1 to 12 get "d1" to "d12". Positions 4, 6 and 9 are then replaced by
  // pixels,width,height triples, so their three parts can be told apart.
  for (int n = 1; n <= 12; ++n) contents.dataFields[n] = "d" + std::to_string(n);
  contents.dataFields[4] = "LOGO,41,42";
  contents.dataFields[6] = "PICTURE,61,62";
  contents.dataFields[9] = "BACKGROUND,91,92";
  // Text position 30 lies past the last one read, so no setting should hold its text. Positions 1,
  // 5, 6 and 28 use "|" to test line breaks and label splitting, and only position 27 is marked to
  // be stored as HTML.
  for (int n = 1; n <= 29; ++n) contents.textFields[n] = "t" + std::to_string(n);
  contents.textFields[1] = "agreement|line 2";
  contents.textFields[5] = "info|line 2";
  contents.textFields[6] = "L0|L1|L2";
  contents.textFields[27] = "<HTML>pre-install notes</HTML>";
  contents.htmlTextFields.insert(27);
  contents.textFields[28] = "release|notes";
  contents.textFields[30] = "beyond the last position";
  return contents;
}

TEST(SetupFiles, EveryPositionLandsInItsSetting) {
  Bundle bundle(DistinctContents());
  InstallSettings s;
  ASSERT_TRUE(SetupFiles::ReadData(bundle.Executable(), s));

  EXPECT_FALSE(s.fApplicationFolder);  // "d2" is not "1"
  EXPECT_EQ(s.fExecuteAfterName, "d3");
  EXPECT_EQ(s.fLogoPixelStr, "LOGO");
  EXPECT_EQ(s.fLogoWidth, 41);
  EXPECT_EQ(s.fLogoHeight, 42);
  EXPECT_EQ(s.fPicturePixelStr, "PICTURE");
  EXPECT_EQ(s.fPictureWidth, 61);
  EXPECT_EQ(s.fPictureHeight, 62);
  EXPECT_FALSE(s.fPromptToReplace);
  EXPECT_EQ(s.fExecuteBeforeName, "d8");
  EXPECT_EQ(s.fBackgroundPixelStr, "BACKGROUND");
  EXPECT_EQ(s.fBackgroundWidth, 91);
  EXPECT_EQ(s.fBackgroundHeight, 92);
  EXPECT_FALSE(s.fCenterMessage);

  EXPECT_EQ(s.fAgreement, "agreement\nline 2");
  EXPECT_EQ(s.fMessage, "t2");
  EXPECT_EQ(s.fURLActual, "t3");
  EXPECT_EQ(s.fURLDisplayed, "t4");
  EXPECT_EQ(s.fInfo, "info\nline 2");
  EXPECT_EQ(s.fLabels, (std::vector<std::string>{"L0", "L1", "L2"}));
  // Label gives the label at an index, and an empty string outside 0 to size-1, as the indices 3
  // and -1 show.
  EXPECT_EQ(s.Label(0), "L0");
  EXPECT_EQ(s.Label(2), "L2");
  EXPECT_EQ(s.Label(3), "");
  EXPECT_EQ(s.Label(-1), "");
  EXPECT_EQ(s.fTargetFolder, "t7");
  EXPECT_EQ(s.fCopyright, "t8");
  EXPECT_EQ(s.fWindowTitle, "t9");
  EXPECT_FALSE(s.fInstallationPatch);
  EXPECT_EQ(s.fInstallChoices, "t22");
  EXPECT_EQ(s.fInstallOptions, "t23");
  EXPECT_EQ(s.fMinOS, "t24");
  EXPECT_EQ(s.fMinRAM, "t25");
  EXPECT_EQ(s.fCompletionURL, "t26");
  // Position 27 was stored as HTML and comes back as its text, markup included.
  EXPECT_EQ(s.fPreInstallNotes, "<HTML>pre-install notes</HTML>");
  EXPECT_EQ(s.fPostInstallNotes, "release\nnotes");
  EXPECT_EQ(s.fPostCopy, "t29");
}

TEST(SetupFiles, EachFlagReadsItsOwnPosition) {
  struct Flag {
    bool data;
    int position;
    bool InstallSettings::*setting;
  };
  const std::vector<Flag> flags = {
      {true, 2, &InstallSettings::fApplicationFolder},
      {true, 7, &InstallSettings::fPromptToReplace},
      {true, 11, &InstallSettings::fCenterMessage},
      {false, 13, &InstallSettings::fInstallationPatch},
  };
  for (const Flag& flag : flags) {
    SCOPED_TRACE("position " + std::to_string(flag.position));
    // Only the flag under test is set to "1". The other flag positions keep their "dN" or "tN"
    // texts, which do not count as set.
    BundleWriter::BundleContents contents = DistinctContents();
    (flag.data ? contents.dataFields : contents.textFields)[flag.position] = "1";
    Bundle bundle(contents);
    InstallSettings s;
    ASSERT_TRUE(SetupFiles::ReadData(bundle.Executable(), s));
    // The copy of s has all four flags cleared and then only the one under test set. The
    // comparison therefore checks just that this flag is true and the other three stayed false;
    // for position 7, only fPromptToReplace may be true.
    InstallSettings expected = s;
    expected.fApplicationFolder = expected.fPromptToReplace = expected.fCenterMessage = false;
    expected.fInstallationPatch = false;
    expected.*flag.setting = true;
    EXPECT_EQ(s, expected);
  }
}

TEST(SetupFiles, MissingEmptyOrUnreadableDataChangesNothing) {
  const auto setups = std::vector<std::pair<std::string, void (*)(const Bundle&)>>{
      {"missing", [](const Bundle& b) { fs::remove(b.Resource("Data")); }},
      {"empty", [](const Bundle& b) { WriteBytes(b.Resource("Data"), ""); }},
      {"a folder",
       [](const Bundle& b) {
         fs::remove(b.Resource("Data"));
         fs::create_directory(b.Resource("Data"));
       }},
      {"no Resources folder", [](const Bundle& b) { fs::remove_all(b.written.resources); }},
  };
  for (const auto& [what, damage] : setups) {
    SCOPED_TRACE(what);
    Bundle bundle(DistinctContents());
    // ReadData must return false and leave s equal to a default InstallSettings. So even a
    // TextData that is still present is not applied when Data cannot be read.
    damage(bundle);
    InstallSettings s;
    EXPECT_FALSE(SetupFiles::ReadData(bundle.Executable(), s));
    EXPECT_EQ(s, InstallSettings());
  }
}

TEST(SetupFiles, DataThatCannotBeReadCountsAsMissing) {
  Bundle bundle(DistinctContents());
  // All but Data is open to the unprivileged user, so Data's own mode is what stops the read.
  fs::permissions(bundle.temp.Path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(bundle.Resource("Data"), fs::perms::none);
  EXPECT_TRUE(testsupport::AsUnprivilegedUser([&bundle] {
    InstallSettings s;
    return std::ifstream(bundle.Resource("TextData")).good() && !SetupFiles::ReadData(bundle.Executable(), s) &&
           s == InstallSettings();
  }));
}

// "Data" and "TextData" as the installer builder writes them, made once by hand outside this
// project with the format's scrambler offsets (61 at even positions, 113 at odd ones).
TEST(SetupFiles, FilesMadeByHandDecodeToKnownSettings) {
  const fs::path folder = VORNEL_HANDMADE_SETUP_FILES;
  InstallSettings s;
  // ParseSetupFiles takes the two files' bytes directly, with no bundle involved. Settings left
  // out of expected keep their defaults, so the equality also catches a value written to a setting
  // the files do not fill.
  ASSERT_TRUE(SetupFiles::ParseSetupFiles(ReadFile(folder / "Data"), ReadFile(folder / "TextData"), s));
  InstallSettings expected;
  expected.fApplicationFolder = true;
  expected.fExecuteAfterName = "Caf\xC3\xA9 \xE2\x82\xAC.app";
  expected.fLogoPixelStr = "FF0000";
  expected.fLogoWidth = 2;
  expected.fLogoHeight = 3;
  expected.fPicturePixelStr = "00FF00";
  expected.fPromptToReplace = true;
  expected.fExecuteBeforeName = "Before.app";
  expected.fBackgroundPixelStr = "0000FF";
  expected.fBackgroundWidth = 4;
  expected.fBackgroundHeight = 5;
  expected.fCenterMessage = true;
  expected.fAgreement = "Agreement\nline 2";
  expected.fMessage = "Welcome";
  expected.fURLActual = "http://example.com/";
  expected.fURLDisplayed = "Example";
  expected.fInfo = "Info";
  expected.fLabels = {"Leave", "Go"};
  expected.fTargetFolder = "/Applications/Product";
  expected.fCopyright = "\xC2\xA9 2026 Example";
  expected.fWindowTitle = "Product Installer";
  expected.fInstallationPatch = true;
  expected.fInstallChoices = "choices";
  expected.fInstallOptions = "options";
  expected.fMinOS = "MacOS11.0";
  expected.fMinRAM = "2GB";
  expected.fCompletionURL = "http://example.com/done";
  expected.fPreInstallNotes = "<HTML>\xC3\xA9</HTML>";
  expected.fPostInstallNotes = "Notes\nend";
  expected.fPostCopy = "post copy";
  EXPECT_EQ(s, expected);
}

TEST(SetupFiles, NoBundleNoSettings) {
  InstallSettings s;
  EXPECT_FALSE(SetupFiles::ReadData(std::nullopt, s));
  // /usr/bin/env is an executable outside any bundle, so ReadData fails for it just as it does for
  // nullopt.
  EXPECT_FALSE(SetupFiles::ReadData(fw::FolderItem("/usr/bin/env"), s));
  EXPECT_EQ(s, InstallSettings());
}

TEST(SetupFiles, MissingTextDataGivesEmptyTextSettings) {
  Bundle bundle(DistinctContents());
  fs::remove(bundle.Resource("TextData"));
  InstallSettings s;
  // The stale values show that a missing TextData empties the text settings instead of leaving old
  // ones. Data's fields, such as "d3" at position 3, are still read, and ReadData still succeeds.
  s.fMessage = "stale";
  s.fLabels = {"stale"};
  ASSERT_TRUE(SetupFiles::ReadData(bundle.Executable(), s));
  EXPECT_EQ(s.fExecuteAfterName, "d3");
  EXPECT_EQ(s.fMessage, "");
  EXPECT_EQ(s.fAgreement, "");
  EXPECT_TRUE(s.fLabels.empty());
  EXPECT_EQ(s.Label(1), "");
  EXPECT_FALSE(s.fInstallationPatch);
}

TEST(SetupFiles, BundleBelowAFolderNamedLikeContents) {
  // The bundle lies in a folder whose name begins with "Contents"; reading must still succeed and
  // find the bundle's own TextData.
  Bundle bundle(DistinctContents(), "Contents Backup");
  InstallSettings s;
  ASSERT_TRUE(SetupFiles::ReadData(bundle.Executable(), s));
  EXPECT_EQ(s.fMessage, "t2");
}

TEST(SetupFiles, ByteOrderMarkBeforeTheSetupTextIsSkipped) {
  Bundle bundle(DistinctContents());
  // TextData is replaced by a UTF-8 byte order mark and two fields. The mark is dropped, so the
  // first field reads "agreement" with no extra bytes in front.
  WriteBytes(bundle.Resource("TextData"),
             "\xEF\xBB\xBF"
             "agreement|#|message");
  InstallSettings s;
  ASSERT_TRUE(SetupFiles::ReadData(bundle.Executable(), s));
  EXPECT_EQ(s.fAgreement, "agreement");
  EXPECT_EQ(s.fMessage, "message");
}

TEST(SetupFiles, SetupDataIsMacRomanText) {
  // 0x8E is "é" and 0xDB the euro sign in MacRoman.
  InstallSettings s;
  // An empty TextData still lets ParseSetupFiles succeed. Field 2 "1" sets fApplicationFolder, and
  // field 3 is converted from MacRoman to UTF-8.
  ASSERT_TRUE(SetupFiles::ParseSetupFiles(ViewConst::Encrypt("x$|~1$|~Caf\x8E \xDB"), "", s));
  EXPECT_TRUE(s.fApplicationFolder);
  EXPECT_EQ(s.fExecuteAfterName, "Café €");
}

TEST(SetupFiles, DataFieldConversions) {
  struct Case {
    std::string data;
    InstallSettings expected;
  };
  // with builds an expected InstallSettings from defaults and a lambda that sets only the settings
  // a case should change.
  const auto with = [](auto change) {
    InstallSettings s;
    change(s);
    return s;
  };
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // A flag takes exactly "1": spaces around the separator or the value, a leading zero, or "true"
  // all leave every setting at its default. The logo field at position 4 splits on commas into
  // pixels, width and height, and a field without commas is all pixels. Sizes drop their fraction
  // toward zero (12.9 to 12, -4.5 to -4), allow leading spaces, and ignore trailing text or a
  // fourth part. They accept exponents (1e3 to 1000) and clamp too-large values, including 1e999,
  // to kMax. They stay at the default for inf, nan or 1e-999. An empty pixel part still lets the
  // sizes be read.
  const std::vector<Case> cases = {
      {"a$|~1$|~after", with([](InstallSettings& s) {
         s.fApplicationFolder = true;
         s.fExecuteAfterName = "after";
       })},
      {"$| ~ 1", InstallSettings()},
      {"$|~1 ", InstallSettings()},
      {"$|~ 1", InstallSettings()},
      {"$|~01", InstallSettings()},
      {"$|~true", InstallSettings()},
      {"$|~$|~$|~px,12.9,7", with([](InstallSettings& s) {
         s.fLogoPixelStr = "px";
         s.fLogoWidth = 12;
         s.fLogoHeight = 7;
       })},
      {"$|~$|~$|~pixels only", with([](InstallSettings& s) { s.fLogoPixelStr = "pixels only"; })},
      {"$|~$|~$|~p, 3px,-4.5,extra", with([](InstallSettings& s) {
         s.fLogoPixelStr = "p";
         s.fLogoWidth = 3;
         s.fLogoHeight = -4;
       })},
      {"$|~$|~$|~p,1e3,99999999999999999999999", with([](InstallSettings& s) {
         s.fLogoPixelStr = "p";
         s.fLogoWidth = 1000;
         s.fLogoHeight = kMax;
       })},
      {"$|~$|~$|~p,inf,nan", with([](InstallSettings& s) { s.fLogoPixelStr = "p"; })},
      {"$|~$|~$|~p,1e-999,1e999", with([](InstallSettings& s) {
         s.fLogoPixelStr = "p";
         s.fLogoHeight = kMax;
       })},
      {"$|~$|~$|~,5,6", with([](InstallSettings& s) {
         s.fLogoWidth = 5;
         s.fLogoHeight = 6;
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    InstallSettings s;
    SetupFiles::ApplyDataFields(c.data, s);
    EXPECT_EQ(s, c.expected);
  }
}

TEST(SetupFiles, LabelTable) {
  struct Case {
    std::string field;
    std::vector<std::string> labels;
  };
  // many is 40 numbered labels, each ended by "|"; first27 is what should survive.
  std::string many;
  std::vector<std::string> first27;
  for (int n = 0; n < 40; ++n) {
    const std::string label = std::to_string(n);
    many += label + "|";
    if (n < 27) first27.push_back(label);
  }
  const std::vector<Case> cases = {
      {"", {}},        {"Leave|Quit", {"Leave", "Quit"}}, {"||Go", {"", "", "Go"}}, {" |x", {" ", "x"}},
      {many, first27},  // the installer reads labels 0 to 26 only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    InstallSettings s;
    // Five "|#|" separators put the field at text position 6, the labels. Splitting on "|" keeps
    // empty and blank labels, and an empty field gives no labels at all.
    SetupFiles::ApplyTextDataFields("|#||#||#||#||#|" + c.field, s);
    EXPECT_EQ(s.fLabels, c.labels);
  }
}

}  // namespace
