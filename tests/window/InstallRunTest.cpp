// The Install and Info buttons pressed on the shown main window, the notes windows answered
// through the scripted user, on real bundles.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/base/TestHooks.h"
#include "framework/ui/Application.h"
#include "install/NotesWindow.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempFolder.h"
#include "tests/window/InstallerTest.h"

namespace {

namespace fs = std::filesystem;

// A modal as a person saw it: the title, then the texts of its visible controls.
std::string Flat(const testsupport::SeenModal& seen) {
  std::string text = seen.title;
  for (const auto& t : seen.texts) text += " | " + t;
  return text;
}

std::vector<std::string> Flat(const std::vector<testsupport::SeenModal>& seen) {
  std::vector<std::string> flat;
  for (const auto& s : seen) flat.push_back(Flat(s));
  return flat;
}

// The setup texts of one run; a bundle that installs "Product" into /Applications from a real
// payload, so that an accepted run can go on through the payload step.
struct RunTexts {
  std::string notes = "";
  bool htmlNotes = false;
  std::string agreement = "";
  bool htmlAgreement = false;
  std::string labels = "";
  std::string info = "";
  bool askForFolder = false;  // the user picks the folder that takes the product
};

class InstallRun : public installtest::InstallerTest {
 protected:
  void WriteRunInstaller(const RunTexts& texts) {
    fs::create_directories(Host("/Applications"));
    testsupport::TempFolder product;
    product.Write("readme.txt", "hello");
    BundleWriter::BundleContents contents;
    contents.dataFields = {{2, texts.askForFolder ? "0" : "1"}};
    contents.textFields = {{7, "Product"}, {27, texts.notes}, {1, texts.agreement}, {6, texts.labels}, {5, texts.info}};
    if (texts.htmlNotes) contents.htmlTextFields.insert(27);
    if (texts.htmlAgreement) contents.htmlTextFields.insert(1);
    contents.payload = product.Path();
    WriteInstaller(contents);
    Window().Show();
  }
  bool NothingInstalled() const { return fs::is_empty(Host("/Applications")); }
};

struct RunCase {
  std::string name;
  RunTexts texts;
  std::vector<std::string> presses;  // one per window, in order
  std::vector<std::string> shown;    // each window: title | texts of its visible controls
  bool declined;                     // the run ends before the choice selection; else the product is installed
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class NotesAndAgreement : public InstallRun, public testing::WithParamInterface<RunCase> {};

// The run itself asks the application to quit only when it went all the way.
TEST_P(NotesAndAgreement, MustBeAcceptedForTheRunToGoOn) {
  const RunCase& c = GetParam();
  WriteRunInstaller(c.texts);
  testsupport::ScriptedUser user;
  for (const auto& press : c.presses) user.Act(press);

  Window().OKBtnClicked();

  EXPECT_EQ(Flat(user.Seen()), c.shown);
  EXPECT_EQ(fw::QuitRequested(), !c.declined);
  EXPECT_EQ(fw::QuitCode(), 0);
  EXPECT_EQ(Window().InstallBtn().Enabled(), c.declined);
  if (c.declined) {
    EXPECT_TRUE(NothingInstalled());
  } else {
    EXPECT_EQ(testsupport::ReadFile(Host("/Applications/Product/readme.txt")), "hello");
  }
}

const std::string kAgreementWindow = "License Agreement | The terms. | Quit | I Agree";

INSTANTIATE_TEST_SUITE_P(
    Cases, NotesAndAgreement,
    testing::Values(
        RunCase{"NothingToAccept", {}, {}, {}, false},
        RunCase{"PlainNotesAccepted",
                {.notes = "Read me"},
                {"OKBtn"},
                {"Pre-Installation Notes | Read me | Quit | OK"},
                false},
        RunCase{"PlainNotesDeclinedTheAgreementIsNotShown",
                {.notes = "Read me", .agreement = "The terms."},
                {"QuitBtn"},
                {"Pre-Installation Notes | Read me | Quit | OK"},
                true},
        RunCase{"NotesAndAgreementAccepted",
                {.notes = "Read|me", .agreement = "The terms."},
                {"OKBtn", "Return"},
                {"Pre-Installation Notes | Read\nme | Quit | OK", kAgreementWindow},
                false},
        RunCase{"AgreementDeclined",
                {.notes = "Read me", .agreement = "The terms."},
                {"OKBtn", "QuitBtn"},
                {"Pre-Installation Notes | Read me | Quit | OK", kAgreementWindow},
                true},
        RunCase{"AgreementAloneAccepted", {.agreement = "The terms."}, {"OKBtn"}, {kAgreementWindow}, false},
        RunCase{"HtmlNotesAcceptedByContinue",
                {.notes = "<hTmL><body><p>Read <b>me</b></p></body></hTmL>", .htmlNotes = true},
                {"ContinueBtn"},
                {"Pre-Installation Notes | Read me | I Agree | Quit"},
                false},
        RunCase{"HtmlNotesAcceptedByReturn",
                {.notes = "<html>Read me</html>", .htmlNotes = true},
                {"Return"},
                {"Pre-Installation Notes | Read me | I Agree | Quit"},
                false},
        RunCase{"HtmlNotesDeclinedByEscape",
                {.notes = "<HTML>Read me</HTML>", .htmlNotes = true},
                {"Escape"},
                {"Pre-Installation Notes | Read me | I Agree | Quit"},
                true},
        RunCase{"HtmlNotesDeclinedByQuit",
                {.notes = "<HTML>Read me</HTML>", .htmlNotes = true},
                {"QuitBtn"},
                {"Pre-Installation Notes | Read me | I Agree | Quit"},
                true},
        // "<html>" anywhere in plain-text notes makes them a page too.
        RunCase{"MarkupInsidePlainNotes",
                {.notes = "Plain words, then <Html><b>bold</b>"},
                {"ContinueBtn"},
                {"Pre-Installation Notes | Plain words, then bold | I Agree | Quit"},
                false},
        RunCase{"EscapeInThePlainWindowDoesNothing",
                {.notes = "Read me"},
                {"Escape", "OKBtn"},
                {"Pre-Installation Notes | Read me | Quit | OK"},
                false},
        RunCase{"HtmlAgreement",
                {.agreement = "<html>The terms.</html>", .htmlAgreement = true},
                {"ContinueBtn"},
                {"License Agreement | The terms. | I Agree | Quit"},
                false},
        // Label 1 names Quit; 4 the notes' accept button in both windows; 5 and 7 the agreement's.
        RunCase{"LabelsReplaceCaptionsAndTitles",
                {.notes = "Read me",
                 .agreement = "The terms.",
                 .labels = "|Leave|||Go on|Accept|| Terms |||||||||||||||||| Before you start"},
                {"OKBtn", "OKBtn"},
                {" Before you start | Read me | Leave | Go on", " Terms  | The terms. | Leave | Accept"},
                false},
        RunCase{"LabelFourInTheHtmlWindow",
                {.notes = "<html>Read me</html>", .htmlNotes = true, .labels = "||||Go on"},
                {"ContinueBtn"},
                {"Pre-Installation Notes | Read me | Go on | Quit"},
                false},
        // Labels beyond a short table give the built-in texts; a label of one blank replaces.
        RunCase{"ShortLabelTable",
                {.notes = "Read me", .agreement = "The terms.", .labels = "zero| |two"},
                {"OKBtn", "OKBtn"},
                {"Pre-Installation Notes | Read me |   | OK", "License Agreement | The terms. |   | I Agree"},
                false}),
    [](const testing::TestParamInfo<RunCase>& param) { return param.param.name; });

// Only the accept button accepts a text, whichever way the window ends; a way that does not end it
// leaves it up for the next act (an act left over fails the test).
TEST_F(InstallRun, OnlyTheAcceptButtonAcceptsTheNotes) {
  struct Case {
    std::vector<std::string> acts;
    bool accepted;
  };
  const std::pair<std::string, std::vector<Case>> windows[] = {
      {"Read me",
       {{{"OKBtn"}, true},
        {{"Return"}, true},
        {{"QuitBtn"}, false},
        {{"Escape", "Close", "OKBtn"}, true},
        {{"Escape", "Close", "QuitBtn"}, false},
        {{"Ctrl+Q"}, false}}},
      {"<html>Read me</html>",
       {{{"ContinueBtn"}, true},
        {{"Return"}, true},
        {{"QuitBtn"}, false},
        {{"Escape"}, false},
        {{"Close", "ContinueBtn"}, true},
        {{"Ctrl+Q"}, false}}},
  };
  WriteRunInstaller({});
  for (const auto& [text, cases] : windows) {
    for (const auto& c : cases) {
      std::string acts;
      for (const auto& act : c.acts) acts += act + " ";
      SCOPED_TRACE(text + ": " + acts);
      fw::ResetQuitForTests();
      testsupport::ScriptedUser user;
      for (const auto& act : c.acts) user.Act(act);
      NotesWindow notes(text);
      EXPECT_EQ(notes.ShowModal(), c.accepted);
      EXPECT_EQ(fw::QuitRequested(), c.acts.back() == "Ctrl+Q");
    }
  }
}

// As a person: Install on the shown window. It is disabled before the first window comes up, and
// the installer ends with 0 whether the run went all the way (two quit requests) or not.
TEST_F(InstallRun, TheInstallButtonDisablesItselfFirstAndTheInstallerEndsWithZero) {
  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept ? "accepted" : "declined");
    fw::ResetQuitForTests();
    WriteRunInstaller({.notes = "Read me"});
    Window().InstallBtn().SetEnabled(true);
    std::optional<bool> enabledWhileNotesShow;
    testsupport::ScriptedUser user;
    user.Then([&](fw::Window&) { enabledWhileNotesShow = Window().InstallBtn().Enabled(); });
    user.Press(accept ? "OKBtn" : "QuitBtn");

    testsupport::PressControl(Window(), "InstallBtn");

    EXPECT_EQ(enabledWhileNotesShow, std::optional<bool>(false));
    EXPECT_FALSE(Window().InstallBtn().Enabled());
    EXPECT_TRUE(fw::QuitRequested());
    EXPECT_EQ(fw::QuitCode(), 0);
  }
}

// The folder dialog of the payload step opens beside the installer; a cancel there still ends the run
// (the expansion finds no target folder), with nothing installed.
TEST_F(InstallRun, TheFolderPickedDuringTheRunTakesTheProduct) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "picked");
    fw::ResetQuitForTests();
    fs::remove_all(Host(installtest::kDisk + "Product"));
    WriteRunInstaller({.notes = "Read me", .askForFolder = true});
    testsupport::ScriptedUser user;
    user.Press("OKBtn");
    if (cancel) {
      user.CancelFolder();
    } else {
      user.PickFolder("/Volumes/Disk");
    }

    Window().OKBtnClicked();

    ASSERT_EQ(user.Seen().size(), 2u);
    EXPECT_EQ(Flat(user.Seen()[1]), "Find Directory | Select | Cancel");
    EXPECT_EQ(user.Seen()[1].folder, "/Volumes/Disk");
    EXPECT_TRUE(fw::QuitRequested());
    EXPECT_EQ(fs::exists(Host("/Volumes/Disk/Product/readme.txt")), !cancel);
    EXPECT_TRUE(NothingInstalled());
  }
}

// Plain pre-installation notes shorter than 500 characters (not bytes) get a window 200 lower;
// the agreement and HTML notes keep their window's design height.
TEST_F(InstallRun, ShortPlainNotesGetALowerWindow) {
  struct Case {
    const char* name;
    RunTexts texts;
    int height;
  };
  std::string accented;
  for (int i = 0; i < 499; ++i) accented += "\u00e9";
  const Case cases[] = {
      {"499 characters", {.notes = std::string(499, 'x')}, 210},
      {"500 characters", {.notes = std::string(500, 'x')}, 410},
      {"499 two-byte characters", {.notes = accented}, 210},
      {"a short agreement", {.agreement = "Short."}, 410},
      {"short HTML notes", {.notes = "<html>Short.</html>", .htmlNotes = true}, 511},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRunInstaller(c.texts);
    int height = 0;
    testsupport::ScriptedUser user;
    user.Then([&height](fw::Window& w) { height = w.Height(); });
    user.Press("QuitBtn");
    Window().OKBtnClicked();
    EXPECT_EQ(height, c.height);
  }
}

TEST_F(InstallRun, InfoShowsTheInformationAgainAndAgainWithoutQuit) {
  struct Case {
    const char* name;
    RunTexts texts;
    std::string acceptBtn;
    std::string shown;
  };
  const Case cases[] = {
      {"plain", {.info = "About|this"}, "OKBtn", "Information | About\nthis | OK"},
      {"HTML", {.info = "<html><i>About</i></html>"}, "ContinueBtn", "Information | About | OK"},
      {"labels 8 and 4", {.labels = "||||Close||||About us", .info = "About"}, "OKBtn", "About us | About | Close"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRunInstaller(c.texts);
    Window().InfoBtn().SetVisible(true);
    testsupport::ScriptedUser user;
    user.Press(c.acceptBtn).Return();

    testsupport::PressControl(Window(), "InfoBtn");
    testsupport::PressControl(Window(), "InfoBtn");

    EXPECT_EQ(Flat(user.Seen()), std::vector<std::string>(2, c.shown));
    EXPECT_FALSE(fw::QuitRequested());
    EXPECT_TRUE(Window().InstallBtn().Enabled());
  }
}

}  // namespace
