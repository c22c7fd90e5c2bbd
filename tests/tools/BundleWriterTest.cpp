/*
 * Tests BundleWriter, which lays out an installer bundle from a BundleContents; BundleDescription,
 * which parses a text description into one; and the make-bundle program built on them. Each test
 * writes into a TempFolder and reads the result back with the installer's own readers (SetupFiles,
 * SetupText, ExpandZipArchive, PropertyList). The checks therefore hold the writer to what the
 * installer reads.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/PropertyList.h"
#include "framework/files/ZipExpansion.h"
#include "library/Fields.h"
#include "setup/Scrambler.h"
#include "setup/SetupFiles.h"
#include "setup/SetupText.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/TempFolder.h"
#include "tools/BundleDescription.h"
#include "tools/BundleWriter.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteBytes;

TEST(BundleWriter, FileContents) {
  BundleWriter::BundleContents contents;
  // Data fields are joined with "$|~" from field 1 on, unnumbered ones included: field 1 empty,
  // then "1", an empty field 3, and then the MacRoman form of field 4.
  contents.dataFields = {{2, "1"}, {4, "Café €"}};
  contents.textFields = {{1, "Hi"}, {3, "three"}};
  // Only field 1 is marked HTML, so "Hi" is written in the $HTML$ hex form while field 3 stays
  // plain, and the empty field 2 sits between two "|#|" separators.
  contents.htmlTextFields = {1};

  std::string data = BundleWriter::DataFileContent(contents);
  // The data file is stored encrypted; decrypting it here exposes the joined text.
  ViewConst::DecryptStr(data);
  EXPECT_EQ(data, "$|~1$|~$|~Caf\x8E \xDB");  // MacRoman
  EXPECT_EQ(BundleWriter::TextDataFileContent(contents), "$HTML$48006900|#||#|three");

  const std::string text = "<HTML>\U0001F600 é</HTML>";
  EXPECT_EQ(BundleWriter::HexForm("A\U0001F600"), "$HTML$41003DD800DE");
  // The round trip through the installer's reader restores the HTML text, including a character
  // outside the basic plane.
  EXPECT_EQ(SetupText::ReadPlainOrHtmlText(BundleWriter::HexForm(text)), text);
  // Empty contents give an empty data file, compared here without decrypting.
  EXPECT_EQ(BundleWriter::DataFileContent(BundleWriter::BundleContents()), "");
}

TEST(BundleWriter, WritesTheBundleLayout) {
  TempFolder temp;
  WriteBytes(temp.Path() / "installer", "#!/bin/sh\n");
  WriteBytes(temp.Path() / "payload", "zip bytes");
  BundleWriter::BundleContents contents;
  contents.appName = "My Setup";
  contents.executable = temp.Path() / "installer";
  contents.dataFields = {{3, "after"}};
  contents.textFields = {{2, "message"}};
  // An extra file has a name and either inline content or a source path to copy; both kinds land
  // in Resources under their names.
  contents.extraFiles = {{"Data2", "", temp.Path() / "payload"}, {"Notes", "inline", {}}};

  BundleWriter::WrittenBundle written;
  std::string error;
  ASSERT_TRUE(BundleWriter::Write(contents, temp.Path(), written, error)) << error;
  // The bundle takes the app name plus ".app", and the executable keeps its file name under
  // Contents/MacOS.
  EXPECT_EQ(written.bundle, temp.Path() / "My Setup.app");
  EXPECT_EQ(written.executable, temp.Path() / "My Setup.app/Contents/MacOS/installer");
  EXPECT_EQ(ReadFile(written.executable), "#!/bin/sh\n");
  EXPECT_NE(fs::status(written.executable).permissions() & fs::perms::owner_exec, fs::perms::none);
  // Data field 3 alone still writes two leading separators, one each for the empty fields 1 and 2.
  EXPECT_EQ(ReadFile(written.resources / "Data"), ViewConst::Encrypt("$|~$|~after"));
  EXPECT_EQ(ReadFile(written.resources / "TextData"), "|#|message");
  EXPECT_EQ(ReadFile(written.resources / "Data2"), "zip bytes");
  EXPECT_EQ(ReadFile(written.resources / "Notes"), "inline");

  // Writing again replaces the bundle instead of mixing old and new files.
  contents.extraFiles.clear();
  ASSERT_TRUE(BundleWriter::Write(contents, temp.Path(), written, error)) << error;
  EXPECT_FALSE(fs::exists(written.resources / "Notes"));
}

TEST(BundleWriter, SplitsThePayloadIntoPartsInAndBesideTheBundle) {
  TempFolder temp;
  // A stale numbered part from an earlier split must be removed, while Data#Notes, whose suffix is
  // not a number, must stay.
  WriteBytes(temp.Path() / "Data#3", "a part of an earlier split");
  WriteBytes(temp.Path() / "Data#Notes", "not a part");
  BundleWriter::BundleContents contents;
  contents.extraFiles = {{"Data2", "0123456789", {}}};
  // Ten bytes in three parts: three bytes each, with the last part taking the remainder ("6789").
  // The first part stays in Resources as Data#1; the others go beside the bundle, the last one
  // named Data#End.
  contents.payloadParts = 3;
  BundleWriter::WrittenBundle written;
  std::string error;
  ASSERT_TRUE(BundleWriter::Write(contents, temp.Path(), written, error)) << error;
  EXPECT_EQ(ReadFile(written.resources / "Data#1"), "012");
  EXPECT_EQ(ReadFile(temp.Path() / "Data#2"), "345");
  EXPECT_EQ(ReadFile(temp.Path() / "Data#End"), "6789");
  EXPECT_FALSE(fs::exists(written.resources / "Data2"));
  EXPECT_FALSE(fs::exists(temp.Path() / "Data#3"));
  EXPECT_TRUE(fs::exists(temp.Path() / "Data#Notes"));

  contents.extraFiles.clear();
  EXPECT_FALSE(BundleWriter::Write(contents, temp.Path(), written, error));  // nothing to split
  // A single part, a negative count and 1001 parts are all refused.
  for (const int parts : {1, -2, 1001}) {
    contents.payloadParts = parts;
    EXPECT_FALSE(BundleWriter::Write(contents, temp.Path(), written, error)) << parts;
  }
}

TEST(BundleWriter, RefusesContentsThatWouldWriteAWrongBundle) {
  struct Case {
    std::string what;
    void (*change)(BundleWriter::BundleContents&);
  };
  // Each case starts from default contents with one change; Write must refuse it and give a
  // reason.
  const Case cases[] = {
      {"app name with a slash", [](BundleWriter::BundleContents& s) { s.appName = "a/b"; }},
      {"empty app name", [](BundleWriter::BundleContents& s) { s.appName = ""; }},
      {"resource outside Resources",
       [](BundleWriter::BundleContents& s) {
         // A resource named ".." would land outside Resources.
         s.extraFiles = {{"..", "x", {}}};
       }},
      {"data separator in a field", [](BundleWriter::BundleContents& s) { s.dataFields[1] = "a$|~b"; }},
      {"text separator in a field", [](BundleWriter::BundleContents& s) { s.textFields[2] = "a|#|b"; }},
      {"text field ending in part of its separator",
       [](BundleWriter::BundleContents& s) {
         // Joined, "a|#" + "|#|" + "b" gives "a|#|#|b", whose first separator starts at index 1,
         // so it would read back as "a" and "#|b".
         s.textFields = {{1, "a|#"}, {2, "b"}};
       }},
      {"data field whose MacRoman form holds the separator",
       [](BundleWriter::BundleContents& s) {
         // The character between "|" and "~" is lost in the MacRoman form, which then holds "$|~".
         s.dataFields = {{3, "a$|\u4E00~b"}, {4, "c"}};
       }},
      {"byte-order mark the reader skips", [](BundleWriter::BundleContents& s) { s.textFields[1] = "\xEF\xBB\xBFx"; }},
      {"field number 0", [](BundleWriter::BundleContents& s) { s.textFields[0] = "x"; }},
      {"comma in a choice caption",
       [](BundleWriter::BundleContents& s) {
         // Choice and option entries are written separated by commas and bars (see the list test
         // below), so a comma in a caption or a bar in a tooltip would shift the entries.
         s.choices = {{"a,b", "a.zip", "T", "", {}}};
       }},
      {"bar in an option tooltip",
       [](BundleWriter::BundleContents& s) {
         s.options = {{"a", "a.zip", "T", "x|y", {}}};
       }},
      {"choice list given twice",
       [](BundleWriter::BundleContents& s) {
         // Text field 22 holds the choice list, so setting it alongside `choices` gives the list
         // twice.
         s.textFields[22] = "A,a.zip";
         s.choices = {{"B", "b.zip", "T", "", {}}};
       }},
      {"archive named outside Resources",
       [](BundleWriter::BundleContents& s) {
         // The archive name "sub/.." resolves outside Resources.
         s.options = {{"a", "sub/..", "T", "", fs::temp_directory_path()}};
       }},
  };
  TempFolder temp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BundleWriter::BundleContents contents;
    c.change(contents);
    BundleWriter::WrittenBundle written;
    std::string error;
    EXPECT_FALSE(BundleWriter::Write(contents, temp.Path(), written, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(BundleWriter, EveryFieldReadsBackInItsPlace) {
  // Fields that start or end in parts of their file's separator without forming it.
  BundleWriter::BundleContents contents;
  // Joined naively, "$|" and "~" give "$|$|~~"; a reader that takes the first separator at index 2
  // gets back "$|" and "~", and every other field here must survive in the same way.
  contents.dataFields = {{1, "$|"}, {2, "~"}, {3, "|~after$"}, {5, "$$||~~"}, {8, "before$|"}, {9, "~\xC3\xA9"}};
  contents.textFields = {{1, "a|"}, {2, "#|b"}, {3, "|"}, {4, "#"}, {5, "##||"}, {6, "L0||L2|"}, {9, "#|title"}};
  TempFolder temp;
  BundleWriter::WrittenBundle written;
  std::string error;
  ASSERT_TRUE(BundleWriter::Write(contents, temp.Path(), written, error)) << error;

  std::string data = ReadFile(written.resources / "Data");
  ViewConst::DecryptStr(data);
  const std::string textData = ReadFile(written.resources / "TextData");
  const auto asStrings = [](const std::vector<std::string_view>& fields) {
    return std::vector<std::string>(fields.begin(), fields.end());
  };
  // Numbers that were not given (4, 6, 7) read back empty, and the UTF-8 field 9 comes back as
  // MacRoman, with the same byte as in FileContents.
  EXPECT_EQ(asStrings(SetupFiles::DataFields(data)),
            (std::vector<std::string>{"$|", "~", "|~after$", "", "$$||~~", "", "", "before$|", "~\x8E"}));
  // Text fields 7 and 8 were not given and read back empty.
  EXPECT_EQ(asStrings(SetupFiles::TextDataFields(textData)),
            (std::vector<std::string>{"a|", "#|b", "|", "#", "##||", "L0||L2|", "", "", "#|title"}));

  InstallSettings s;
  // The installer's ReadData maps data fields 3 and 8 to the execute-after and execute-before
  // names, and text fields 2, 6 and 9 to the message, the labels and the window title; field 6 is
  // split on "|" with empty labels kept.
  ASSERT_TRUE(SetupFiles::ReadData(fw::FolderItem(testsupport::SystemPath(written.executable)), s));
  EXPECT_EQ(s.fExecuteAfterName, "|~after$");
  EXPECT_EQ(s.fExecuteBeforeName, "before$|");
  EXPECT_EQ(s.fMessage, "#|b");
  EXPECT_EQ(s.fLabels, (std::vector<std::string>{"L0", "", "L2", ""}));
  EXPECT_EQ(s.fWindowTitle, "#|title");
}

TEST(BundleWriter, WritesChoiceAndOptionListsAndTheirArchives) {
  TempFolder temp;
  temp.Write("standard/Demo/readme.txt", "standard");
  temp.Write("standard/bin/tool", "#!/bin/sh\n");
  fs::permissions(temp.Path() / "standard/bin/tool", fs::perms::owner_exec, fs::perm_options::add);
  fs::create_directory_symlink("bin", temp.Path() / "standard/link");
  temp.Write("extras/extra.txt", "extra");
  BundleWriter::BundleContents contents;
  // Each entry holds a caption, an archive, a target, a tooltip and the folder to zip; an entry
  // with no folder names an archive that is not written.
  contents.choices = {{"Standard", "sub/standard.zip", "Demo", "The usual set", temp.Path() / "standard"},
                      {"Missing", "missing.zip", "Demo", "", {}}};
  contents.options = {{"Extras", "extras.zip", "", "", temp.Path() / "extras"},
                      {"Online", "https://127.0.0.1/online.zip", "Demo", "", {}}};
  contents.textFields = {{7, "Demo"}};

  BundleWriter::WrittenBundle written;
  std::string error;
  ASSERT_TRUE(BundleWriter::Write(contents, temp.Path() / "out", written, error)) << error;
  const std::string text = ReadFile(written.resources / "TextData");
  const auto fields = SetupFiles::TextDataFields(text);
  // Entries are joined with commas within an entry and "|" between entries, and the folder is not
  // part of the text.
  EXPECT_EQ(Fields::Nth(fields, 22), "Standard,sub/standard.zip,Demo,The usual set|Missing,missing.zip,Demo,");
  EXPECT_EQ(Fields::Nth(fields, 23), "Extras,extras.zip,,|Online,https://127.0.0.1/online.zip,Demo,");
  EXPECT_FALSE(fs::exists(written.resources / "missing.zip"));

  // Each archive is found under the last part of its name, so sub/standard.zip is
  // Resources/standard.zip; expanded, it must match its source tree by Snapshot.
  const std::pair<const char*, const char*> archives[] = {{"standard.zip", "standard"}, {"extras.zip", "extras"}};
  for (const auto& [archive, folder] : archives) {
    SCOPED_TRACE(archive);
    const fs::path expanded = temp.Path() / "expanded" / folder;
    ASSERT_TRUE(fw::ExpandZipArchive(written.resources / archive, expanded, error)) << error;
    EXPECT_EQ(testsupport::Snapshot(expanded), testsupport::Snapshot(temp.Path() / folder));
  }
}

TEST(BundleWriter, InfoPlistNamesTheExecutable) {
  TempFolder temp;
  WriteBytes(temp.Path() / "installer", "#!/bin/sh\n");
  BundleWriter::BundleContents contents;
  contents.appName = "Product Setup";
  contents.executable = temp.Path() / "installer";
  // The ampersand must come back unchanged through the XML text of Info.plist.
  contents.executableName = "Run & Install";
  BundleWriter::WrittenBundle written;
  std::string error;
  ASSERT_TRUE(BundleWriter::Write(contents, temp.Path(), written, error)) << error;
  EXPECT_EQ(fw::PropertyList::TopLevelString(ReadFile(written.bundle / "Contents/Info.plist"), "CFBundleExecutable"),
            "Run & Install");
}

// "Data2" restored is a zip archive of the product's tree under the folder the installer expects.
TEST(BundleWriter, WritesThePayloadAndTheExecuteAfterProgram) {
  TempFolder temp;
  // The product tree mixes an executable, a read-only file, an empty 0700 folder, a symlink and a
  // 3 MiB file; the Snapshot of the unpacked copy must equal the Snapshot of this tree.
  temp.Write("Product/Tool.app/Contents/MacOS/Tool", "#!/bin/sh\n");
  fs::permissions(temp.Path() / "Product/Tool.app/Contents/MacOS/Tool", fs::perms(0755));
  temp.Write("Product/read only", "r");
  fs::permissions(temp.Path() / "Product/read only", fs::perms(0444));
  fs::create_directories(temp.Path() / "Product/Empty");
  fs::permissions(temp.Path() / "Product/Empty", fs::perms(0700));
  fs::create_symlink("Tool.app/Contents/MacOS/Tool", temp.Path() / "Product/Tool");
  temp.Write("Product/big", std::string(3 << 20, 'b'));
  temp.Write("after.sh", "#!/bin/sh\n");
  fs::permissions(temp.Path() / "after.sh", fs::perms(0755));
  const auto tree = testsupport::Snapshot(temp.Path() / "Product");

  struct Case {
    std::string what;
    std::map<int, std::string> textFields;
    std::map<int, std::string> dataFields;
    std::string top;
    std::string executeAfterName;
  };
  // Text field 7 names the top folder, and text field 13 set to "1" appends "Patch" to it; data
  // field 3 defaults to the execute-after program's file name unless given.
  const std::vector<Case> cases = {
      {"full product", {{7, "Sample Product"}}, {}, "Sample Product", "after.sh"},
      {"patch", {{7, "Sample Product"}, {13, "1"}}, {}, "Sample ProductPatch", "after.sh"},
      {"execute-after named", {{7, "P"}}, {{3, "UserAccount/after.sh"}}, "P", "UserAccount/after.sh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BundleWriter::BundleContents contents;
    contents.textFields = c.textFields;
    contents.dataFields = c.dataFields;
    contents.payload = temp.Path() / "Product";
    contents.executeAfter = temp.Path() / "after.sh";
    BundleWriter::WrittenBundle written;
    std::string error;
    ASSERT_TRUE(BundleWriter::Write(contents, temp.Path() / "out", written, error)) << error;

    std::string archive = ReadFile(written.resources / "Data2");
    ViewConst::DecryptStr(archive);
    WriteBytes(temp.Path() / "plain.zip", archive);
    fs::remove_all(temp.Path() / "unpacked");
    ASSERT_TRUE(fw::ExpandZipArchive(temp.Path() / "plain.zip", temp.Path() / "unpacked", error)) << error;
    EXPECT_EQ(testsupport::Snapshot(temp.Path() / "unpacked" / c.top), tree);
    // The archive holds that top folder and nothing beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path() / "unpacked"), fs::directory_iterator()), 1);

    EXPECT_EQ(ReadFile(written.resources / "after.sh"), "#!/bin/sh\n");
    EXPECT_NE(fs::status(written.resources / "after.sh").permissions() & fs::perms::owner_exec, fs::perms::none);
    InstallSettings s;
    ASSERT_TRUE(SetupFiles::ReadData(fw::FolderItem(testsupport::SystemPath(written.executable)), s));
    EXPECT_EQ(s.fExecuteAfterName, c.executeAfterName);
  }

  // An empty name, a dot entry or a path in text field 7 is refused, and the error names that
  // field.
  for (const std::string name : {"", ".", "..", "a/b"}) {
    BundleWriter::BundleContents contents;
    contents.textFields = {{7, name}};
    contents.payload = temp.Path() / "Product";
    BundleWriter::WrittenBundle written;
    std::string error;
    EXPECT_FALSE(BundleWriter::Write(contents, temp.Path() / "out", written, error)) << name;
    EXPECT_NE(error.find("text field 7"), std::string::npos) << error;
  }
  BundleWriter::BundleContents noTree;
  noTree.textFields = {{7, "P"}};
  // A payload that is a file instead of a folder is refused.
  noTree.payload = temp.Path() / "after.sh";
  BundleWriter::WrittenBundle written;
  std::string error;
  EXPECT_FALSE(BundleWriter::Write(noTree, temp.Path() / "out", written, error));
  EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
}

TEST(BundleDescription, ReadsEveryKindOfLine) {
  TempFolder temp;
  WriteBytes(temp.Path() / "logo.txt", "FF0000,1,1");
  // The description covers comments, blank lines, a CRLF ending, a value read from a file with
  // "<", a value containing its own " = ", and an HTML field given again later as plain text.
  const std::string text =
      "# comment\n"
      "\n"
      "app = Demo Setup\r\n"
      "executable = bin/installer\n"
      "data.2 = 1\n"
      "data.4 < logo.txt\n"
      "text.2 =   Welcome = hello  \n"
      "html.27 = <HTML>x</HTML>\n"
      "html.28 = replaced\n"
      "text.28 = plain\n"
      "resource.Data2 < payload.zip\n"
      "resource.Readme = read me\n"
      "choice.2 = Full,full.zip,Demo,Everything, and more\n"
      "choice.2.folder = full\n"
      "option.1 = Docs,https://127.0.0.1/docs.zip\n"
      "payload = product\n"
      "execute-after = bin/after\n"
      "payload-parts = 4\n";
  BundleWriter::BundleContents contents;
  std::string error;
  ASSERT_TRUE(BundleDescription::Parse(text, temp.Path(), contents, error)) << error;
  EXPECT_EQ(contents.appName, "Demo Setup");
  EXPECT_EQ(contents.executable, temp.Path() / "bin/installer");
  EXPECT_EQ(contents.dataFields, (std::map<int, std::string>{{2, "1"}, {4, "FF0000,1,1"}}));
  // Only the first " = " splits the key from the value, and the value is trimmed; text.28 replaces
  // html.28 and drops its HTML mark, so field 28 is plain.
  EXPECT_EQ(contents.textFields,
            (std::map<int, std::string>{{2, "Welcome = hello"}, {27, "<HTML>x</HTML>"}, {28, "plain"}}));
  EXPECT_EQ(contents.htmlTextFields, std::set<int>{27});
  ASSERT_EQ(contents.extraFiles.size(), 2u);
  EXPECT_EQ(contents.extraFiles[0].name, "Data2");
  // Paths after "<", and folder paths, are taken relative to the folder passed to Parse.
  EXPECT_EQ(contents.extraFiles[0].source, temp.Path() / "payload.zip");
  EXPECT_EQ(contents.extraFiles[1].content, "read me");
  ASSERT_EQ(contents.choices.size(), 2u);
  // choice.2 alone leaves choice 1 as an empty entry before it.
  EXPECT_EQ(contents.choices[0].caption, "") << "an entry not given stays empty";
  EXPECT_EQ(contents.choices[1].caption, "Full");
  EXPECT_EQ(contents.choices[1].archive, "full.zip");
  EXPECT_EQ(contents.choices[1].target, "Demo");
  // Only the first three commas split a choice line, so the tooltip keeps its own comma.
  EXPECT_EQ(contents.choices[1].tooltip, "Everything, and more");
  EXPECT_EQ(contents.choices[1].folder, temp.Path() / "full");
  ASSERT_EQ(contents.options.size(), 1u);
  EXPECT_EQ(contents.options[0].archive, "https://127.0.0.1/docs.zip");
  // Trailing entries that are not given stay empty.
  EXPECT_EQ(contents.options[0].target, "");
  EXPECT_EQ(contents.payload, temp.Path() / "product");
  EXPECT_EQ(contents.executeAfter, temp.Path() / "bin/after");
  EXPECT_EQ(contents.payloadParts, 4);

  for (const std::string bad :
       {"app Demo\n", "colour = red\n", "data.x = 1\n", "data.4 < missing.txt\n", "choice.0 = A\n",
        "option.1.files = x\n", "choice.1 < list.txt\n", "payload-parts = many\n"}) {
    BundleWriter::BundleContents ignored;
    EXPECT_FALSE(BundleDescription::Parse("# first\n" + bad, temp.Path(), ignored, error)) << bad;
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
  }
}

// make-bundle run on a description of `lines` in `folder`: its exit status and standard error.
struct MakeBundleRun {
  int status = -1;
  std::string errors;
  fs::path bundle;
};
// Runs the built program through the shell, each path single-quoted, with standard output and
// standard error sent to files in `folder`; a run that does not exit normally gives status -1. The
// description's app line names the bundle Texts.app.
MakeBundleRun RunMakeBundle(const fs::path& folder, const std::vector<std::string>& lines) {
  std::string description = "app = Texts\n";
  for (const std::string& line : lines) description += line + "\n";
  WriteBytes(folder / "setup.txt", description);
  const std::string command = std::string("'") + VORNEL_MAKE_BUNDLE + "' '" + (folder / "setup.txt").string() + "' '" +
                              folder.string() + "' >'" + (folder / "out").string() + "' 2>'" +
                              (folder / "err").string() + "'";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(folder / "err"), folder / "Texts.app"};
}

// Counts overlapping matches, because the search resumes one character past each hit: Count("aaa",
// "aa") is 2.
size_t Count(std::string_view text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A plain setup text (licence, information, notes) is written as it is, and the installer shows it
// without the characters MacRoman lacks: make-bundle warns, one line per field, naming the field,
// each lost character once and the html.N form that keeps them. Other text fields are shown as they
// are, and MacRoman's own characters and the "$HTML$" form lose nothing: no warning.
TEST(MakeBundle, WarnsOfTheCharactersAPlainSetupTextLoses) {
  // Holds the field's number, its description line, the characters the warning must name once, and
  // the characters it must not name in quotes.
  struct Field {
    int n;
    std::string line;
    std::vector<std::string> lost;
    std::vector<std::string> kept;  // not named as lost
  };
  // The first run warns for text.1 and text.27 but not for text.2, which holds the same letters;
  // the second run warns for nothing, even though html.1 holds such letters in the HTML form.
  const std::vector<std::vector<Field>> runs = {
      {
          {1,
           "text.1 = Lisans sözleşmesi: Şartları okudum, İptal için Çıkış; ağ şifresi",
           {"ş", "Ş", "İ", "ğ"},
           {"ö", "ı", "Ç"}},
          {27, "text.27 = Zażółć gęślą jaźń. Zażółć gęślą jaźń.", {"ż", "ł", "ć", "ę", "ś", "ą", "ź", "ń"}, {"ó"}},
          {2, "text.2 = Zażółć gęślą jaźń: the window's message", {}, {}},
      },
      {
          {5, "text.5 = Café crème, naïve façade, 5 € – ß ø Å ı", {}, {}},
          {28, "text.28 = Plain notes.|Read them.", {}, {}},
          {1, "html.1 = <HTML>Zażółć gęślą jaźń, sözleşme</HTML>", {}, {}},
      },
  };
  for (const auto& fields : runs) {
    TempFolder temp;
    std::vector<std::string> lines;
    for (const Field& field : fields) lines.push_back(field.line);
    const MakeBundleRun run = RunMakeBundle(temp.Path(), lines);
    SCOPED_TRACE(run.errors);
    ASSERT_EQ(run.status, 0);
    const std::string textData = ReadFile(run.bundle / "Contents/Resources/TextData");
    const std::vector<std::string_view> written = SetupFiles::TextDataFields(textData);
    size_t warnings = 0;
    for (const Field& field : fields) {
      // The value is everything after the first " = "; an html. line is expected to be written in
      // HexForm.
      const std::string value = field.line.substr(field.line.find(" = ") + 3);
      const bool html = field.line.starts_with("html.");
      EXPECT_EQ(Fields::Nth(written, static_cast<size_t>(field.n)), html ? BundleWriter::HexForm(value) : value)
          << "written as given";
      if (field.lost.empty()) {
        // A field that loses nothing must not appear in any warning.
        EXPECT_EQ(run.errors.find("text." + std::to_string(field.n) + " "), std::string::npos);
        continue;
      }
      ++warnings;
      const std::string prefix = "make-bundle: warning: text." + std::to_string(field.n) + " ";
      const size_t start = run.errors.find(prefix);
      ASSERT_NE(start, std::string::npos);
      // The warning is the text from its prefix up to the next newline.
      const std::string line = run.errors.substr(start, run.errors.find('\n', start) - start);
      EXPECT_NE(line.find("html." + std::to_string(field.n)), std::string::npos) << line;
      // text.27 repeats its sentence, yet each lost character must be named exactly once.
      for (const std::string& c : field.lost) EXPECT_EQ(Count(line, c), 1u) << c << " in " << line;
      for (const std::string& c : field.kept) EXPECT_EQ(Count(line, "\"" + c + "\""), 0u) << c << " in " << line;
    }
    // Each warning ends in one newline, so the newline count equals the number of warned fields;
    // the second run expects none.
    EXPECT_EQ(Count(run.errors, "\n"), warnings) << "one line per field that loses characters, nothing else";
  }
}

}  // namespace
