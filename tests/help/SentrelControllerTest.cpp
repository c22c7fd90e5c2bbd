/*
 * Tests how the help client turns names into paths, checks them, and drives its viewer. Init
 * combines the names with the runtime folder global. ShowTopic shows one alert when something is
 * missing, and otherwise launches the viewer and sends an open event. Those events reach an
 * EventReceiver registered as "wvtk". RecordingHelp only records launches, plain LmHelp uses the
 * real launch, and TracingHelp shows which inner calls go through overrides.
 */
#include <gtest/gtest.h>

#include <Qt>
#include <atomic>
#include <ostream>
#include <string>
#include <vector>

#include "framework/base/TestHooks.h"
#include "framework/system/AppleEvent.h"
#include "library/Globals.h"
#include "tests/help/HelpTest.h"
#include "tests/support/EventReceiver.h"
#include "tests/support/ScriptedUser.h"

namespace {

using helptest::HelpTest;
using helptest::RecordingHelp;
using Paths = std::vector<std::string>;

// One Init row: the runtime folder set first, the names passed, the items made, and the two paths
// Init must store.
struct InitCase {
  std::string name;
  std::string runtimeFolder;
  std::string viewer;
  std::string helpFile;
  Paths existing;
  std::string storedViewer;
  std::string storedHelpFile;
};
void PrintTo(const InitCase& c, std::ostream* out) { *out << c.name; }

class Init : public HelpTest, public testing::WithParamInterface<InitCase> {};

TEST_P(Init, StoresTheViewerAndHelpFilePaths) {
  const InitCase& c = GetParam();
  Make(c.existing);
  // Set directly, so these rows skip the folder search.
  ViewConst::SentrelRuntimeFolderPath = c.runtimeFolder;
  RecordingHelp help;
  help.Init(c.viewer, c.helpFile, "intro");
  EXPECT_EQ(help.fSentrelPath, c.storedViewer);
  EXPECT_EQ(help.fHelpFilePath, c.storedHelpFile);
  EXPECT_EQ(help.GetTopic(), "intro");
}

// A viewer without an extension gets ".app", unless it is an absolute path that exists, as in
// ExistingAbsoluteViewer. The help file keeps its name. A runtime folder prefixes both, with "/"
// added when missing, so "/X/Data" gives "/X/Data/Sentrel.app".
INSTANTIATE_TEST_SUITE_P(
    Cases, Init,
    testing::Values(
        InitCase{"BareNames", "", "Sentrel", "Help.help", {}, "Sentrel.app", "Help.help"},
        InitCase{"ViewerWithAnExtension", "", "Sentrel.app", "Help.help", {}, "Sentrel.app", "Help.help"},
        InitCase{"ExistingAbsoluteViewer", "", "/Apps/Sentrel", "/Apps/Help.help", {"/Apps/Sentrel"},
                 "/Apps/Sentrel", "/Apps/Help.help"},
        InitCase{"MissingAbsoluteViewer", "", "/Apps/Sentrel", "/Apps/Help.help", {}, "/Apps/Sentrel.app",
                 "/Apps/Help.help"},
        // Only an absolute path is looked up, so a viewer beside the application still gets ".app".
        InitCase{"RelativeViewerThatExists", "", "Sentrel", "Help.help", {"/Apps/Sentrel"}, "Sentrel.app",
                 "Help.help"},
        InitCase{"RuntimeFolder", "/X/Data/", "Sentrel", "Help.help", {}, "/X/Data/Sentrel.app", "/X/Data/Help.help"},
        InitCase{"RuntimeFolderWithoutSeparator", "/X/Data", "Sentrel", "Help.help", {}, "/X/Data/Sentrel.app",
                 "/X/Data/Help.help"}),
    [](const testing::TestParamInfo<InitCase>& param) { return param.param.name; });

struct FindCase {
  std::string name;
  std::string viewer;
  std::string helpFile;
  Paths existing;
  std::string message;   // empty: none, and the viewer opens
  std::string launched;  // the absolute viewer path opened
};
void PrintTo(const FindCase& c, std::ostream* out) { *out << c.name; }

class ShowTopic : public HelpTest, public testing::WithParamInterface<FindCase> {};

TEST_P(ShowTopic, OpensTheViewerOnlyWhenItAndTheHelpFileAreFound) {
  const FindCase& c = GetParam();
  Make(c.existing);
  RecordingHelp help;
  help.Init(c.viewer, c.helpFile, "intro");
  testsupport::ScriptedUser user;
  // Answers the one alert expected; a row without a message expects no alert.
  if (!c.message.empty()) user.Press("OK");
  help.ShowTopic();

  std::vector<std::string> messages;
  for (const auto& seen : user.Seen()) messages.push_back(seen.texts.front());
  EXPECT_EQ(messages, c.message.empty() ? Paths{} : Paths{c.message});
  if (c.message.empty()) {
    // The viewer's path stays absolute; the help file's goes to the viewer as it was given.
    help.ShowTopic();
    EXPECT_EQ(help.launched, (Paths{c.launched, c.launched}));
    EXPECT_EQ(help.fSentrelPath, c.launched);
    EXPECT_EQ(help.fHelpFilePath, c.helpFile);
  } else {
    EXPECT_TRUE(help.launched.empty());
  }
}

// The viewer is checked first, so with both missing only the viewer is named. A missing bare name
// gets the "folder containing this application" text; a missing absolute path is quoted.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShowTopic,
    testing::Values(
        FindCase{"ViewerMissingBesideTheApplication", "Sentrel.app", "Help.help", {"/Apps/Help.help"},
                 "Sentrel was not found in the folder containing this application.", ""},
        FindCase{"ViewerMissingAtAPath", "/A/Sentrel.app", "Help.help", {"/Apps/Help.help"},
                 "Sentrel was not found at: /A/Sentrel.app", ""},
        FindCase{"BothMissingNamesOnlyTheViewer", "Sentrel.app", "/A/Help.help", {},
                 "Sentrel was not found in the folder containing this application.", ""},
        FindCase{"HelpFileMissingBesideTheApplication", "Sentrel.app", "Help.help", {"/Apps/Sentrel.app"},
                 "Help file was not found in the folder containing this application.", ""},
        FindCase{"HelpFileMissingAtAPath", "/A/Sentrel.app", "/A/Help.help", {"/A/Sentrel.app"},
                 "Help file not found at: /A/Help.help", ""},
        FindCase{"BothBesideTheApplication", "Sentrel.app", "Help.help", {"/Apps/Sentrel.app", "/Apps/Help.help"},
                 "", "/Apps/Sentrel.app"},
        FindCase{"BothAtPaths", "/A/Sentrel.app", "/B/Help.help", {"/A/Sentrel.app", "/B/Help.help"}, "",
                 "/A/Sentrel.app"}),
    [](const testing::TestParamInfo<FindCase>& param) { return param.param.name; });

// An absolute path under the root takes the volume "Macintosh HD", "/Volumes/Disc/Help.help"
// becomes "Disc:Help.help", and a relative name stays as it is. A topic follows after "/", and an
// empty one drops the slash.
TEST_F(HelpTest, TheOpenEventCarriesTheColonPathAndTheTopicAndQuitTheCommand) {
  Make({"/Apps/Sentrel.app", "/Apps/Help.help", "/Users/u/Help.help", "/Volumes/Disc/Help.help"});
  testsupport::EventReceiver viewer("wvtk");
  const struct {
    std::string helpFile, topic, text;
  } cases[] = {
      {"/Users/u/Help.help", "intro", "Macintosh HD:Users:u:Help.help/intro"},
      {"/Users/u/Help.help", "", "Macintosh HD:Users:u:Help.help"},
      {"Help.help", "intro", "Help.help/intro"},
      {"/Volumes/Disc/Help.help", "a topic", "Disc:Help.help/a topic"},
  };
  RecordingHelp help;
  for (const auto& c : cases) {
    // Init on the same client replaces the help file and topic; each ShowTopic sends one open
    // event.
    help.Init("Sentrel", c.helpFile, c.topic);
    help.ShowTopic();
  }
  help.Quit();

  const auto arrivals = viewer.Arrivals();
  ASSERT_EQ(arrivals.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].text);
    const auto& event = arrivals[i].message;
    EXPECT_EQ(event.eventClass + event.eventID, "HelpTPID");
    // Open events wait ten seconds for an answer; the quit command uses the default time-out.
    EXPECT_EQ(event.timeoutSeconds, 10u);
    EXPECT_EQ(event.parameters, (decltype(event.parameters){{"----", cases[i].text}}));
  }
  const auto& quit = arrivals.back().message;
  EXPECT_EQ(quit.eventClass + quit.eventID, "HelpCMDS");
  EXPECT_EQ(quit.timeoutSeconds, static_cast<uint32_t>(fw::kAppleEventDefaultTimeoutSeconds));
  EXPECT_EQ(quit.parameters, (decltype(quit.parameters){{"----", "SentrelWindow:Quit"}}));
}

TEST_F(HelpTest, TheOpenEventGoesOnlyAfterTheViewerHadTwoSecondsToStart) {
  // A bundle without a program: opening it starts nothing.
  Make({"/Apps/Sentrel.app", "/Apps/Help.help"});
  std::atomic<int64_t> ticks{1000};
  // The clock starts at 1000 and moves one tick on at each call of the second function.
  fw::SetTestClock([&] { return ticks.load(); }, [&] { ++ticks; });
  testsupport::EventReceiver viewer("wvtk");
  // A plain client, so the real launch runs on the empty bundle made above.
  LmHelp help;
  help.Init("Sentrel", "Help.help", "intro");
  help.ShowTopic();
  const auto arrivals = viewer.Arrivals();
  ASSERT_EQ(arrivals.size(), 1u);
  // Arriving at tick 1121, the open event went only after the clock had moved 121 ticks.
  EXPECT_EQ(arrivals[0].ticks, 1000 + 121);
}

// Without F1, MenuHelp returns true and nothing is shown. With F1 held, MenuHelp returns false and
// shows "menu", and Idle shows "idle". After release, Idle shows nothing: two launches and two
// events in all.
TEST_F(HelpTest, F1DecidesWhetherIdleAndMenuHelpShowATopic) {
  Make({"/Apps/Sentrel.app", "/Apps/Help.help"});
  testsupport::EventReceiver viewer("wvtk");
  RecordingHelp help;
  help.Init("Sentrel", "Help.help", "main");

  EXPECT_TRUE(help.MenuHelp("menu"));
  help.Idle();
  EXPECT_EQ(help.GetTopic(), "main");
  EXPECT_TRUE(help.launched.empty());

  testsupport::HoldKey(Qt::Key_F1, true);
  EXPECT_FALSE(help.MenuHelp("menu"));
  EXPECT_EQ(help.GetTopic(), "menu");
  help.SetTopic("idle");
  help.Idle();
  testsupport::HoldKey(Qt::Key_F1, false);
  help.Idle();
  EXPECT_TRUE(help.MenuHelp("after"));

  EXPECT_EQ(help.launched.size(), 2u);
  EXPECT_EQ(viewer.Texts(), (Paths{"Help.help/menu", "Help.help/idle"}));
}

// A bare name is looked up in the runtime folder, with "/" added when missing. A name with a
// folder part, an absolute path, or an empty runtime folder leaves the name as it is.
TEST_F(HelpTest, ShowHelpFileAndTopicLooksForABareNameInTheRuntimeFolder) {
  Make({"/X/Data/Sentrel.app", "/Apps/Sentrel.app", "/X/Data/Other.help", "/Y/Other.help", "/Apps/Other.help",
        "/Apps/Sub/Other.help"});
  const struct {
    std::string runtimeFolder, helpFile, used;
  } cases[] = {
      {"/X/Data/", "Other.help", "/X/Data/Other.help"},
      {"/X/Data", "Other.help", "/X/Data/Other.help"},
      {"/X/Data/", "/Y/Other.help", "/Y/Other.help"},
      {"/X/Data/", "Sub/Other.help", "Sub/Other.help"},
      {"", "Other.help", "Other.help"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.runtimeFolder + " " + c.helpFile);
    ViewConst::SentrelRuntimeFolderPath = c.runtimeFolder;
    RecordingHelp help;
    // Starts from another file and topic, so both are seen replaced.
    help.Init("Sentrel", "First.help", "first");
    help.ShowHelpFileAndTopic(c.helpFile, "second");
    EXPECT_EQ(help.fHelpFilePath, c.used);
    EXPECT_EQ(help.GetTopic(), "second");
    EXPECT_EQ(help.launched.size(), 1u) << "the topic is shown";
  }
}

// Every call from one operation to another goes through the method table, except that Show and the
// outermost topic of DialogStart take the base class's own operations.
class TracingHelp : public LmHelp {
 public:
  std::vector<std::string> calls;
  void SetTopic(const std::string& topic) override {
    calls.push_back("SetTopic " + topic);
    LmHelp::SetTopic(topic);
  }

 protected:
  // Every path counts as found, so no files are needed and no alert appears.
  bool CheckFile(const std::string& path) override {
    calls.push_back("CheckFile " + path);
    return true;
  }
  void Launch(const std::string& path) override { calls.push_back("Launch " + path); }
  // Records the topic current at the moment of opening.
  void OpenDocument() override { calls.push_back("OpenDocument " + GetTopic()); }
};

// F1 makes MenuHelp set its topic, check the viewer and then the help file, launch and open. The
// dialog sets "dialog" and then restores "menu". Show sets its topic without the overridden
// SetTopic, but its checks, launch and open come through the overrides.
TEST_F(HelpTest, SubclassesSeeEveryInnerCallThroughTheMethodTable) {
  TracingHelp help;
  help.Init("/A/Sentrel.app", "/A/Help.help", "main");
  testsupport::HoldKey(Qt::Key_F1, true);
  help.MenuHelp("menu");
  help.DialogStart("dialog");
  help.DialogEnd();
  help.Show("shown");
  EXPECT_EQ(help.calls, (Paths{"SetTopic menu", "CheckFile /A/Sentrel.app", "CheckFile /A/Help.help",
                               "Launch /A/Sentrel.app", "OpenDocument menu", "SetTopic dialog", "SetTopic menu",
                               "CheckFile /A/Sentrel.app", "CheckFile /A/Help.help", "Launch /A/Sentrel.app",
                               "OpenDocument shown"}));
}

}  // namespace
